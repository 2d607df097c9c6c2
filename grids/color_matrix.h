// The colour of every cell of a grid, stored as its size plus the cells whose colour differs
// from their row's parity colour. An entry that was never set always equals its row's current
// parity colour (every parity change rewrites all entries of that parity), so two million
// striped rows cost nothing.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "types.h"

namespace acctsort::grids {

using acctsort::toolkit::TColor;

class ColorMatrix {
 public:
  bool Exists() const { return exists_; }
  int Rows() const { return rows_; }
  int Cols() const { return cols_; }
  // Creates it at rows x cols, every entry its parity colour.
  void Create(int rows, int cols);
  void Release();
  // Entries outside the new size are dropped; new ones take their parity colour.
  void Resize(int rows, int cols);
  // Outside the matrix: the parity colour.
  TColor Get(int col, int row, TColor odd, TColor even) const;
  // Ignored outside the matrix.
  void Set(int col, int row, TColor color);
  // Rows of that parity (odd: true) lose their own colours.
  void ResetParity(bool odd);
  void ResetAll() { own_.clear(); }
  size_t OwnColorCount() const { return own_.size(); }

 private:
  static uint64_t Key(int col, int row) {
    return (uint64_t{static_cast<uint32_t>(row)} << 32) | static_cast<uint32_t>(col);
  }
  bool exists_ = false;
  int rows_ = 0;
  int cols_ = 0;
  std::unordered_map<uint64_t, TColor> own_;
};

}  // namespace acctsort::grids
