// A list box over a plain list of UTF-8 lines. The lines live in one vector, not in widget
// items, so a list used as an invisible line buffer can hold millions of them cheaply; the
// view reads them only when it is shown.
#pragma once

#include <QListView>
#include <string>
#include <vector>

#include "controls.h"

namespace acctsort::toolkit {

class TStringListModel;

class TListBox : public QListView, public TControl<TListBox> {
  Q_OBJECT
  Q_PROPERTY(QString FontColor READ FontColorText WRITE SetFontColorText)
  Q_PROPERTY(QString FontStyle READ FontStyleText WRITE SetFontStyleText)

 public:
  explicit TListBox(QWidget* parent = nullptr);
  ~TListBox() override;

  int Count() const { return static_cast<int>(lines_.size()); }
  const std::string& Strings(int index) const { return lines_.at(static_cast<size_t>(index)); }
  const std::vector<std::string>& Lines() const { return lines_; }
  void Add(std::string line);
  void Clear();
  // Every line followed by CR LF, as UTF-8 without a byte-order mark; replaces the file.
  // Throws Exception when the file cannot be written.
  void SaveToFile(const std::string& path) const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  friend class TStringListModel;
  // Tells the view about lines added while it was hidden.
  void SyncView();

  std::vector<std::string> lines_;
  TStringListModel* model_;
  int shown_count_ = 0;
};

}  // namespace acctsort::toolkit
