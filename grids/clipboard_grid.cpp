/*
 * Copies the selected rectangle as tab-separated lines and pastes such text back, resizing the
 * grid to fit. Pasting takes two passes over one buffer: ExtractGridSizes counts columns and rows,
 * then, after the resize, ExtractString hands out one cell per call and advances a shared index.
 * The counts drive both the resize and the fill loop, so the two passes have to agree on what a
 * delimiter is. Fixed cells are rebuilt only once the fill has succeeded.
 */
#include "clipboard_grid.h"

#include <algorithm>
#include <exception>

namespace acctsort::grids {

void TClipboardGrid::SetColCount(int value) {
  TStringGrid::SetColCount(value);
}
int TClipboardGrid::GetColCount() const {
  return TStringGrid::ColCount();
}
void TClipboardGrid::SetRowCount(int value) {
  TStringGrid::SetRowCount(value);
}
int TClipboardGrid::GetRowCount() const {
  return TStringGrid::RowCount();
}

// Accepts everything; an override that returns false makes the paste blank that cell.
bool TClipboardGrid::CheckingTextValidity(std::string, int, int) {
  return true;
}

bool TClipboardGrid::CopyToClipboard() {
  const TGridRect sel = Selection();
  // A selection of one cell counts as no selection.
  if (sel.Top == sel.Bottom && sel.Left == sel.Right) {
    MessageDlg("Choose area for copying...", mtWarning, mbOKOnly, 0);
    return false;
  }
  try {
    std::string text;
    for (int r = sel.Top; r <= sel.Bottom; ++r) {
      for (int c = sel.Left; c <= sel.Right; ++c) {
        text += CellView(c, r);
        if (c != sel.Right) text += '\t';
      }
      text += "\r\n";
    }
    Clipboard()->SetAsText(text);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TClipboardGrid::PasteFromClipboard() {
  if (!Clipboard()->HasText()) {
    MessageDlg("Clipboard contains no text data...", mtError, mbOKOnly, 0);
    return false;
  }
  // No and Cancel both leave the grid untouched.
  if (MessageDlg("Overwrite this data ?", mtWarning, mbYesNoCancel, 0) != mrYes) return false;
  // An open editor would write its text over the pasted cell at the next keystroke.
  SetEditorMode(false);

  bool cut_short = false;
  std::string buffer = ReadPasteBuffer(cut_short);
  const int count = static_cast<int>(buffer.size());

  int buffer_cols = 0, buffer_rows = 0;
  ExtractGridSizes(buffer.data(), count, buffer_cols, buffer_rows);
  // The cursor row may name a row that exists only after the resize.
  const int start_row = std::max(Row(), FixedRows());
  if (start_row != Row()) MoveTo(Col(), start_row);
  // This can shrink the grid as well as extend it: three rows pasted at row 5 leave 8 rows, and
  // whatever stood below is dropped.
  SetRowCount(start_row + buffer_rows);
  SetColCount(FixedCols() + buffer_cols);
  // Without pasted rows there is no cell at start_row: the column moves in the last row.
  if (!MoveTo(FixedCols(), start_row)) MoveTo(FixedCols(), Row());

  try {
    int index = 0;
    for (int j = 0; j < buffer_rows; ++j) {
      for (int i = 0; i < buffer_cols; ++i) {
        std::string st = ExtractString(buffer.data(), count, index);
        const int col = FixedCols() + i, row = start_row + j;
        // Text is still extracted for a cell outside the grid, so the index stays in step with the
        // loop.
        if (col <= GetColCount() - 1 && row <= GetRowCount() - 1) {
          if (CheckingTextValidity(st, col, row)) {
            SetCells(col, row, st);
          } else {
            SetCells(col, row, "");
          }
        }
      }
    }
  } catch (...) {
    MessageDlg("Vague number of cell, since data do not have tabular format...", mtError, mbOKOnly,
               0);
    return false;
  }
  // The order matters: with a fixed column, ClearFixed also blanks column 0, where EnumerateRows
  // then writes the numbers.
  ClearFixed();
  EnumerateRows();
  return true;
}

std::string TClipboardGrid::ReadPasteBuffer(bool& cut_short) {
  std::string buffer = Clipboard()->AsText();
  // The text ends at the first NUL, as a C string would.
  const size_t nul = buffer.find('\0');
  if (nul != std::string::npos) buffer.resize(nul);
  cut_short = buffer.size() > static_cast<size_t>(kPasteBufferSize);
  if (cut_short) buffer.resize(kPasteBufferSize);
  return buffer;
}

void TClipboardGrid::ExtractGridSizes(const char* buffer, int count, int& buffer_cols,
                                      int& buffer_rows) {
  buffer_cols = 0;
  buffer_rows = 0;
  bool first_line = true;
  bool prev_is_delimiter = false;
  for (int i = 0; i < count; ++i) {
    const char c = buffer[i];
    if (IsDelimiter(c)) {
      // A column is counted where a delimiter follows cell text, so the CR LF pair closes one
      // column, not two: "a", tab, "b", CR LF gives 2 columns and 1 row.
      if (first_line && !prev_is_delimiter) ++buffer_cols;
      prev_is_delimiter = true;
    } else {
      prev_is_delimiter = false;
    }
    // Cleared after the count above, so that the CR still closes the last column.
    if (c == '\r') first_line = false;
    if (c == '\n') {
      first_line = false;
      ++buffer_rows;
    }
  }
}

std::string TClipboardGrid::ExtractString(const char* buffer, int count, int& index) {
  int i = index;
  while (i < count && !IsDelimiter(buffer[i])) ++i;
  // With no delimiter ahead the result is empty and `index` stays put.
  if (i >= count) return {};
  std::string result;
  for (int k = index; k < i; ++k) {
    if (BadSymbols.find(buffer[k]) == std::string_view::npos) result += buffer[k];
  }
  if (buffer[i] == '\t') {
    // Steps over one tab only, so two tabs in a row yield an empty cell.
    index = i + 1;
  } else {
    int k = i;
    while (k < count && IsDelimiter(buffer[k])) ++k;
    // At the end of the buffer the index rests on the last delimiter, so further calls return
    // empty strings and never read past `count`.
    index = k < count ? k : count - 1;
  }
  return result;
}

void TClipboardGrid::ClearFixed() {
  for (int r = 0; r < FixedRows(); ++r) {
    for (int c = 0; c < GetColCount(); ++c) SetCells(c, r, "");
  }
  // Starts below the fixed rows, whose cells in these columns are already blank.
  for (int c = 0; c < FixedCols(); ++c) {
    for (int r = FixedRows(); r < GetRowCount(); ++r) SetCells(c, r, "");
  }
}

void TClipboardGrid::EnumerateRows() {
  // Without a fixed column, column 0 holds data and must not be overwritten.
  if (FixedCols() == 0) return;
  for (int r = FixedRows(); r < GetRowCount(); ++r) SetCells(0, r, std::to_string(r));
}

}  // namespace acctsort::grids
