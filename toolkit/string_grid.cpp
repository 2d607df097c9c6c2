// Cells, counts, properties and export of the string grid.
#include "string_grid.h"

#include <QLineEdit>
#include <QScrollBar>
#include <algorithm>
#include <array>

#include "csv_export.h"
#include "grid_drag.h"
#include "set_text.h"

namespace acctsort::toolkit {
namespace {

// Both directions use this table: an option without a row here would be left out of the written
// text and rejected when read. The row order is also the order of the names in the text.
constexpr SetMemberName<TGridOption> kOptionNames[] = {
    {"goFixedVertLine", goFixedVertLine},
    {"goFixedHorzLine", goFixedHorzLine},
    {"goVertLine", goVertLine},
    {"goHorzLine", goHorzLine},
    {"goRangeSelect", goRangeSelect},
    {"goDrawFocusSelected", goDrawFocusSelected},
    {"goRowSizing", goRowSizing},
    {"goColSizing", goColSizing},
    {"goEditing", goEditing},
    {"goTabs", goTabs},
    {"goAlwaysShowEditor", goAlwaysShowEditor},
    {"goThumbTracking", goThumbTracking},
    {"goAutoAddRows", goAutoAddRows},
    {"goSmoothScroll", goSmoothScroll},
    {"goRowHighlight", goRowHighlight},
};

// Indexed by the value of TAutoAdvance, so the order must stay that of the enum: aaNone 0, aaDown
// 1, aaRight 2, aaLeft 3.
constexpr std::array<const char*, 4> kAdvanceNames{"aaNone", "aaDown", "aaRight", "aaLeft"};

}  // namespace

TGridOptions StringToGridOptions(const std::string& text) {
  return SetFromText<TGridOption>(text, kOptionNames, [](const std::string& name) {
    return "Unknown grid option \"" + name + "\"";
  });
}

std::string GridOptionsToString(TGridOptions options) {
  return SetToText<TGridOption>(options, kOptionNames);
}

// ---- TGridRowStrings

int TGridRowStrings::Count() const {
  return grid_->table_.ColCount();
}

std::string TGridRowStrings::Strings(int index) const {
  return grid_->Cells(index, row_);
}

void TGridRowStrings::SetStrings(int index, std::string_view text) {
  grid_->SetCells(index, row_, text);
}

std::string TGridRowStrings::Text() const {
  const CellTable& table = grid_->table_;
  // Row is asked only for an index inside the table; a row object that outlived a shrinking of the
  // grid reads as empty text.
  if (row_ < 0 || row_ >= table.RowCount()) return {};
  std::string text;
  const CellRow& cells = table.Row(row_);
  for (int c = 0; c < table.ColCount(); ++c) {
    text += cells.Cell(static_cast<uint32_t>(c));
    text += "\r\n";
  }
  return text;
}

void TGridRowStrings::SetText(std::string_view text) {
  CellTable& table = grid_->table_;
  if (row_ < 0 || row_ >= table.RowCount()) return;
  std::vector<std::string_view> lines;
  size_t pos = 0;
  // Stops at the column count, so surplus lines are dropped. With three columns, "a\r\n\r\nb"
  // gives "a", "" and "b".
  while (pos < text.size() && lines.size() < static_cast<size_t>(table.ColCount())) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    lines.push_back(text.substr(pos, end - pos));
    pos = end;
    // The two tests in this order take CR LF as one break, and a lone CR or LF as one too. LF CR
    // counts as two breaks, with an empty line between.
    if (pos < text.size() && text[pos] == '\r') ++pos;
    if (pos < text.size() && text[pos] == '\n') ++pos;
  }
  table.SetRow(row_, std::span<const std::string_view>(lines));
  grid_->Invalidate();
}

void TGridRowStrings::Assign(const TGridRowStrings& other) {
  // Text() builds a separate string that lives until SetText returns, so assigning a row to itself
  // works. Cells beyond this grid's columns are cut off; a shorter source empties the rest.
  SetText(other.Text());
}

// ---- Designing state at creation

namespace {
// A count rather than a flag, so that when scopes nest, the end of the inner one leaves the outer
// one in force.
int designing_scopes = 0;
}  // namespace

TDesigningScope::TDesigningScope() {
  ++designing_scopes;
}
TDesigningScope::~TDesigningScope() {
  --designing_scopes;
}
bool TDesigningScope::Active() {
  return designing_scopes > 0;
}

// ---- TStringGrid: construction

TStringGrid::TStringGrid(QWidget* parent) : QAbstractScrollArea(parent), canvas_(this) {
  options_ = {goFixedVertLine, goFixedHorzLine, goVertLine,
              goHorzLine,      goRangeSelect,   goSmoothScroll};
  // Done in the base constructor, so the state is already set when a descendant's constructor body
  // runs.
  if (TDesigningScope::Active()) component_state_.Include(csDesigning);
  setFocusPolicy(Qt::StrongFocus);
  // Without tracking, Qt reports mouse moves only while a button is down.
  viewport()->setMouseTracking(true);
  viewport()->setAutoFillBackground(false);
  // The counts are set on the table directly: ChangeCounts is virtual, and a call from this
  // constructor would not reach a descendant's override. The column widths must therefore be
  // filled here too, one per column.
  table_.SetColCount(5);
  table_.SetRowCount(5);
  col_widths_.assign(5, default_col_width_);
  UpdateScrollBars();
}

TStringGrid::~TStringGrid() {
  component_state_.Include(csDestroying);
  // The editor filters its events through this grid; it must not outlive the grid's part.
  if (editor_ != nullptr) {
    // The filter goes first, so that events sent while the editor is deleted no longer reach this
    // half-destroyed grid.
    editor_->removeEventFilter(this);
    delete editor_;
    editor_ = nullptr;
  }
}

// ---- Cells

std::string TStringGrid::Cells(int col, int row) const {
  return std::string(CellView(col, row));
}

// The view does not own its characters; use Cells for a copy that must survive later changes to
// the table.
std::string_view TStringGrid::CellView(int col, int row) const {
  if (col < 0 || row < 0 || col >= table_.ColCount() || row >= table_.RowCount()) return {};
  return table_.Row(row).Cell(static_cast<uint32_t>(col));
}

void TStringGrid::SetCells(int col, int row, std::string_view text) {
  if (col < 0 || row < 0 || col >= table_.ColCount() || row >= table_.RowCount()) return;
  table_.SetCell(col, row, text);
  Invalidate();
}

// ---- Counts

void TStringGrid::SetColCount(int count) {
  ChangeCounts(count, RowCount());
}

void TStringGrid::SetRowCount(int count) {
  ChangeCounts(ColCount(), count);
}

void TStringGrid::Clear() {
  // The editor is closed while its cell still exists.
  if (EditorMode()) HideEditor();
  ChangeCounts(0, 0);
}

void TStringGrid::AssignTable(CellTable table) {
  if (EditorMode()) HideEditor();
  // The rows held now go first, so the counts change over empty rows only.
  table_.TakeRows();
  // The counts must be read here, before the move below empties `table`.
  ChangeCounts(table.ColCount(), table.RowCount());
  table_ = std::move(table);
  // Needed even after ChangeCounts, which returns without repainting when the counts are equal.
  Invalidate();
}

void TStringGrid::ChangeCounts(int col_count, int row_count) {
  col_count = std::max(0, col_count);
  row_count = std::max(0, row_count);
  // Compared after the negatives became zero, so asking an empty grid for -3 rows changes nothing.
  if (col_count == ColCount() && row_count == RowCount()) return;
  table_.SetColCount(col_count);
  col_widths_.resize(static_cast<size_t>(col_count), default_col_width_);
  // The fixed count shrinks with the columns but does not grow back: after Clear, setting five
  // columns leaves none fixed until SetFixedCols is called.
  fixed_cols_ = std::min(fixed_cols_, col_count);
  table_.SetRowCount(row_count);
  // Drops the heights of rows that are gone, so rows added later start at the default. With
  // heights stored for rows 3, 7 and 9, a count of 7 keeps only row 3.
  row_heights_.erase(row_heights_.lower_bound(row_count), row_heights_.end());
  fixed_rows_ = std::min(fixed_rows_, row_count);
  // The clamps come after both counts and both fixed counts are final, and the scroll bars after
  // the clamps.
  ClampCurrent();
  ClampScroll();
  UpdateScrollBars();
  Invalidate();
}

void TStringGrid::SetFixedCols(int count) {
  fixed_cols_ = std::clamp(count, 0, ColCount());
  ClampCurrent();
  ClampScroll();
  UpdateScrollBars();
  Invalidate();
}

void TStringGrid::SetFixedRows(int count) {
  fixed_rows_ = std::clamp(count, 0, RowCount());
  ClampCurrent();
  ClampScroll();
  UpdateScrollBars();
  Invalidate();
}

// ---- Properties

void TStringGrid::SetOptions(TGridOptions options) {
  options_ = options;
  UpdateScrollBars();
  // EditorMode is tested against the options just stored: losing goEditing closes an open editor,
  // while goAlwaysShowEditor opens one at once only if the grid has the focus.
  if (!options_.Contains(goEditing) && EditorMode()) HideEditor();
  if (options_.Contains(goEditing) && options_.Contains(goAlwaysShowEditor) && hasFocus()) {
    ShowEditor(false);
  }
  Invalidate();
}

QString TStringGrid::OptionsText() const {
  return QString::fromStdString(GridOptionsToString(options_));
}

// The text setters serve the form loader: an exception must not unwind through Qt, so a bad
// stored value is reported and the property keeps its value.
void TStringGrid::SetOptionsText(const QString& text) {
  try {
    SetOptions(StringToGridOptions(text.toStdString()));
  } catch (const EConvertError& error) {
    qWarning("%s: %s", qPrintable(objectName()), error.what());
  }
}

QString TStringGrid::TabAdvanceText() const {
  return kAdvanceNames[tab_advance_];
}

void TStringGrid::SetTabAdvanceText(const QString& text) {
  // Copied into a string because Trimmed gets a temporary that is gone after this statement. Being
  // a std::string, it also makes the search below compare characters, not pointers.
  const std::string name(Trimmed(text.toStdString()));
  auto it = std::find(kAdvanceNames.begin(), kAdvanceNames.end(), name);
  if (it == kAdvanceNames.end()) {
    qWarning("%s: unknown advance \"%s\"", qPrintable(objectName()), name.c_str());
    return;
  }
  // The position in the array is the enum value: "aaRight" is found at 2, which is aaRight.
  tab_advance_ = static_cast<TAutoAdvance>(it - kAdvanceNames.begin());
}

void TStringGrid::SetDesigning(bool on) {
  if (on) {
    component_state_.Include(csDesigning);
  } else {
    component_state_.Exclude(csDesigning);
  }
}

void TStringGrid::SetColor(TColor color) {
  color_ = color;
  Invalidate();
}

void TStringGrid::SetFixedColor(TColor color) {
  fixed_color_ = color;
  Invalidate();
}

void TStringGrid::Refresh() {
  viewport()->repaint();
}

void TStringGrid::Invalidate() {
  // Qt merges pending updates into one paint, so many SetCells calls in a row do not each repaint.
  viewport()->update();
}

// ---- Export

void TStringGrid::SaveToCSVFile(const std::string& file_name, char delimiter, bool write_titles,
                                bool visible_columns_only) {
  const int first_row = write_titles ? 0 : FixedRows();
  std::vector<int> cols;
  for (int c = 0; c < ColCount(); ++c) {
    if (!visible_columns_only || ColWidths(c) > 0) cols.push_back(c);
  }
  // Nothing is left out, so the table is written as it stands, without building a copy. This also
  // covers write_titles off in a grid with no fixed rows.
  if (first_row == 0 && static_cast<int>(cols.size()) == ColCount()) {
    SaveTableToCsvFile(table_, file_name, delimiter);
    return;
  }
  CellTable part;
  part.SetColCount(static_cast<int32_t>(cols.size()));
  part.SetRowCount(std::max(0, RowCount() - first_row));
  std::vector<std::string_view> cells(cols.size());
  for (int r = first_row; r < RowCount(); ++r) {
    for (size_t i = 0; i < cols.size(); ++i) cells[i] = CellView(cols[i], r);
    // Rows and columns close up in the partial table: with one fixed row left out, grid row 1
    // becomes row 0, and `cols` maps each output column back to its grid column.
    part.SetRow(r - first_row, std::span<const std::string_view>(cells));
  }
  SaveTableToCsvFile(part, file_name, delimiter);
}

}  // namespace acctsort::toolkit
