// The file-open dialog, with one seam through which tests choose the files. It is a hidden
// widget only so that a stored form can hold it and its settings like any other control.
#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "types.h"

namespace acctsort::toolkit {

enum TOpenOption {
  ofAllowMultiSelect,
  ofNoChangeDir,
  ofEnableSizing,
  ofViewDetail,
  ofFileMustExist
};
using TOpenOptions = TSet<TOpenOption>;
// "ofNoChangeDir,ofAllowMultiSelect"; throws EConvertError for an unknown name.
TOpenOptions StringToOpenOptions(const std::string& text);
std::string OpenOptionsToString(TOpenOptions options);

// "Excel Files|*.xls*|All|*.*" as the name filters of Qt's dialog ("Excel Files (*.xls*)");
// a filter without '|' is one pattern list.
std::vector<std::string> QtNameFilters(const std::string& filter);

// Whether a dialog with this filter offers the path: an existing file whose name matches one
// of the filter's patterns, whatever the case of its letters.
bool FilterOffers(const std::string& filter, const std::string& path);

struct OpenDialogRequest {
  std::string title;
  std::string filter;
  std::string initial_dir;
  TOpenOptions options;
};

// The chosen paths, or nothing when the user cancelled.
using OpenDialogHandler =
    std::function<std::optional<std::vector<std::string>>(const OpenDialogRequest&)>;
// Replaces the real dialog; an empty handler restores it. Returns the previous handler.
OpenDialogHandler SetOpenDialogHandler(OpenDialogHandler handler);

class TOpenDialog : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QString Filter READ FilterText WRITE SetFilterText)
  Q_PROPERTY(QString DefaultExt READ DefaultExtText WRITE SetDefaultExtText)
  Q_PROPERTY(QString Options READ OptionsText WRITE SetOptionsText)
  Q_PROPERTY(QString Title READ TitleText WRITE SetTitleText)

 public:
  explicit TOpenDialog(QWidget* parent = nullptr);

  std::string Filter() const { return filter_; }
  void SetFilter(std::string filter) { filter_ = std::move(filter); }
  std::string DefaultExt() const { return default_ext_; }
  void SetDefaultExt(std::string ext) { default_ext_ = std::move(ext); }
  TOpenOptions Options() const { return options_; }
  void SetOptions(TOpenOptions options) { options_ = options; }
  std::string InitialDir() const { return initial_dir_; }
  void SetInitialDir(std::string dir) { initial_dir_ = std::move(dir); }

  // Shows the dialog; true when the user confirmed. Files() then holds the chosen paths in
  // the order the dialog returned them, FileName() the first.
  bool Execute();
  const std::vector<std::string>& Files() const { return files_; }
  // A path it could return with its filter (for files that come another way, such as a drop).
  bool Offers(const std::string& path) const { return FilterOffers(filter_, path); }
  std::string FileName() const { return files_.empty() ? std::string() : files_.front(); }

 private:
  QString FilterText() const { return QString::fromStdString(filter_); }
  void SetFilterText(const QString& text) { filter_ = text.toStdString(); }
  QString DefaultExtText() const { return QString::fromStdString(default_ext_); }
  void SetDefaultExtText(const QString& text) { default_ext_ = text.toStdString(); }
  QString OptionsText() const;
  void SetOptionsText(const QString& text);
  QString TitleText() const { return QString::fromStdString(title_); }
  void SetTitleText(const QString& text) { title_ = text.toStdString(); }

  std::string filter_;
  std::string default_ext_;
  std::string initial_dir_;
  std::string title_;
  TOpenOptions options_;
  std::vector<std::string> files_;
};

}  // namespace acctsort::toolkit
