/*
 * Keeps a process-wide list of named widget factories and opens form files for the reader. Both
 * loading functions go through Load, one with a host and one with a parent, and ReadForm comes
 * back to this list through CreateRegisteredClass. A class must therefore be registered before a
 * form that names it is loaded.
 */
#include "forms.h"

#include <QFile>
#include <QWidget>
#include <algorithm>

#include "form_reader.h"
#include "types.h"

namespace acctsort::toolkit {
namespace {

std::vector<TClassEntry>& Registry() {
  static std::vector<TClassEntry> registry;
  return registry;
}

// The pointer goes into the registry's vector, so it must not be kept across a registration, which
// may move the entries.
const TClassEntry* Find(const std::string& name) {
  for (const TClassEntry& entry : Registry()) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

QWidget* Load(QWidget* host, const QString& path, QWidget* parent) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    throw Exception("Cannot open form " + path.toStdString() + ": " +
                    file.errorString().toStdString());
  }
  return ReadForm(file, path, host, parent);
}

}  // namespace

void RegisterClass(TClassEntry entry) {
  for (TClassEntry& existing : Registry()) {
    if (existing.name == entry.name) {
      // Overwriting in place keeps the name's original position in RegisteredClassNames.
      existing = std::move(entry);
      return;
    }
  }
  Registry().push_back(std::move(entry));
}

void RegisterClasses(std::initializer_list<TClassEntry> classes) {
  for (const TClassEntry& entry : classes) RegisterClass(entry);
}

bool IsClassRegistered(const std::string& name) {
  return Find(name) != nullptr;
}

QWidget* CreateRegisteredClass(const std::string& name, QWidget* parent) {
  const TClassEntry* entry = Find(name);
  return entry ? entry->create(parent) : nullptr;
}

std::vector<std::string> RegisteredClassNames() {
  std::vector<std::string> names;
  for (const TClassEntry& entry : Registry()) names.push_back(entry.name);
  return names;
}

void LoadFormInto(QWidget* host, const QString& path) {
  Load(host, path, nullptr);
}

QWidget* LoadForm(const QString& path, QWidget* parent) {
  return Load(nullptr, path, parent);
}

}  // namespace acctsort::toolkit
