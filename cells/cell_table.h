// The cell store behind the string grid, usable without any window.
//
// Each row keeps all of its cells in one heap block: a cell count, the end offset of every
// cell, then the texts back to back. A row whose cells are all empty holds no block at all.
// So a cell costs four bytes plus its text, whole rows move by swapping one pointer (sorting),
// and a table of two million empty rows costs sixteen megabytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace acctsort {

class CellRow {
 public:
  CellRow() noexcept = default;
  explicit CellRow(std::span<const std::string_view> cells);
  CellRow(const CellRow& other);
  CellRow& operator=(const CellRow& other);
  CellRow(CellRow&& other) noexcept : block_(other.block_) { other.block_ = nullptr; }
  CellRow& operator=(CellRow&& other) noexcept;
  ~CellRow();
  // Rows trade their blocks: what rotations and sorts of whole rows are made of.
  friend void swap(CellRow& a, CellRow& b) noexcept { std::swap(a.block_, b.block_); }

  // Number of stored cells; cells from here on are empty.
  uint32_t Size() const noexcept { return block_ ? block_[0] : 0; }
  bool Empty() const noexcept { return block_ == nullptr; }
  std::string_view Cell(uint32_t col) const noexcept {
    if (!block_ || col >= block_[0]) return {};
    const uint32_t begin = col == 0 ? 0 : block_[col];
    return {Text() + begin, block_[col + 1] - begin};
  }
  // The texts of the cells from `first` on, back to back.
  std::string_view Texts(uint32_t first) const noexcept {
    if (first >= Size()) return {};
    const uint32_t begin = first == 0 ? 0 : block_[first];
    return {Text() + begin, block_[block_[0]] - begin};
  }
  // Where the row's cells lie, for a reader that asks for them ahead of use; null when empty.
  const void* Storage() const noexcept { return block_; }
  // Drops the cells from `count` on.
  void Truncate(uint32_t count);
  // Lets `edit(texts, ends, count)` shorten the cells where they lie: the cells' texts lie back
  // to back from `texts`, cell c ending at ends[c]; the editor may move texts down only and
  // lower the ends, keeping them in order. Empty cells left at the end are dropped.
  template <typename Edit>
  void EditInPlace(Edit edit);
  size_t HeapBytes() const noexcept;

 private:
  const char* Text() const noexcept {
    return reinterpret_cast<const char*>(block_ + 1 + block_[0]);
  }
  void DropEmptyTail() noexcept;
  // [0] = count, [1..count] = end offsets, then the texts.
  uint32_t* block_ = nullptr;
};

template <typename Edit>
void CellRow::EditInPlace(Edit edit) {
  if (!block_) return;
  const uint32_t n = block_[0];
  edit(reinterpret_cast<char*>(block_ + 1 + n), block_ + 1, n);
  if (block_[n] == (n == 1 ? 0 : block_[n - 1])) DropEmptyTail();
}

class CellTable {
 public:
  int32_t ColCount() const noexcept { return cols_; }
  int32_t RowCount() const noexcept { return static_cast<int32_t>(rows_.size()); }
  // Counts below zero count as zero. Shrinking drops the cells outside; growing adds empty ones.
  void SetColCount(int32_t count);
  void SetRowCount(int32_t count);
  // No rows and no columns.
  void Clear() noexcept;

  // Throws std::out_of_range outside the table.
  std::string_view Cell(int32_t col, int32_t row) const;
  void SetCell(int32_t col, int32_t row, std::string_view text);

  const CellRow& Row(int32_t row) const;
  // Replaces a whole row; cells beyond ColCount are dropped.
  void SetRow(int32_t row, CellRow cells);
  void SetRow(int32_t row, std::span<const std::string_view> cells);
  CellRow TakeRow(int32_t row);
  // Every row's cells, leaving the counts as they are and every row empty: the caller can
  // free them elsewhere (two million rows take most of a second to free).
  std::vector<CellRow> TakeRows();
  void SwapRows(int32_t a, int32_t b);
  // Rows first+k become the old rows first+order[k]; order must be a permutation of 0..n-1.
  void PermuteRows(int32_t first, std::span<const int32_t> order);
  // Moves the `count` rows starting at `from` so that they start at `to`; the rows in between
  // close the gap. Rows move by pointer, so the cost is one move per row passed over.
  // Throws std::out_of_range unless both blocks lie inside the table.
  void MoveRows(int32_t from, int32_t count, int32_t to);
  // The same for columns, in every row; each row with cells is rebuilt once.
  void MoveColumns(int32_t from, int32_t count, int32_t to);

  size_t HeapBytes() const noexcept;

 private:
  void CheckRow(int32_t row) const;

  int32_t cols_ = 0;
  std::vector<CellRow> rows_;
};

}  // namespace acctsort
