/*
 * Bounds-checked sparse cell storage: each column vector reaches only as far as non-empty writes
 * have needed, and reads past its end yield an empty view.
 */
#include "disp.h"

#include <stdexcept>

namespace acctsort::core {

void Disp::Check(int32_t col, int32_t row) {
  if (col < 0 || col >= kCols || row < 0 || row >= kRows)
    throw std::out_of_range("Index out of range");
}

std::string_view Disp::Get(int32_t col, int32_t row) const {
  Check(col, row);
  const std::vector<std::string>& column = cols_[static_cast<size_t>(col)];
  return static_cast<size_t>(row) < column.size() ? column[static_cast<size_t>(row)]
                                                  : std::string_view();
}

void Disp::Set(int32_t col, int32_t row, std::string text) {
  Check(col, row);
  std::vector<std::string>& column = cols_[static_cast<size_t>(col)];
  if (static_cast<size_t>(row) >= column.size()) {
    if (text.empty()) return;
    // Growing may move the column's strings, so a view from an earlier Get on this column can
    // dangle.
    column.resize(static_cast<size_t>(row) + 1);
  }
  column[static_cast<size_t>(row)] = std::move(text);
  used_ = true;
}

void Disp::Clear() noexcept {
  if (!used_) return;
  // Swapping with a temporary releases the capacity too, which clear() would keep.
  for (std::vector<std::string>& column : cols_) std::vector<std::string>().swap(column);
  used_ = false;
}

}  // namespace acctsort::core
