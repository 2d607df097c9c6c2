// An in-memory stand-in for the spreadsheet application: books are registered by path, and a
// book can be told to fail at opening or at one cell.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "import.h"
#include "workbook.h"

namespace acctsort::testing {

// An aggregate: tests write FakeBook{{{"1"}}} with the rows alone, so `rows` has to stay the first
// member. The defaults describe a book that opens, reads and closes without error.
struct FakeBook {
  std::vector<std::vector<std::string>> rows;  // sheet rows from 1, cells from column 1
  int32_t used_rows = -1;                      // -1: rows.size()
  int32_t used_cols = -1;                      // -1: the widest row
  bool fail_open = false;
  bool fail_close = false;
  int32_t fail_row = 0;  // a cell of this row (from 1) raises; 0 = never
};

class FakeSheet : public workbook::Worksheet {
 public:
  explicit FakeSheet(const FakeBook& book, std::string path)
      : book_(book), path_(std::move(path)) {}
  // A set used_rows may exceed the stored rows; the surplus rows then read as empty cells, which
  // gives tall sheets without the memory for them.
  int32_t UsedRangeRows() const override {
    return book_.used_rows >= 0 ? book_.used_rows : static_cast<int32_t>(book_.rows.size());
  }
  int32_t UsedRangeColumns() const override {
    if (book_.used_cols >= 0) return book_.used_cols;
    size_t widest = 0;
    for (const auto& r : book_.rows) widest = std::max(widest, r.size());
    return static_cast<int32_t>(widest);
  }
  std::string CellValue(int32_t row, int32_t column) const override {
    return std::string(CellView(row, column));
  }
  // The view points into the book's own strings and lasts as long as the book is left unchanged.
  // The failing row is tested before the bounds, so a fail_row beyond the stored rows raises as
  // well. Cells outside the data read as empty.
  std::string_view CellView(int32_t row, int32_t column) const override {
    if (row == book_.fail_row) throw workbook::WorkbookError(path_, "sheet1.xml: bad cell");
    if (row < 1 || static_cast<size_t>(row) > book_.rows.size()) return {};
    const auto& r = book_.rows[static_cast<size_t>(row - 1)];
    if (column < 1 || static_cast<size_t>(column) > r.size()) return {};
    return r[static_cast<size_t>(column - 1)];
  }
  // Asks for exactly `columns` cells, empty ones past a short row's end, and goes through CellView
  // so that fail_row raises here too.
  CellRow TakeRow(int32_t row, int32_t columns) override {
    std::vector<std::string_view> cells;
    for (int32_t c = 1; c <= columns; ++c) cells.push_back(CellView(row, c));
    return CellRow(cells);
  }

 private:
  // Held by reference: the book must outlive the sheet.
  const FakeBook& book_;
  std::string path_;
};

class FakeApplication : public workbook::Application {
 public:
  explicit FakeApplication(const std::map<std::string, FakeBook>& books) : books_(books) {}
  // An unregistered path fails exactly like a book with fail_open set, which is how tests name a
  // missing file.
  void Open(const std::string& path) override {
    auto it = books_.find(path);
    if (it == books_.end() || it->second.fail_open)
      throw workbook::WorkbookError(path, "cannot open");
    sheet_ = std::make_unique<FakeSheet>(it->second, path);
    book_ = &it->second;
  }
  // The index is ignored, as a book has one sheet. The reference is good until Close or the next
  // Open.
  workbook::Worksheet& Worksheets(int32_t) override {
    if (!sheet_) throw workbook::WorkbookError("", "no workbook open");
    return *sheet_;
  }
  // The sheet is released and book_ cleared before the throw, so a failing close still leaves
  // nothing open and a second Close passes quietly.
  void Close() override {
    sheet_.reset();
    if (book_ && std::exchange(book_, nullptr)->fail_close)
      throw workbook::WorkbookError("", "cannot close");
  }
  void SetProgress(workbook::ReadProgress) override {}

 private:
  const std::map<std::string, FakeBook>& books_;
  std::unique_ptr<FakeSheet> sheet_;
  const FakeBook* book_ = nullptr;
};

// The map is captured by reference and must outlive the factory and its applications. Each call
// makes a new application, so reader threads share only the constant map.
inline core::ApplicationFactory FakeFactory(const std::map<std::string, FakeBook>& books) {
  return [&books] { return std::make_unique<FakeApplication>(books); };
}

// A book of `rows` rows x `cols` columns whose cells read "rRcC".
inline FakeBook NumberedBook(int rows, int cols, const std::string& tag = "") {
  FakeBook book;
  for (int r = 1; r <= rows; ++r) {
    std::vector<std::string> row;
    for (int c = 1; c <= cols; ++c)
      row.push_back(tag + "r" + std::to_string(r) + "c" + std::to_string(c));
    book.rows.push_back(std::move(row));
  }
  return book;
}

}  // namespace acctsort::testing
