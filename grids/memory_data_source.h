// TMemoryDataSource: a sample data source holding a table of typed values in memory, with
// validation by column type, colours and disabled cells (which keep their values: only their
// own text is valid there, and the default does not replace it). Column 0 of the grid shows the row
// numbers and row 0 the column titles; the data begin at grid cell (1, 1).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "grid_data_source.h"

namespace acctsort::grids {

class EMemoryDataSource : public acctsort::toolkit::Exception {
 public:
  using Exception::Exception;
};

enum class TColumnKind {
  Text,     // any text, at most MaxLength bytes when that is above 0
  Integer,  // an optional sign and decimal digits, 64-bit
  Real,     // a decimal number with a point, an optional exponent; no blanks, no hex
  Boolean,  // "true" or "false"
};

struct TColumnSpec {
  std::string title;
  TColumnKind kind = TColumnKind::Text;
  // The value a cell takes by default, as text; empty: "", 0, 0 or false by kind.
  std::string default_text;
  int max_length = 0;
  // Every cell of the column is disabled.
  bool disabled = false;
  // Pixels; negative keeps the grid's width.
  int width = -1;
};

class TMemoryDataSource : public TGridDataSourceBase {
 public:
  static constexpr int kFixedCols = 1;
  static constexpr int kFixedRows = 1;
  static constexpr TColor kNoColor = 0xFFFFFFFFu;

  // `rows` rows of default values.
  explicit TMemoryDataSource(std::vector<TColumnSpec> columns, int rows = 0);

  // ---- The data, addressed from 0 without the fixed cells.
  int DataCols() const { return static_cast<int>(columns_.size()); }
  int DataRows() const { return rows_; }
  const TColumnSpec& Column(int data_col) const { return columns_.at(data_col).info; }
  // The value as the grid shows it; throws EMemoryDataSource outside the table.
  std::string Text(int data_col, int data_row) const;
  // Stores a valid text; throws EMemoryDataSource for an invalid one or outside the table.
  void SetText(int data_col, int data_row, const std::string& text);
  int64_t IntegerValue(int data_col, int data_row) const;
  double RealValue(int data_col, int data_row) const;
  // A colour of its own for one cell; kNoColor takes it away.
  void SetCellColor(int data_col, int data_row, TColor color);
  void SetCellDisabled(int data_col, int data_row, bool disabled);
  // Sizes the table at once (new rows take the defaults).
  void SetDataRows(int rows);
  void SetColNumFixed(bool on) { col_num_fixed_ = on; }
  void SetRowNumFixed(bool on) { row_num_fixed_ = on; }
  // Does `text` fit the column's type (and length)?
  bool Accepts(int data_col, const std::string& text) const;

  // ---- IGridDataSource, in grid cells.
  std::string ValueToString(int col, int row) override;
  void StringToValue(int col, int row, const std::string& text) override;
  void SetValueByDefault(int col, int row) override;
  bool GetCellColor(int col, int row, TColor& color) override;
  TCharSet GetCellEnabledCharSet(int col, int row) override;
  bool IsCellDisabled(int col, int row) override;
  bool IsDataValid(int col, int row, const std::string& text) override;

  bool MayIDoInsertRows(int start_row, int rows_count) override;
  bool MayIDoDeleteRows(int start_row, int rows_count) override;
  bool MayIDoInsertColumns(int start_col, int cols_count) override;
  bool MayIDoDeleteColumns(int start_col, int cols_count) override;
  bool MayIDoAddRow() override { return !row_num_fixed_; }
  bool MayIDoAddColumn() override { return !col_num_fixed_; }

  void RowsDeleted(int start_row, int rows_count) override;
  void RowsInserted(int start_row, int rows_count) override;
  void RowAdded() override;
  void ColumnsDeleted(int start_col, int cols_count) override;
  void ColumnsInserted(int start_col, int cols_count) override;
  void ColumnAdded() override;
  // Rows (columns) whose number is not fixed shrink to one; what remains takes the defaults.
  void AllDataDeleted() override;

  int GetColCount() override { return kFixedCols + DataCols(); }
  int GetRowCount() override { return kFixedRows + DataRows(); }
  int GetFixedCols() override { return kFixedCols; }
  int GetFixedRows() override { return kFixedRows; }
  bool GetColNumFixed() override { return col_num_fixed_; }
  bool GetRowNumFixed() override { return row_num_fixed_; }
  int GetColWidth(int col) override;
  void SaveColWidth(int col, int width) override;
  TGridRect GetSelection() override { return selection_; }
  void SaveSelection(const TGridRect& selection) override { selection_ = selection; }
  int GetCol() override { return col_; }
  void SaveCol(int col) override { col_ = col; }
  int GetRow() override { return row_; }
  void SaveRow(int row) override { row_ = row; }
  int GetLeftCol() override { return left_col_; }
  void SaveLeftCol(int col) override { left_col_ = col; }
  int GetTopRow() override { return top_row_; }
  void SaveTopRow(int row) override { top_row_ = row; }

 private:
  struct Mark {
    TColor color = kNoColor;
    bool disabled = false;
  };
  // One column's values in the vector of its kind; marks (own colour, disabled) only once a
  // cell of the column has one.
  struct ColumnData {
    TColumnSpec info;
    std::vector<std::string> texts;
    std::vector<int64_t> integers;
    std::vector<double> reals;
    std::vector<uint8_t> booleans;
    std::vector<Mark> marks;
  };

  ColumnData MakeColumn(TColumnSpec info) const;
  // The data cell of a grid cell, or false for a fixed cell or one outside the table.
  bool DataCell(int col, int row, int& data_col, int& data_row) const;
  const ColumnData& At(int data_col, int data_row) const;
  void Store(ColumnData& column, int data_row, const std::string& text);
  void StoreDefault(ColumnData& column, int data_row);
  void InsertDataRows(int at, int count);
  void EraseDataRows(int at, int count);

  std::vector<ColumnData> columns_;
  int rows_ = 0;
  int columns_made_ = 0;
  bool col_num_fixed_ = false;
  bool row_num_fixed_ = false;
  TGridRect selection_{kKeep, kKeep, kKeep, kKeep};
  int col_ = kKeep;
  int row_ = kKeep;
  int left_col_ = kKeep;
  int top_row_ = kKeep;
};

}  // namespace acctsort::grids
