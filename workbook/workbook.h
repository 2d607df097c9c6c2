// The spreadsheet application as the import and the merge see it: create it, open a file,
// pick its first worksheet, ask its used range, read cells, close. CreateApplication gives
// the in-process reader; another backend (a real automation server) can stand behind the
// same interface.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "cell_table.h"

namespace acctsort::workbook {

// Every failure of an operation. what() is "FILE: PLACE: MESSAGE" (place may be absent);
// Reason() is the part after the file name, for "> access error: REASON".
class WorkbookError : public std::runtime_error {
 public:
  WorkbookError(std::string file, std::string reason);
  const std::string& File() const noexcept { return file_; }
  const std::string& Reason() const noexcept { return reason_; }

 private:
  std::string file_;
  std::string reason_;
};

class Worksheet {
 public:
  virtual ~Worksheet() = default;
  // The used range's rows and columns, always counted from row 1 and column 1.
  virtual int32_t UsedRangeRows() const = 0;
  virtual int32_t UsedRangeColumns() const = 0;
  // The text of cell (row, column), both from 1. Empty beyond the used range
  // and in the one row below the sheet's last; raises WorkbookError outside these (1,048,576
  // rows, 16,384 columns; a CSV sheet allows kMaxCsvRows rows).
  virtual std::string CellValue(int32_t row, int32_t column) const = 0;
  // The same text without a copy; valid while the workbook stays open.
  virtual std::string_view CellView(int32_t row, int32_t column) const = 0;
  // Bulk path: columns 1..`columns` of row `row` (from 1) as cells 0..columns-1, leaving that
  // row of the sheet empty. In-process readers hand over their stored row without a copy.
  virtual CellRow TakeRow(int32_t row, int32_t columns);
  // The same cells behind `leading_empty_cells` empty ones (cell k is column k when that is
  // 1). The in-process reader stores its rows that way, so it hands them over without a copy.
  virtual CellRow TakeRow(int32_t row, int32_t columns, uint32_t leading_empty_cells);
  // What the reader left out or changed on the way, in words ("columns beyond 16,384 left
  // out"); they become notes of the file's outcome. Valid once the workbook is open.
  virtual std::vector<std::string> Notes() const { return {}; }
};

// Progress of Open: bytes of input consumed so far and in all (0 when unknown).
using ReadProgress = std::function<void(uint64_t done, uint64_t total)>;

class Application {
 public:
  virtual ~Application() = default;
  // Opens the workbook or CSV file at `path` and reads it; raises WorkbookError on any failure.
  virtual void Open(const std::string& path) = 0;
  // The worksheet `index` (from 1) of the open workbook.
  virtual Worksheet& Worksheets(int32_t index) = 0;
  // Closes the open workbook. Never raises for an application without an open workbook.
  virtual void Close() = 0;
  virtual void SetProgress(ReadProgress progress) = 0;
  // For the next Open: keep no text of the columns after `columns` (from 1; 0 = keep all).
  // Those cells read as empty, but the used range still covers them. A backend may ignore it.
  virtual void SetColumnCap(int32_t /*columns*/) {}
};

// Creates the application object from its programmatic identifier ("excel.application").
// Raises WorkbookError for an unknown identifier.
std::unique_ptr<Application> CreateApplication(std::string_view prog_id = "excel.application");

// Hard limits of a worksheet.
inline constexpr int32_t kMaxSheetRows = 1048576;
inline constexpr int32_t kMaxSheetColumns = 16384;
// A CSV file is not cut at the worksheet's row limit; this bounds its rows instead.
inline constexpr int32_t kMaxCsvRows = 16 * 1048576;

}  // namespace acctsort::workbook
