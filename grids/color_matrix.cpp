/*
 * Stores colours sparsely: only explicitly set cells take a map entry, and a lookup that finds
 * none returns the parity colour its caller passed in. A size must come from Create or Resize
 * before Set has effect, because an empty matrix rejects every index.
 */
#include "color_matrix.h"

#include <algorithm>

namespace acctsort::grids {

void ColorMatrix::Create(int rows, int cols) {
  exists_ = true;
  rows_ = std::max(0, rows);
  cols_ = std::max(0, cols);
  own_.clear();
}

void ColorMatrix::Release() {
  exists_ = false;
  rows_ = cols_ = 0;
  own_.clear();
}

void ColorMatrix::Resize(int rows, int cols) {
  rows = std::max(0, rows);
  cols = std::max(0, cols);
  // Without this sweep a dropped cell's colour would reappear when the matrix grew again.
  if (rows < rows_ || cols < cols_) {
    std::erase_if(own_, [&](const auto& entry) {
      // Row 2, column 3 is stored as 0x200000003: the shift gives 2, the mask 3.
      const int row = static_cast<int>(entry.first >> 32);
      const int col = static_cast<int>(entry.first & 0xFFFFFFFFu);
      return row >= rows || col >= cols;
    });
  }
  rows_ = rows;
  cols_ = cols;
}

TColor ColorMatrix::Get(int col, int row, TColor odd, TColor even) const {
  const TColor parity = row % 2 != 0 ? odd : even;
  if (own_.empty() || col < 0 || row < 0 || col >= cols_ || row >= rows_) return parity;
  auto it = own_.find(Key(col, row));
  return it == own_.end() ? parity : it->second;
}

void ColorMatrix::Set(int col, int row, TColor color) {
  if (col < 0 || row < 0 || col >= cols_ || row >= rows_) return;
  own_[Key(col, row)] = color;
}

void ColorMatrix::ResetParity(bool odd) {
  std::erase_if(own_, [&](const auto& entry) {
    const int row = static_cast<int>(entry.first >> 32);
    return (row % 2 != 0) == odd;
  });
}

}  // namespace acctsort::grids
