// The merge's scratch matrix: texts in columns 0..50 and rows 0..2,000,000. Storage grows
// only where cells are written, so an empty matrix costs nothing and emptying costs what was
// written, not 102 million cells.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace acctsort::core {

class Disp {
 public:
  static constexpr int32_t kCols = 51;
  static constexpr int32_t kRows = 2000001;

  // Throw std::out_of_range outside columns 0..50 / rows 0..2,000,000.
  std::string_view Get(int32_t col, int32_t row) const;
  void Set(int32_t col, int32_t row, std::string text);
  // Every cell empty; costs nothing when nothing was written since the last Clear.
  void Clear() noexcept;
  bool Empty() const noexcept { return !used_; }

 private:
  static void Check(int32_t col, int32_t row);
  std::vector<std::vector<std::string>> cols_ = std::vector<std::vector<std::string>>(kCols);
  bool used_ = false;
};

}  // namespace acctsort::core
