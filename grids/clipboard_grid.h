// TClipboardGrid: the string grid with virtual count accessors, tab-separated copy and paste
// through the clipboard, and the clearing and numbering of the fixed cells.
#pragma once

#include <string>
#include <string_view>

#include "toolkit.h"

namespace acctsort::grids {

using namespace acctsort::toolkit;

class TClipboardGrid : public TStringGrid {
  Q_OBJECT
  Q_PROPERTY(int ColCount READ GetColCount WRITE SetColCount)
  Q_PROPERTY(int RowCount READ GetRowCount WRITE SetRowCount)

 public:
  // TAB, LF, CR, space, comma, semicolon: what separates pasted cells.
  static constexpr std::string_view DelimiterChars{"\t\n\r ,;", 6};
  static bool IsDelimiter(char c) { return DelimiterChars.find(c) != std::string_view::npos; }
  // Left out of a pasted cell text.
  static constexpr std::string_view BadSymbols{"\n\r", 2};
  // How much of the clipboard text a paste reads.
  static constexpr int kPasteBufferSize = 10240;

  explicit TClipboardGrid(QWidget* parent = nullptr) : TStringGrid(parent) {}

  // The counts as the family's code and the owner read and set them. A descendant with
  // per-row or per-column data resizes it in ChangeCounts, the one step every count change
  // runs through (these setters', Clear's and the row append's alike).
  void SetColCount(int value) override;
  virtual int GetColCount() const;
  void SetRowCount(int value) override;
  virtual int GetRowCount() const;
  int ColCount() const { return GetColCount(); }
  int RowCount() const { return GetRowCount(); }

  // Asked before a pasted value is stored; false stores the empty text instead.
  virtual bool CheckingTextValidity(std::string st, int acol, int arow);
  // The selected block as tab-separated lines; false (and a warning) for a single cell.
  virtual bool CopyToClipboard();
  // Replaces the grid from the cursor row down with the clipboard's table.
  virtual bool PasteFromClipboard();

  // Columns: delimiter runs that begin on the first line; rows: LF characters.
  void ExtractGridSizes(const char* buffer, int count, int& buffer_cols, int& buffer_rows);
  // The cell text starting at `index`; advances `index` to the next cell.
  std::string ExtractString(const char* buffer, int count, int& index);
  void ClearFixed();
  // Writes the row numbers into column 0 when there is a fixed column.
  void EnumerateRows();

 protected:
  // The clipboard text as a paste reads it: up to its first NUL, at most kPasteBufferSize
  // characters; `cut_short` tells whether the size limit cut it.
  static std::string ReadPasteBuffer(bool& cut_short);
};

}  // namespace acctsort::grids
