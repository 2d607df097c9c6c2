/*
 * Stores a worksheet's rows and hands them out again. RowBuilder gathers one row's texts in a
 * shared buffer and packs them into a CellRow for PutRow; a row that already holds cells gets the
 * new ones through repeats_, merged later. Finish fixes the used range from the stored rows and
 * the cells left out, so it must run before that range is read. Rows count from 0 while filling
 * and from 1 in CellView and TakeRow.
 */
#include "sheet_data.h"

#include <algorithm>
#include <stdexcept>

namespace acctsort::workbook {

void RowBuilder::Set(uint32_t column, std::string_view text) {
  const size_t mark = text_.size();
  text_.append(text);
  CommitFrom(column, mark);
}

// The cell's text is what text_ gained since mark. Earlier text for the same column stays in the
// buffer, and only its span is replaced.
void RowBuilder::CommitFrom(uint32_t column, size_t mark) {
  // Offsets and lengths are 32 bits, as in the stored row.
  if (text_.size() > UINT32_MAX) throw std::length_error("a row holds more than 4 GB of text");
  if (column >= used_) {
    if (column >= spans_.size()) spans_.resize(std::max<size_t>(column + 1, spans_.size() * 2));
    // Clear leaves old spans in place, so skipped columns must be blanked here or they would keep
    // positions from an earlier row. With used_ 2 and column 5, spans 2 to 5 are reset.
    std::fill(spans_.begin() + used_, spans_.begin() + column + 1, Span{});
    used_ = column + 1;
  }
  spans_[column] = {static_cast<uint32_t>(mark), static_cast<uint32_t>(text_.size() - mark)};
}

// Column i becomes cell i + 1, and views_[0] stays empty. The pointers are made only now, since
// text_ may have moved while it grew, and the row is constructed before Clear empties the buffer
// they point into.
CellRow RowBuilder::Build() {
  views_.resize(used_ + 1);
  const char* base = text_.data();
  for (uint32_t i = 0; i < used_; ++i) views_[i + 1] = {base + spans_[i].offset, spans_[i].length};
  CellRow row(views_);
  Clear();
  return row;
}

void RowBuilder::Clear() {
  text_.clear();
  used_ = 0;
}

SheetData::SheetData(std::string file, int32_t row_limit)
    : file_(std::move(file)), row_limit_(row_limit) {}

void SheetData::AddNote(const std::string& note) {
  if (std::find(notes_.begin(), notes_.end(), note) == notes_.end()) notes_.push_back(note);
}

void SheetData::NoteExtent(uint32_t row, uint32_t column) {
  left_out_rows_ = std::max(left_out_rows_, row);
  left_out_columns_ = std::max(left_out_columns_, column);
}

void SheetData::PutRow(uint32_t row, CellRow cells) {
  widest_ = 0;
  // Size counts cell 0 too. With a cap of 10, a row of 15 cells reports column 14 and is cut to 11
  // cells.
  if (column_cap_ != 0 && cells.Size() > column_cap_ + 1) {
    NoteExtent(row + 1, cells.Size() - 1);
    cells.Truncate(column_cap_ + 1);
  }
  if (cells.Empty()) return;
  if (row >= rows_.size()) rows_.resize(row + 1);
  CellRow& target = rows_[row];
  if (target.Empty()) {
    target = std::move(cells);
    return;
  }
  // Rare: the same row again. Merged once all rows are in, so that a row given many times
  // costs each time only what it brings.
  repeats_.emplace_back(row, std::move(cells));
}

// The stable sort brings the repeats of one row together in the order they came, which lets the
// later ones win. rows_[row] exists, as PutRow grew rows_ before queuing the repeat.
void SheetData::MergeRepeats() {
  std::stable_sort(repeats_.begin(), repeats_.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string_view> merged;
  for (size_t begin = 0, end; begin < repeats_.size(); begin = end) {
    const uint32_t row = repeats_[begin].first;
    CellRow& target = rows_[row];
    uint32_t size = target.Size();
    for (end = begin; end < repeats_.size() && repeats_[end].first == row; ++end)
      size = std::max(size, repeats_[end].second.Size());
    merged.assign(size, std::string_view());
    for (uint32_t i = 0; i < target.Size(); ++i) merged[i] = target.Cell(i);
    // Later non-empty cells win.
    for (size_t k = begin; k < end; ++k) {
      const CellRow& cells = repeats_[k].second;
      for (uint32_t i = 0; i < cells.Size(); ++i)
        if (!cells.Cell(i).empty()) merged[i] = cells.Cell(i);
    }
    // The views in merged point into target and the repeats, so the new row is built before either
    // is released.
    target = CellRow(merged);
    for (size_t k = begin; k < end; ++k) repeats_[k].second = CellRow();
  }
  repeats_.clear();
}

void SheetData::SetCells(uint32_t row,
                         std::span<const std::pair<uint32_t, std::string_view>> cells) {
  // A repeat still waiting would be merged later and could overwrite the cells set here.
  if (!repeats_.empty()) MergeRepeats();
  widest_ = 0;
  if (row >= rows_.size()) rows_.resize(row + 1);
  CellRow& target = rows_[row];
  uint32_t size = target.Size();
  for (const auto& [column, text] : cells) {
    if (Keeps(column))
      size = std::max(size, column + 1);
    else
      NoteExtent(row + 1, column);
  }
  std::vector<std::string_view> views(size);
  for (uint32_t i = 0; i < target.Size(); ++i) views[i] = target.Cell(i);
  for (const auto& [column, text] : cells)
    if (Keeps(column)) views[column] = text;
  CellRow updated(views);
  target = std::move(updated);
}

std::span<CellRow> SheetData::RowsToFill(size_t count, uint32_t widest) {
  rows_.clear();
  repeats_.clear();
  rows_.resize(count);
  widest_ = widest;
  return rows_;
}

void SheetData::Finish() {
  if (!repeats_.empty()) MergeRepeats();
  while (!rows_.empty() && rows_.back().Empty()) rows_.pop_back();
  // Widths include cell 0, hence the minus one below. Three rows of at most 6 cells, with a cell
  // left out at (10, 8), give 10 rows and 8 columns.
  uint32_t columns = widest_;
  if (columns == 0)
    for (const CellRow& row : rows_) columns = std::max(columns, row.Size());
  used_rows_ = static_cast<int32_t>(std::max<size_t>({1, rows_.size(), left_out_rows_}));
  used_columns_ = static_cast<int32_t>(
      std::max<uint32_t>({1, columns > 0 ? columns - 1 : 0, left_out_columns_}));
}

size_t SheetData::HeapBytes() const {
  size_t bytes = rows_.capacity() * sizeof(CellRow);
  for (const CellRow& row : rows_) bytes += row.HeapBytes();
  for (const auto& [row, cells] : repeats_)
    bytes += sizeof(row) + sizeof(cells) + cells.HeapBytes();
  return bytes;
}

void SheetData::Check(int32_t row, int32_t column) const {
  // The import visits one row below the used range: below a full sheet, that row is empty.
  if (row < 1 || row > row_limit_ + 1 || column < 1 || column > kMaxSheetColumns)
    throw WorkbookError(file_, "cell (" + std::to_string(row) + ", " + std::to_string(column) +
                                   ") is outside the worksheet");
}

std::string SheetData::CellValue(int32_t row, int32_t column) const {
  return std::string(CellView(row, column));
}

std::string_view SheetData::CellView(int32_t row, int32_t column) const {
  Check(row, column);
  const size_t r = static_cast<size_t>(row - 1);
  if (r >= rows_.size()) return {};
  return rows_[r].Cell(static_cast<uint32_t>(column));
}

CellRow SheetData::TakeRow(int32_t row, int32_t columns, uint32_t leading_empty_cells) {
  Check(row, std::max(columns, 1));
  const size_t r = static_cast<size_t>(row - 1);
  if (r >= rows_.size()) return {};
  CellRow taken = std::move(rows_[r]);
  const uint32_t keep = static_cast<uint32_t>(std::max(columns, 0));
  // A stored row already has one empty cell in front, so it can be handed over as it is; other
  // counts need a rebuild.
  if (leading_empty_cells == 1) {
    if (keep == 0) return {};
    // No row is wider than the used range: the common call reads nothing of the row.
    if (keep < static_cast<uint32_t>(used_columns_) && taken.Size() > keep + 1)
      taken.Truncate(keep + 1);
    return taken;
  }
  if (taken.Empty() || keep == 0) return {};
  // With 6 stored cells, 3 columns and 2 leading cells, this is min(5, 3) = 3, and cells 1 to 3
  // land at 2 to 4.
  const uint32_t stored = std::min(taken.Size() - 1, keep);
  std::vector<std::string_view> views(leading_empty_cells + stored);
  for (uint32_t c = 0; c < stored; ++c) views[leading_empty_cells + c] = taken.Cell(c + 1);
  return CellRow(views);
}

CellRow SheetData::TakeRow(int32_t row, int32_t columns) {
  return TakeRow(row, columns, 0);
}

}  // namespace acctsort::workbook
