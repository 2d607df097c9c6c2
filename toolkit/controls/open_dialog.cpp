/*
 * Runs a file-open dialog from stored settings and keeps the chosen paths. Execute packs the
 * settings into a request and gives it to the installed handler, or to Qt's dialog when there is
 * none; both answer in the same form. The filter text is read in two ways, as name filters for Qt
 * and as bare patterns for checking a path that did not come from the dialog.
 */
#include "open_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

#include "set_text.h"

namespace acctsort::toolkit {
namespace {

constexpr SetMemberName<TOpenOption> kOptionNames[] = {{"ofAllowMultiSelect", ofAllowMultiSelect},
                                                       {"ofNoChangeDir", ofNoChangeDir},
                                                       {"ofEnableSizing", ofEnableSizing},
                                                       {"ofViewDetail", ofViewDetail},
                                                       {"ofFileMustExist", ofFileMustExist}};

OpenDialogHandler& Handler() {
  // Created on first use, so a handler can be installed even during static initialisation.
  static OpenDialogHandler handler;
  return handler;
}

// Keeps empty parts and returns at least one: "a|b" gives "a" and "b", "a|" gives "a" and an empty
// part, and an empty text gives one empty part.
std::vector<std::string> Split(const std::string& text, const char* separators) {
  std::vector<std::string> parts;
  size_t pos = 0;
  for (;;) {
    const size_t end = text.find_first_of(separators, pos);
    parts.push_back(text.substr(pos, end == std::string::npos ? end : end - pos));
    if (end == std::string::npos) return parts;
    pos = end + 1;
  }
}

std::optional<std::vector<std::string>> ShowRealDialog(const OpenDialogRequest& request) {
  QStringList filters;
  for (const std::string& f : QtNameFilters(request.filter)) filters << QString::fromStdString(f);
  QFileDialog dialog(nullptr, QString::fromStdString(request.title),
                     QString::fromStdString(request.initial_dir));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  // Both modes accept existing files only; the option just decides whether several may be picked.
  dialog.setFileMode(request.options.Contains(ofAllowMultiSelect) ? QFileDialog::ExistingFiles
                                                                  : QFileDialog::ExistingFile);
  if (!filters.isEmpty()) dialog.setNameFilters(filters);
  if (request.options.Contains(ofViewDetail)) dialog.setViewMode(QFileDialog::Detail);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  std::vector<std::string> files;
  for (const QString& f : dialog.selectedFiles()) files.push_back(f.toStdString());
  return files;
}

}  // namespace

TOpenOptions StringToOpenOptions(const std::string& text) {
  return SetFromText<TOpenOption>(
      text, kOptionNames, [](const std::string& name) { return "Unknown dialog option " + name; });
}

std::string OpenOptionsToString(TOpenOptions options) {
  return SetToText<TOpenOption>(options, kOptionNames);
}

std::vector<std::string> QtNameFilters(const std::string& filter) {
  if (filter.empty()) return {};
  std::vector<std::string> parts = Split(filter, "|");
  if (parts.size() == 1) return {filter + " (" + filter + ")"};
  std::vector<std::string> out;
  // Parts are taken in pairs of label and patterns: four parts give two filters. A last label
  // without patterns is dropped.
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    std::string patterns = parts[i + 1];
    for (char& c : patterns) {
      // Qt separates patterns by spaces, so "*.xls;*.csv" becomes "*.xls *.csv".
      if (c == ';') c = ' ';
    }
    out.push_back(parts[i] + " (" + patterns + ")");
  }
  return out;
}

bool FilterOffers(const std::string& filter, const std::string& path) {
  const QFileInfo file(QString::fromStdString(path));
  if (!file.isFile()) return false;
  std::vector<std::string> parts = Split(filter, "|");
  QStringList patterns;
  // Patterns stand at the odd positions 1, 3 and so on, after their labels; a filter without '|'
  // has its patterns at 0. Blank patterns are skipped, and if none remain, any existing file is
  // accepted.
  for (size_t i = parts.size() == 1 ? 0 : 1; i < parts.size(); i += 2) {
    for (const std::string& p : Split(parts[i], ";"))
      if (!Trimmed(p).empty()) patterns << QString::fromStdString(std::string(Trimmed(p)));
  }
  return patterns.isEmpty() || QDir::match(patterns, file.fileName());
}

OpenDialogHandler SetOpenDialogHandler(OpenDialogHandler handler) {
  // The old handler is moved out before it is overwritten. Passing the returned value back
  // restores the earlier state, also when it is empty and stands for the real dialog.
  OpenDialogHandler previous = std::move(Handler());
  Handler() = std::move(handler);
  return previous;
}

TOpenDialog::TOpenDialog(QWidget* parent) : QWidget(parent) {
  // An explicit hide keeps the widget from appearing when its parent is shown.
  hide();
}

bool TOpenDialog::Execute() {
  const OpenDialogRequest request{title_, filter_, initial_dir_, options_};
  std::optional<std::vector<std::string>> chosen =
      Handler() ? Handler()(request) : ShowRealDialog(request);
  // An empty list counts as a cancel. In both cases files_ keeps the paths of the last confirmed
  // run.
  if (!chosen || chosen->empty()) return false;
  files_ = std::move(*chosen);
  // A handler may return several paths whatever the options say, so the rest are cut off here. The
  // check above guarantees that there is a first one.
  if (!options_.Contains(ofAllowMultiSelect)) files_.resize(1);
  return true;
}

QString TOpenDialog::OptionsText() const {
  return QString::fromStdString(OpenOptionsToString(options_));
}

void TOpenDialog::SetOptionsText(const QString& text) {
  options_ = StringToOpenOptions(text.toStdString());
}

}  // namespace acctsort::toolkit
