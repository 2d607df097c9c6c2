/*
 * Stores a table by column, each column in the one typed vector its kind selects, and exchanges
 * values with the grid as text. Calls with grid coordinates go through DataCell, which takes off
 * the fixed cells and reports a cell outside the data quietly; calls with data coordinates go
 * through At, which throws. A text is checked by Accepts before Store parses it, since Store
 * reports no failure. Row edits must keep the vector in use at rows_ elements in each column, and
 * marks either empty or equally long.
 */
#include "memory_data_source.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace acctsort::grids {
namespace {

// The whole text must be a number that fits 64 bits: "12a" fails because parsing stops before the
// end. The value may still have been written then, so use it only when the result is true.
bool ParseInteger(const std::string& text, int64_t& value) {
  const char* first = text.data();
  const char* last = first + text.size();
  // std::from_chars takes no leading plus, so one is skipped here. The test for a minus after it
  // keeps "+-5" from being read as -5, and a lone "+" leaves an empty range, which fails below.
  if (first != last && *first == '+' && ++first != last && *first == '-') return false;
  const auto [end, error] = std::from_chars(first, last, value);
  return error == std::errc() && end == last;
}

// Locale-independent: the point is the decimal separator whatever the user's locale.
bool ParseReal(const std::string& text, double& value) {
  const char* first = text.data();
  const char* last = first + text.size();
  if (first != last && *first == '+' && ++first != last && *first == '-') return false;
  const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
  // std::from_chars also reads "inf" and "nan"; isfinite refuses them as cell values.
  return error == std::errc() && end == last && std::isfinite(value);
}

bool ParseBoolean(const std::string& text, uint8_t& value) {
  if (text == "true" || text == "false") {
    value = text == "true";
    return true;
  }
  return false;
}

template <typename T>
std::string NumberText(T value) {
  // 32 characters hold the longest 64-bit integer (20) and the longest shortest-form double (24),
  // so the conversion cannot run out of room.
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

bool FitsKind(const TColumnSpec& info, const std::string& text) {
  switch (info.kind) {
    case TColumnKind::Text:
      // A max_length of 0 or less means no limit. The length is counted in bytes, so a letter
      // outside ASCII takes more than one in UTF-8.
      return info.max_length <= 0 || static_cast<int>(text.size()) <= info.max_length;
    case TColumnKind::Integer: {
      int64_t v;
      // Only the verdict matters here; Store parses the text again when it is kept. An empty text
      // fails for numbers and booleans and passes for Text.
      return ParseInteger(text, v);
    }
    case TColumnKind::Real: {
      double v;
      return ParseReal(text, v);
    }
    case TColumnKind::Boolean: {
      uint8_t v;
      return ParseBoolean(text, v);
    }
  }
  return false;
}

}  // namespace

TMemoryDataSource::TMemoryDataSource(std::vector<TColumnSpec> columns, int rows) {
  // Columns are made before the rows, so SetDataRows fills each of them with its default.
  for (auto& info : columns) columns_.push_back(MakeColumn(std::move(info)));
  SetDataRows(rows);
}

TMemoryDataSource::ColumnData TMemoryDataSource::MakeColumn(TColumnSpec info) const {
  // An empty default is allowed for each kind, although FitsKind would refuse it for a number;
  // Store turns it into 0 or false.
  if (!info.default_text.empty() && !FitsKind(info, info.default_text)) {
    throw EMemoryDataSource("Invalid default value...");
  }
  // The vectors start empty, so whoever adds the column to a source that has rows must bring it to
  // rows_ elements.
  return ColumnData{std::move(info), {}, {}, {}, {}, {}};
}

bool TMemoryDataSource::Accepts(int data_col, const std::string& text) const {
  return data_col >= 0 && data_col < DataCols() && FitsKind(columns_[data_col].info, text);
}

// Both outputs are written even when the result is false, and may then be negative or too large;
// use them only after true.
bool TMemoryDataSource::DataCell(int col, int row, int& data_col, int& data_row) const {
  data_col = col - kFixedCols;
  data_row = row - kFixedRows;
  return data_col >= 0 && data_col < DataCols() && data_row >= 0 && data_row < rows_;
}

const TMemoryDataSource::ColumnData& TMemoryDataSource::At(int data_col, int data_row) const {
  if (data_col < 0 || data_col >= DataCols()) throw EMemoryDataSource("Invalid column number...");
  if (data_row < 0 || data_row >= rows_) throw EMemoryDataSource("Invalid row number...");
  return columns_[data_col];
}

std::string TMemoryDataSource::Text(int data_col, int data_row) const {
  const ColumnData& column = At(data_col, data_row);
  switch (column.info.kind) {
    case TColumnKind::Text:
      return column.texts[data_row];
    case TColumnKind::Integer:
      return NumberText(column.integers[data_row]);
    case TColumnKind::Real:
      return NumberText(column.reals[data_row]);
    case TColumnKind::Boolean:
      return column.booleans[data_row] ? "true" : "false";
  }
  return {};
}

void TMemoryDataSource::SetText(int data_col, int data_row, const std::string& text) {
  // Called for its range check alone, so a wrong position is reported before a wrong value and
  // columns_ is not indexed out of range.
  At(data_col, data_row);
  if (!Accepts(data_col, text)) throw EMemoryDataSource("Invalid value...");
  Store(columns_[data_col], data_row, text);
}

int64_t TMemoryDataSource::IntegerValue(int data_col, int data_row) const {
  const ColumnData& column = At(data_col, data_row);
  if (column.info.kind != TColumnKind::Integer) throw EMemoryDataSource("Not an integer column...");
  return column.integers[data_row];
}

double TMemoryDataSource::RealValue(int data_col, int data_row) const {
  const ColumnData& column = At(data_col, data_row);
  // An integer column can be read as a real one too; beyond 2^53 the conversion may round.
  if (column.info.kind == TColumnKind::Integer)
    return static_cast<double>(column.integers[data_row]);
  if (column.info.kind != TColumnKind::Real) throw EMemoryDataSource("Not a number column...");
  return column.reals[data_row];
}

// Expects a text that FitsKind accepted, or an empty one, because the results of the parsers are
// not looked at.
void TMemoryDataSource::Store(ColumnData& column, int data_row, const std::string& text) {
  switch (column.info.kind) {
    case TColumnKind::Text:
      column.texts[data_row] = text;
      break;
    case TColumnKind::Integer:
      // An empty text gets here through StoreDefault only, since SetText refuses it for this kind.
      if (text.empty()) {
        column.integers[data_row] = 0;
      } else {
        ParseInteger(text, column.integers[data_row]);
      }
      break;
    case TColumnKind::Real:
      if (text.empty()) {
        column.reals[data_row] = 0;
      } else {
        ParseReal(text, column.reals[data_row]);
      }
      break;
    case TColumnKind::Boolean:
      if (text.empty()) {
        column.booleans[data_row] = 0;
      } else {
        ParseBoolean(text, column.booleans[data_row]);
      }
      break;
  }
}

void TMemoryDataSource::StoreDefault(ColumnData& column, int data_row) {
  Store(column, data_row, column.info.default_text);
}

void TMemoryDataSource::SetCellColor(int data_col, int data_row, TColor color) {
  At(data_col, data_row);
  ColumnData& column = columns_[data_col];
  // Marks are allocated at the first use in a column, one per row, so columns without colours or
  // disabled cells carry none.
  if (column.marks.empty()) column.marks.resize(rows_);
  column.marks[data_row].color = color;
}

void TMemoryDataSource::SetCellDisabled(int data_col, int data_row, bool disabled) {
  At(data_col, data_row);
  ColumnData& column = columns_[data_col];
  if (column.marks.empty()) column.marks.resize(rows_);
  column.marks[data_row].disabled = disabled;
}

void TMemoryDataSource::SetDataRows(int rows) {
  // A negative count is taken as 0. Growth appends default rows and shrinking drops rows from the
  // end.
  rows = std::max(rows, 0);
  if (rows > rows_) {
    InsertDataRows(rows_, rows - rows_);
  } else if (rows < rows_) {
    EraseDataRows(rows, rows_ - rows);
  }
}

void TMemoryDataSource::InsertDataRows(int at, int count) {
  at = std::clamp(at, 0, rows_);
  if (count <= 0) return;
  for (ColumnData& column : columns_) {
    // The default is parsed once, into the first new row, and copied to the others.
    auto insert = [&](auto& values) {
      values.insert(values.begin() + at, count, {});
      // StoreDefault writes into the same vector that values refers to, so the room must be made
      // first. With at 2 and count 3, row 2 gets the parsed default and rows 3 and 4 copy it.
      StoreDefault(column, at);
      std::fill(values.begin() + at + 1, values.begin() + at + count, values[at]);
    };
    switch (column.info.kind) {
      case TColumnKind::Text:
        insert(column.texts);
        break;
      case TColumnKind::Integer:
        insert(column.integers);
        break;
      case TColumnKind::Real:
        insert(column.reals);
        break;
      case TColumnKind::Boolean:
        insert(column.booleans);
        break;
    }
    // Existing marks shift along with their rows, and the new rows start with a default Mark.
    if (!column.marks.empty()) column.marks.insert(column.marks.begin() + at, count, Mark{});
  }
  rows_ += count;
}

void TMemoryDataSource::EraseDataRows(int at, int count) {
  at = std::clamp(at, 0, rows_);
  // The count is cut to the rows that follow at: erasing 5 from row 8 of 10 erases 2.
  count = std::clamp(count, 0, rows_ - at);
  if (count == 0) return;
  auto erase = [&](auto& values) {
    // A column fills only the vector of its kind, and perhaps marks; the empty ones have nothing
    // at these positions to erase.
    if (!values.empty()) values.erase(values.begin() + at, values.begin() + at + count);
  };
  for (ColumnData& column : columns_) {
    erase(column.texts);
    erase(column.integers);
    erase(column.reals);
    erase(column.booleans);
    erase(column.marks);
  }
  rows_ -= count;
}

std::string TMemoryDataSource::ValueToString(int col, int row) {
  // Titles stand in grid row 0 only. Over the fixed columns data_col is negative, so the corner
  // stays empty.
  if (row < kFixedRows) {
    const int data_col = col - kFixedCols;
    return data_col >= 0 && data_col < DataCols() && row == 0 ? columns_[data_col].info.title
                                                              : std::string();
  }
  if (col < kFixedCols) {
    // Row numbers start at 1 on the first data row and stop at rows_; a grid row beyond the data
    // gets an empty header.
    return col == 0 && row - kFixedRows < rows_ ? NumberText(row - kFixedRows + 1) : std::string();
  }
  int data_col, data_row;
  return DataCell(col, row, data_col, data_row) ? Text(data_col, data_row) : std::string();
}

void TMemoryDataSource::StringToValue(int col, int row, const std::string& text) {
  int data_col, data_row;
  // A text for a cell outside the data is ignored, while one the column cannot hold throws from
  // SetText.
  if (DataCell(col, row, data_col, data_row)) SetText(data_col, data_row, text);
}

// A disabled cell keeps its value: an edit or a clear there shows the value again.
void TMemoryDataSource::SetValueByDefault(int col, int row) {
  int data_col, data_row;
  if (DataCell(col, row, data_col, data_row) && !IsCellDisabled(col, row)) {
    StoreDefault(columns_[data_col], data_row);
  }
}

bool TMemoryDataSource::GetCellColor(int col, int row, TColor& color) {
  int data_col, data_row;
  if (!DataCell(col, row, data_col, data_row)) return false;
  const auto& marks = columns_[data_col].marks;
  // The caller's colour is left untouched when the cell has none of its own.
  if (marks.empty() || marks[data_row].color == kNoColor) return false;
  color = marks[data_row].color;
  return true;
}

TCharSet TMemoryDataSource::GetCellEnabledCharSet(int col, int row) {
  int data_col, data_row;
  if (!DataCell(col, row, data_col, data_row)) return TCharSet::All();
  static constexpr TCharSet kDigits = TCharSet::Range('0', '9');
  switch (columns_[data_col].info.kind) {
    case TColumnKind::Text:
      return TCharSet::All();
    case TColumnKind::Integer:
      // The set filters single characters, not their order: "1-2" can be typed, and IsDataValid is
      // what refuses it.
      return kDigits | TCharSet("+-");
    case TColumnKind::Real:
      return kDigits | TCharSet("+-.eE");
    case TColumnKind::Boolean:
      // The distinct letters of "true" and "false".
      return TCharSet("truefals");
  }
  return TCharSet::All();
}

bool TMemoryDataSource::IsCellDisabled(int col, int row) {
  int data_col, data_row;
  if (!DataCell(col, row, data_col, data_row)) return false;
  const ColumnData& column = columns_[data_col];
  // A disabled column disables all its cells, whatever their marks say.
  return column.info.disabled || (!column.marks.empty() && column.marks[data_row].disabled);
}

bool TMemoryDataSource::IsDataValid(int col, int row, const std::string& text) {
  int data_col, data_row;
  if (!DataCell(col, row, data_col, data_row)) return true;
  // A disabled cell accepts just the text it already shows, so finishing an edit that changed
  // nothing is not an error.
  if (IsCellDisabled(col, row)) return text == Text(data_col, data_row);
  return Accepts(data_col, text);
}

bool TMemoryDataSource::MayIDoInsertRows(int, int) {
  return !row_num_fixed_;
}

bool TMemoryDataSource::MayIDoDeleteRows(int, int) {
  return !row_num_fixed_;
}

bool TMemoryDataSource::MayIDoInsertColumns(int, int) {
  return !col_num_fixed_;
}

// A disabled column stays: it holds data the user may not change.
bool TMemoryDataSource::MayIDoDeleteColumns(int start_col, int cols_count) {
  if (col_num_fixed_) return false;
  for (int c = start_col; c < start_col + cols_count; ++c) {
    const int data_col = c - kFixedCols;
    // Columns outside the data are passed over, and one disabled column refuses the whole range.
    if (data_col >= 0 && data_col < DataCols() && columns_[data_col].info.disabled) return false;
  }
  return true;
}

void TMemoryDataSource::RowsDeleted(int start_row, int rows_count) {
  EraseDataRows(start_row - kFixedRows, rows_count);
}

void TMemoryDataSource::RowsInserted(int start_row, int rows_count) {
  InsertDataRows(start_row - kFixedRows, rows_count);
}

void TMemoryDataSource::RowAdded() {
  InsertDataRows(rows_, 1);
}

void TMemoryDataSource::ColumnsDeleted(int start_col, int cols_count) {
  const int at = std::clamp(start_col - kFixedCols, 0, DataCols());
  // Clamped after at, against the columns that follow it: with 4 data columns, at 3 and a count of
  // 5, one column is erased.
  const int count = std::clamp(cols_count, 0, DataCols() - at);
  columns_.erase(columns_.begin() + at, columns_.begin() + at + count);
}

void TMemoryDataSource::ColumnsInserted(int start_col, int cols_count) {
  const int at = std::clamp(start_col - kFixedCols, 0, DataCols());
  for (int i = 0; i < cols_count; ++i) {
    TColumnSpec info;
    // The counter rises with each column made here and deleting columns does not lower it, so a
    // later column does not take over a deleted one's number.
    info.title = "Column " + NumberText(++columns_made_);
    ColumnData column = MakeColumn(std::move(info));
    // Only texts is brought to the row count, so a default-built TColumnSpec has to be of kind
    // Text.
    column.texts.resize(rows_);
    columns_.insert(columns_.begin() + at + i, std::move(column));
  }
}

void TMemoryDataSource::ColumnAdded() {
  ColumnsInserted(kFixedCols + DataCols(), 1);
}

void TMemoryDataSource::AllDataDeleted() {
  // The first data column stays with its title, kind and default. With a fixed column count all of
  // them stay.
  if (!col_num_fixed_ && DataCols() > 1) columns_.erase(columns_.begin() + 1, columns_.end());
  // Taken before the erase, which sets rows_ to 0.
  const int rows = row_num_fixed_ ? rows_ : 1;
  // All rows go before new ones come, so the remaining rows hold defaults and not old values. The
  // erase also empties marks, and InsertDataRows leaves an empty marks alone, so colours and
  // disabled cells are gone as well.
  EraseDataRows(0, rows_);
  InsertDataRows(0, rows);
}

int TMemoryDataSource::GetColWidth(int col) {
  const int data_col = col - kFixedCols;
  // A header column has no stored width, so kKeep leaves the grid's own.
  return data_col >= 0 && data_col < DataCols() ? columns_[data_col].info.width : kKeep;
}

void TMemoryDataSource::SaveColWidth(int col, int width) {
  const int data_col = col - kFixedCols;
  if (data_col >= 0 && data_col < DataCols()) columns_[data_col].info.width = width;
}

}  // namespace acctsort::grids
