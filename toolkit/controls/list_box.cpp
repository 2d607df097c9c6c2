/*
 * Keeps the lines in a vector and tells the view about them through a model that may lag behind.
 * While the box is hidden, Add only stores; showEvent then reports the backlog as one insertion.
 * The shared shown_count_ is the number of rows the view knows of, and it changes only between the
 * model's begin and end calls.
 */
#include "list_box.h"

#include <QAbstractListModel>
#include <fstream>

namespace acctsort::toolkit {

class TStringListModel : public QAbstractListModel {
 public:
  explicit TStringListModel(TListBox* box) : QAbstractListModel(box), box_(box) {}

  int rowCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : box_->shown_count_;
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= box_->Count()) return {};
    return QString::fromStdString(box_->Strings(index.row()));
  }
  void Reset(int count) {
    beginResetModel();
    box_->shown_count_ = count;
    endResetModel();
  }
  void Append(int count) {
    // Both row numbers are inclusive: going from 3 shown lines to 5 inserts rows 3 to 4. The count
    // must therefore exceed shown_count_.
    beginInsertRows({}, box_->shown_count_, count - 1);
    box_->shown_count_ = count;
    endInsertRows();
  }

 private:
  TListBox* box_;
};

TListBox::TListBox(QWidget* parent) : QListView(parent), model_(new TStringListModel(this)) {
  setModel(model_);
  setUniformItemSizes(true);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
}

TListBox::~TListBox() = default;

void TListBox::Add(std::string line) {
  lines_.push_back(std::move(line));
  if (!isHidden()) SyncView();
}

void TListBox::Clear() {
  lines_.clear();
  lines_.shrink_to_fit();
  // Without this reset, 10 new lines after 500 shown ones would not pass SyncView's comparison.
  model_->Reset(0);
}

void TListBox::SyncView() {
  if (Count() > shown_count_) model_->Append(Count());
}

void TListBox::showEvent(QShowEvent* event) {
  SyncView();
  QListView::showEvent(event);
}

void TListBox::SaveToFile(const std::string& path) const {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (const std::string& line : lines_) {
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
    out.write("\r\n", 2);
  }
  // Closing first flushes the buffer, so this one check covers opening, writing and the final
  // flush.
  out.close();
  if (!out) throw Exception("Cannot write " + path);
}

}  // namespace acctsort::toolkit
