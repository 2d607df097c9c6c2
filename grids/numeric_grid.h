// TNumericGrid: a colour grid for keyed-in tables of numbers. Each column has an option code
// that decides which keys may be typed into it and which pasted values it keeps; whole
// columns and rows are selected on their headers; Tab from the last cell appends a numbered
// row. TIconicGrid and TAnimatedGrid are the same grid under names of their own.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "color_string_grid.h"

namespace acctsort::grids {

class ENumericGrid : public Exception {
 public:
  using Exception::Exception;
};

inline constexpr int32_t coReal = 1000;
inline constexpr int32_t coInteger = 1001;
inline constexpr int32_t coText = 1002;
inline constexpr int32_t coChars = 1003;
inline constexpr int32_t coDisabled = 1004;

inline constexpr std::string_view REAL_SET{"+,-.0123456789"};
inline constexpr std::string_view INT_SET{"+-0123456789"};
inline constexpr std::string_view CHAR_SET{"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"};

class TNumericGrid : public TColorStringGrid {
  Q_OBJECT
  Q_PROPERTY(QString DisabledColor READ DisabledColorText WRITE SetDisabledColorText)

 public:
  // In the designing state DisabledColor starts as clGray; otherwise 0 (black) until set.
  // The option table starts empty: it gets one entry per column when the column count is
  // set through SetColCount (or changes otherwise).
  explicit TNumericGrid(QWidget* owner = nullptr);

  TColor DisabledColor() const { return FDisabledColor; }
  // Stores the colour; when the option table has one entry per column, every cell of the
  // coDisabled columns takes it in the colour matrix. Repaints.
  void SetDisabledColor(TColor color);

  // Throws ENumericGrid "Invalid option index..." outside the option table.
  int32_t GetColOption(int32_t index) const;
  // The same check. A column that becomes coDisabled takes DisabledColor at once, one that
  // stops being coDisabled its rows' parity colours.
  void SetColOption(int32_t index, int32_t value);
  // Entries that remain keep their codes; new ones are 0.
  void SetOptCount(int32_t count);
  const std::vector<int32_t>& ColOptArray() const { return col_opt_array_; }

  void SetColCount(int value) override;

  // May `key` be typed into the current column? Codes below 20 always may.
  virtual bool CanEditAcceptKey(char key);
  // Empty text always; coInteger: a 32-bit integer; coReal: a number (number_text.h).
  bool CheckingTextValidity(std::string st, int acol, int arow) override;
  void KeyPress(char& key) override;
  // A change of the editor's text that no typed key made (paste, cut, the context menu, an
  // input method) passes the column's key filter too, character by character.
  void EditorTextChanged(bool typed) override;

  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

  // Inserts `count` rows at `start_pos` (FixedRows ... RowCount), moving the texts below
  // down; `clear` empties the new rows, else they keep the texts that moved away. Deletes
  // `count` rows from `start_pos` (within the data rows), moving the texts below up. Both
  // end the editing first and throw ENumericGrid, changing nothing, for a negative count or
  // rows outside the grid; a count of 0 changes nothing. Row numbers are not rewritten and
  // the colours stay by position.
  virtual void InsertRows(int32_t start_pos, int32_t count, bool clear);
  virtual void DeleteRows(int32_t start_pos, int32_t count);

  // Column `col` back to DefaultColWidth; throws ENumericGrid outside the grid.
  void SetColWidthByDefault(int32_t col);
  // Every column back to DefaultColWidth.
  void ResetColWidths();
  // Empties the data cells of the selection, after ending the editing.
  void DeleteSelection();

  // The header drag: under way, its start cell, the cell of its last step.
  bool SelFlag() const { return header_drag_.SelFlag; }
  TGridCoord StartCoord() const { return header_drag_.StartCoord; }
  TGridCoord SavedCoord() const { return header_drag_.SavedCoord; }

 protected:
  void ChangeCounts(int col_count, int row_count) override;

  TColor FDisabledColor = clBlack;
  std::vector<int32_t> col_opt_array_;
  THeaderDragSelection header_drag_;

 private:
  void ColorColumn(int col, bool disabled);
  QString DisabledColorText() const;
  void SetDisabledColorText(const QString& text);
};

class TIconicGrid : public TNumericGrid {
  Q_OBJECT

 public:
  using TNumericGrid::TNumericGrid;
};

class TAnimatedGrid : public TIconicGrid {
  Q_OBJECT

 public:
  using TIconicGrid::TIconicGrid;
};

}  // namespace acctsort::grids
