#include "forms.h"

#include <QFile>
#include <QUiLoader>
#include <QWidget>
#include <algorithm>

#include "types.h"

namespace acctsort::toolkit {
namespace {

std::vector<TClassEntry>& Registry() {
  static std::vector<TClassEntry> registry;
  return registry;
}

const TClassEntry* Find(const std::string& name) {
  for (const TClassEntry& entry : Registry()) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

// Creates registered classes by name and, when a host is given, puts the form's root there.
class FormLoader : public QUiLoader {
 public:
  explicit FormLoader(QWidget* host) : host_(host) {}

  QWidget* createWidget(const QString& class_name, QWidget* parent, const QString& name) override {
    if (host_ != nullptr && parent == nullptr && !root_done_) {
      root_done_ = true;
      host_->setObjectName(name);
      return host_;
    }
    root_done_ = true;
    if (const TClassEntry* entry = Find(class_name.toStdString())) {
      QWidget* widget = entry->create(parent);
      widget->setObjectName(name);
      return widget;
    }
    return QUiLoader::createWidget(class_name, parent, name);
  }

 private:
  QWidget* host_;
  bool root_done_ = false;
};

QWidget* Load(QWidget* host, const QString& path, QWidget* parent) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    throw Exception("Cannot open form " + path.toStdString() + ": " +
                    file.errorString().toStdString());
  }
  FormLoader loader(host);
  QWidget* root = loader.load(&file, parent);
  if (root == nullptr) {
    throw Exception("Cannot load form " + path.toStdString() + ": " +
                    loader.errorString().toStdString());
  }
  return root;
}

}  // namespace

void RegisterClass(TClassEntry entry) {
  for (TClassEntry& existing : Registry()) {
    if (existing.name == entry.name) {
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
