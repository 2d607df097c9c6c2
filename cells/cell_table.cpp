/*
 * Keeps a table of text as one malloc'd block per row, with a null pointer for a row without text.
 * Changing a cell or moving columns gathers views of the old cells, builds a new block and only
 * then frees the old one. Whole rows move by handing over the pointer, so reordering them copies
 * no text. The table checks the indexes and cuts incoming rows to its column count.
 */
#include "cell_table.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

namespace acctsort {
namespace {

uint32_t* Allocate(size_t bytes) {
  void* p = std::malloc(bytes);
  if (!p) throw std::bad_alloc();
  return static_cast<uint32_t*>(p);
}

// Most cells are short: copied in two overlapping moves of fixed size, not by a call.
void CopyText(char* out, const char* in, size_t n) {
  // For n = 11 the two moves cover bytes 0-7 and 3-10; below 8 the second would start before the
  // text.
  if (n >= 8 && n <= 16) {
    std::memcpy(out, in, 8);
    std::memcpy(out + n - 8, in + n - 8, 8);
  } else if (n >= 4 && n < 8) {
    std::memcpy(out, in, 4);
    std::memcpy(out + n - 4, in + n - 4, 4);
  } else if (n > 0) {
    // An empty view may have a null data(), which memcpy must not be given.
    std::memcpy(out, in, n);
  }
}

// Builds a block from views, leaving out trailing empty cells; nullptr when all are empty.
uint32_t* BuildBlock(std::span<const std::string_view> cells) {
  size_t count = cells.size();
  while (count > 0 && cells[count - 1].empty()) --count;
  if (count == 0) return nullptr;
  size_t text = 0;
  for (size_t i = 0; i < count; ++i) text += cells[i].size();
  if (count > UINT32_MAX / 2 || text > UINT32_MAX) throw std::length_error("row too large");
  uint32_t* block = Allocate((1 + count) * sizeof(uint32_t) + text);
  // Layout: the count, one end offset per cell, then the texts without separators. Cells "", "ab",
  // "c" give 3, 0, 2, 3 and "abc", 19 bytes.
  block[0] = static_cast<uint32_t>(count);
  char* out = reinterpret_cast<char*>(block + 1 + count);
  uint32_t end = 0;
  for (size_t i = 0; i < count; ++i) {
    CopyText(out + end, cells[i].data(), cells[i].size());
    end += static_cast<uint32_t>(cells[i].size());
    block[1 + i] = end;
  }
  return block;
}

// The last cell's end offset, at index count, is also the text length. This needs a count of at
// least 1.
size_t BlockBytes(const uint32_t* block) {
  return block ? (1 + block[0]) * sizeof(uint32_t) + block[block[0]] : 0;
}

}  // namespace

CellRow::CellRow(std::span<const std::string_view> cells) : block_(BuildBlock(cells)) {}

CellRow::CellRow(const CellRow& other) {
  if (other.block_) {
    const size_t bytes = BlockBytes(other.block_);
    block_ = Allocate(bytes);
    std::memcpy(block_, other.block_, bytes);
  }
}

CellRow& CellRow::operator=(const CellRow& other) {
  // The copy is complete before the old block is freed, so a failed allocation leaves the row
  // unchanged.
  if (this != &other) *this = CellRow(other);
  return *this;
}

CellRow& CellRow::operator=(CellRow&& other) noexcept {
  if (this != &other) {
    std::free(block_);
    block_ = other.block_;
    other.block_ = nullptr;
  }
  return *this;
}

CellRow::~CellRow() {
  std::free(block_);
}

// Only shortens; the row may end up with fewer than count cells, as BuildBlock drops empty ones
// before the cut too.
void CellRow::Truncate(uint32_t count) {
  if (count >= Size()) return;
  std::vector<std::string_view> cells(count);
  for (uint32_t i = 0; i < count; ++i) cells[i] = Cell(i);
  *this = CellRow(cells);
}

// Works in place and needs a row that has a block. A cell is empty when its end equals the end
// before it; the first is compared with 0, since block_[0] is the count. Ends 2, 2, 2 with "ab"
// become count 1, and the text moves from word 4 to word 2.
void CellRow::DropEmptyTail() noexcept {
  const uint32_t n = block_[0];
  uint32_t count = n;
  while (count > 0 && block_[count] == (count == 1 ? 0 : block_[count - 1])) --count;
  if (count == 0) {
    std::free(block_);
    block_ = nullptr;
    return;
  }
  // The texts move up to the shorter offsets.
  std::memmove(block_ + 1 + count, block_ + 1 + n, block_[count]);
  block_[0] = count;
}

size_t CellRow::HeapBytes() const noexcept {
  return BlockBytes(block_);
}

void CellTable::SetColCount(int32_t count) {
  if (count < 0) count = 0;
  if (count < cols_) {
    for (CellRow& row : rows_) row.Truncate(static_cast<uint32_t>(count));
  }
  cols_ = count;
}

void CellTable::SetRowCount(int32_t count) {
  if (count < 0) count = 0;
  rows_.resize(static_cast<size_t>(count));
}

void CellTable::Clear() noexcept {
  rows_.clear();
  rows_.shrink_to_fit();
  cols_ = 0;
}

void CellTable::CheckRow(int32_t row) const {
  if (row < 0 || row >= RowCount()) throw std::out_of_range("Index out of range");
}

std::string_view CellTable::Cell(int32_t col, int32_t row) const {
  CheckRow(row);
  if (col < 0 || col >= cols_) throw std::out_of_range("Index out of range");
  return rows_[static_cast<size_t>(row)].Cell(static_cast<uint32_t>(col));
}

void CellTable::SetCell(int32_t col, int32_t row, std::string_view text) {
  CheckRow(row);
  if (col < 0 || col >= cols_) throw std::out_of_range("Index out of range");
  CellRow& target = rows_[static_cast<size_t>(row)];
  const uint32_t c = static_cast<uint32_t>(col);
  if (target.Cell(c) == text) return;
  // Column 4 in a row of 2 builds 5 cells, with empty ones in the gap; this relies on
  // CellRow::Cell giving an empty view past Size().
  const uint32_t size = std::max(target.Size(), c + 1);
  std::vector<std::string_view> cells(size);
  for (uint32_t i = 0; i < size; ++i) cells[i] = target.Cell(i);
  cells[c] = text;
  target = CellRow(cells);  // built before the old block goes, so `text` may point into it
}

const CellRow& CellTable::Row(int32_t row) const {
  CheckRow(row);
  return rows_[static_cast<size_t>(row)];
}

// Writes only its own row, so threads may fill different rows at once while nothing resizes the
// table.
void CellTable::SetRow(int32_t row, CellRow cells) {
  CheckRow(row);
  if (cells.Size() > static_cast<uint32_t>(cols_)) cells.Truncate(static_cast<uint32_t>(cols_));
  rows_[static_cast<size_t>(row)] = std::move(cells);
}

void CellTable::SetRow(int32_t row, std::span<const std::string_view> cells) {
  CheckRow(row);
  if (cells.size() > static_cast<size_t>(cols_)) cells = cells.first(static_cast<size_t>(cols_));
  rows_[static_cast<size_t>(row)] = CellRow(cells);
}

CellRow CellTable::TakeRow(int32_t row) {
  CheckRow(row);
  return std::move(rows_[static_cast<size_t>(row)]);
}

// The row count stays as it was; the rows left behind are empty.
std::vector<CellRow> CellTable::TakeRows() {
  std::vector<CellRow> taken(rows_.size());
  for (size_t r = 0; r < rows_.size(); ++r) taken[r] = std::move(rows_[r]);
  return taken;
}

void CellTable::SwapRows(int32_t a, int32_t b) {
  CheckRow(a);
  CheckRow(b);
  std::swap(rows_[static_cast<size_t>(a)], rows_[static_cast<size_t>(b)]);
}

// order[k] is the old position, counted from first, of the row that goes to first + k: first 3
// with order 2, 0, 1 puts old rows 5, 3, 4 at 3, 4, 5. Each position must occur once, since a
// taken row is already moved out.
void CellTable::PermuteRows(int32_t first, std::span<const int32_t> order) {
  if (order.empty()) return;
  CheckRow(first);
  CheckRow(first + static_cast<int32_t>(order.size()) - 1);
  std::vector<CellRow> moved(order.size());
  for (size_t k = 0; k < order.size(); ++k) {
    const int32_t from = order[k];
    if (from < 0 || static_cast<size_t>(from) >= order.size())
      throw std::out_of_range("Index out of range");
    moved[k] = std::move(rows_[static_cast<size_t>(first + from)]);
  }
  for (size_t k = 0; k < order.size(); ++k)
    rows_[static_cast<size_t>(first) + k] = std::move(moved[k]);
}

namespace {

// Checks the blocks [from, from + count) and [to, to + count) against [0, size).
void CheckBlockMove(int64_t from, int64_t count, int64_t to, int64_t size) {
  if (count < 0 || from < 0 || to < 0 || from + count > size || to + count > size)
    throw std::out_of_range("Index out of range");
}

// The rotation that carries [from, from + count) to start at `to`.
template <typename It>
void MoveBlock(It begin, int32_t from, int32_t count, int32_t to) {
  if (to < from) {
    std::rotate(begin + to, begin + from, begin + from + count);
  } else if (to > from) {
    // For a b c d e with from 1, count 2, to 3, this gives a d e b c: `to` is where the block
    // starts afterwards.
    std::rotate(begin + from, begin + from + count, begin + to + count);
  }
}

}  // namespace

void CellTable::MoveRows(int32_t from, int32_t count, int32_t to) {
  CheckBlockMove(from, count, to, RowCount());
  MoveBlock(rows_.begin(), from, count, to);
}

void CellTable::MoveColumns(int32_t from, int32_t count, int32_t to) {
  CheckBlockMove(from, count, to, cols_);
  if (count == 0 || from == to) return;
  const int32_t first = std::min(from, to);
  // Table-wide, so short rows are padded before the rotation; each row overwrites every entry.
  std::vector<std::string_view> cells(static_cast<size_t>(cols_));
  for (CellRow& row : rows_) {
    if (row.Size() <= static_cast<uint32_t>(first)) continue;  // nothing in the moved range
    for (int32_t c = 0; c < cols_; ++c)
      cells[static_cast<size_t>(c)] = row.Cell(static_cast<uint32_t>(c));
    MoveBlock(cells.begin(), from, count, to);
    row = CellRow(cells);  // built before the old block goes
  }
}

size_t CellTable::HeapBytes() const noexcept {
  size_t bytes = rows_.capacity() * sizeof(CellRow);
  for (const CellRow& row : rows_) bytes += row.HeapBytes();
  return bytes;
}

}  // namespace acctsort
