// The in-process worksheet: rows stored as CellRow blocks, filled by the format readers. Cell
// k of a stored row is column k; cell 0 stays empty, so the import can take the rows as they
// are for grid rows, whose column 0 is empty too.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cell_table.h"
#include "workbook.h"

namespace acctsort::workbook {

// Collects the cells of one row in any column order, then turns them into one stored row.
class RowBuilder {
 public:
  // column from 0; a later text for the same column replaces the earlier one.
  void Set(uint32_t column, std::string_view text);
  // Appends to the text buffer of the cell being built; Commit ends it at `column`.
  std::string& Scratch() { return text_; }
  size_t Mark() const { return text_.size(); }
  void CommitFrom(uint32_t column, size_t mark);
  bool Empty() const { return used_ == 0; }
  CellRow Build();
  void Clear();

 private:
  struct Span {
    uint32_t offset = 0;
    uint32_t length = 0;
  };
  std::string text_;
  std::vector<Span> spans_;
  std::vector<std::string_view> views_;
  uint32_t used_ = 0;  // columns touched: spans_[0..used_) are valid
};

class SheetData final : public Worksheet {
 public:
  SheetData(std::string file, int32_t row_limit);

  // row from 0, cells as stored (cell 0 empty). Rows may come in any order; a row given twice
  // keeps the cells of both (its later non-empty cells win), once Finish has run.
  void PutRow(uint32_t row, CellRow cells);
  void Reserve(size_t rows) { rows_.reserve(rows); }
  // Sets cells of row `row` (from 0) to the texts given, by column from 1; the other cells
  // stay. Columns the cap does not keep are left out.
  void SetCells(uint32_t row, std::span<const std::pair<uint32_t, std::string_view>> cells);
  // Instead of PutRow: all rows replaced by `count` empty ones for the reader to fill by
  // index, side by side; none will hold more than `widest` cells (so Finish looks at none).
  std::span<CellRow> RowsToFill(size_t count, uint32_t widest);
  // Cells beyond column `columns` (from 1; 0 = none) are not kept. Readers ask ColumnCap to
  // drop them early, and report where they were through NoteExtent; PutRow drops what is
  // left. The used range still covers them.
  void SetColumnCap(uint32_t columns) { column_cap_ = columns; }
  uint32_t ColumnCap() const { return column_cap_; }
  // True when a cell in column `column` (from 1) is to be kept.
  bool Keeps(uint32_t column) const { return column_cap_ == 0 || column <= column_cap_; }
  // A cell was left out at `row` and `column` (both from 1).
  void NoteExtent(uint32_t row, uint32_t column);
  // Called once after the last row: fixes the used range.
  void Finish();
  const std::string& File() const { return file_; }
  // Something the reader left out or changed, once per kind.
  void AddNote(const std::string& note);
  std::vector<std::string> Notes() const override { return notes_; }
  int32_t RowLimit() const { return row_limit_; }
  // Bytes the stored rows take.
  size_t HeapBytes() const;
  // The rows as stored so far (cell k = column k, rows given again merged), for the formula
  // engine.
  const std::vector<CellRow>& StoredRows() {
    if (!repeats_.empty()) MergeRepeats();
    return rows_;
  }

  int32_t UsedRangeRows() const override { return used_rows_; }
  int32_t UsedRangeColumns() const override { return used_columns_; }
  std::string CellValue(int32_t row, int32_t column) const override;
  std::string_view CellView(int32_t row, int32_t column) const override;
  CellRow TakeRow(int32_t row, int32_t columns) override;
  CellRow TakeRow(int32_t row, int32_t columns, uint32_t leading_empty_cells) override;

 private:
  void Check(int32_t row, int32_t column) const;
  void MergeRepeats();

  std::string file_;
  std::vector<std::string> notes_;
  int32_t row_limit_;
  std::vector<CellRow> rows_;
  std::vector<std::pair<uint32_t, CellRow>> repeats_;  // rows given again, in order
  int32_t used_rows_ = 1;
  int32_t used_columns_ = 1;
  uint32_t widest_ = 0;  // from RowsToFill; 0 when Finish must find it
  uint32_t column_cap_ = 0;
  uint32_t left_out_rows_ = 0, left_out_columns_ = 0;  // the extent of cells not kept
};

}  // namespace acctsort::workbook
