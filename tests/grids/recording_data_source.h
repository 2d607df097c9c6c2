// A data source for tests that answers from tables and records every call it gets, as
// "Name(args)", so a test can compare the whole sequence of a grid operation.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "grid_data_source.h"

namespace acctsort::testing {

using grids::IGridDataSource;
using grids::TCharSet;
using toolkit::TColor;
using toolkit::TGridRect;

// Each override records its call first and then looks up its answer or stores its value. A call
// that is made to throw therefore shows in the log but leaves the tables as they were. The tables
// are public, so a test fills them before the operation and can change them between calls.
class RecordingDataSource : public IGridDataSource {
 public:
  using Cell = std::pair<int, int>;  // column, row

  // The flag lives outside the source and must outlive it, since it is written here.
  ~RecordingDataSource() override {
    if (destroyed != nullptr) *destroyed = true;
  }

  // ---- The tables the answers come from.
  // ValueToString: the cell's value, else "c,r".
  std::map<Cell, std::string> values;
  // SetValueByDefault stores this (else "d") as the cell's value.
  std::map<Cell, std::string> defaults;
  // IsDataValid answers false for these texts.
  std::set<std::string> invalid_texts;
  // A cell missing here has no colour of its own: GetCellColor answers false and leaves the
  // caller's colour untouched.
  std::map<Cell, TColor> colors;
  std::set<Cell> disabled;
  // Permission answers by operation name; true when not listed.
  std::map<std::string, bool> answers;
  // Operations (by name) that throw std::runtime_error("NAME failed").
  std::set<std::string> throwing;
  // Appended to every structural notification, e.g. the grid's counts at that moment.
  std::function<std::string()> context;
  // Run after each call is recorded (e.g. to release the source in the middle of an operation).
  std::function<void(const std::string& call)> on_call;
  // Set to true by the destructor.
  bool* destroyed = nullptr;

  std::vector<std::string> calls;
  // Forgets the recorded calls but keeps the tables, so a test can set up first and compare just
  // what follows.
  void Clear() { calls.clear(); }

  // A stored empty text is returned as empty; the fallback is for cells with no entry. Cell (2,3)
  // without one reads "2,3".
  std::string ValueToString(int col, int row) override {
    Record("ValueToString", col, row);
    const auto it = values.find({col, row});
    return it != values.end() ? it->second : std::to_string(col) + "," + std::to_string(row);
  }
  // The text goes into the log as it is, without quotes or escapes. The new value is stored after
  // recording and is what ValueToString returns from then on.
  void StringToValue(int col, int row, const std::string& text) override {
    Record("StringToValue(" + std::to_string(col) + "," + std::to_string(row) + "," + text + ")");
    values[{col, row}] = text;
  }
  // The default becomes an ordinary entry in values, so the cell reads "d" afterwards and no
  // longer "c,r".
  void SetValueByDefault(int col, int row) override {
    Record("SetValueByDefault", col, row);
    const auto it = defaults.find({col, row});
    values[{col, row}] = it != defaults.end() ? it->second : "d";
  }
  bool GetCellColor(int col, int row, TColor& color) override {
    Record("GetCellColor", col, row);
    const auto it = colors.find({col, row});
    if (it == colors.end()) return false;
    color = it->second;
    return true;
  }
  std::string GetCellEditMask(int col, int row) override {
    Record("GetCellEditMask", col, row);
    return {};
  }
  TCharSet GetCellEnabledCharSet(int col, int row) override {
    Record("GetCellEnabledCharSet", col, row);
    return TCharSet::All();
  }
  bool IsCellDisabled(int col, int row) override {
    Record("IsCellDisabled", col, row);
    return disabled.count({col, row}) != 0;
  }
  // Validity depends on the text alone; the cell is just recorded, so one entry refuses that text
  // in the whole grid.
  bool IsDataValid(int col, int row, const std::string& text) override {
    Record("IsDataValid(" + std::to_string(col) + "," + std::to_string(row) + "," + text + ")");
    return invalid_texts.count(text) == 0;
  }

  bool MayIDoInsertRows(int start, int count) override {
    return Answer("MayIDoInsertRows", start, count);
  }
  bool MayIDoDeleteRows(int start, int count) override {
    return Answer("MayIDoDeleteRows", start, count);
  }
  bool MayIDoAddRow() override { return Answer("MayIDoAddRow"); }
  bool MayIDoInsertColumns(int start, int count) override {
    return Answer("MayIDoInsertColumns", start, count);
  }
  bool MayIDoDeleteColumns(int start, int count) override {
    return Answer("MayIDoDeleteColumns", start, count);
  }
  bool MayIDoAddColumn() override { return Answer("MayIDoAddColumn"); }
  bool MayIDoDeleteAllData() override { return Answer("MayIDoDeleteAllData"); }
  bool MayIDoClearSelectedArea() override { return Answer("MayIDoClearSelectedArea"); }
  bool MayIDoClearAllCells() override { return Answer("MayIDoClearAllCells"); }

  void RowsDeleted(int start, int count) override { Told("RowsDeleted", start, count); }
  void RowsInserted(int start, int count) override { Told("RowsInserted", start, count); }
  void RowAdded() override { Told("RowAdded"); }
  void ColumnsDeleted(int start, int count) override { Told("ColumnsDeleted", start, count); }
  void ColumnsInserted(int start, int count) override { Told("ColumnsInserted", start, count); }
  void ColumnAdded() override { Told("ColumnAdded"); }
  void AllDataDeleted() override { Told("AllDataDeleted"); }

  // The shape and view: -1 (keep the grid's) unless set here.
  int col_count = -1, row_count = -1, fixed_cols = -1, fixed_rows = -1;
  bool col_num_fixed = false, row_num_fixed = false;
  int GetColCount() override { return Get("GetColCount", col_count); }
  int GetRowCount() override { return Get("GetRowCount", row_count); }
  int GetFixedCols() override { return Get("GetFixedCols", fixed_cols); }
  int GetFixedRows() override { return Get("GetFixedRows", fixed_rows); }
  bool GetColNumFixed() override { return Get("GetColNumFixed", col_num_fixed); }
  bool GetRowNumFixed() override { return Get("GetRowNumFixed", row_num_fixed); }
  // The index is put into the recorded call, as in "GetColWidth(3)", while the answer is -1 for
  // any column. Widths passed to SaveColWidth are logged and not played back.
  int GetColWidth(int col) override { return Get("GetColWidth(" + std::to_string(col) + ")", -1); }
  void SaveColWidth(int col, int width) override { Record("SaveColWidth", col, width); }
  int GetRowHeight(int row) override {
    return Get("GetRowHeight(" + std::to_string(row) + ")", -1);
  }
  void SaveRowHeight(int row, int height) override { Record("SaveRowHeight", row, height); }
  bool AutoWidths() override { return Get("AutoWidths", false); }
  bool AutoHeights() override { return Get("AutoHeights", false); }
  TGridRect GetSelection() override {
    Record("GetSelection");
    return {-1, -1, -1, -1};
  }
  void SaveSelection(const TGridRect& s) override {
    Record("SaveSelection(" + std::to_string(s.Left) + "," + std::to_string(s.Top) + "," +
           std::to_string(s.Right) + "," + std::to_string(s.Bottom) + ")");
  }
  int GetCol() override { return Get("GetCol", -1); }
  void SaveCol(int col) override { Record("SaveCol", col); }
  int GetRow() override { return Get("GetRow", -1); }
  void SaveRow(int row) override { Record("SaveRow", row); }
  int GetLeftCol() override { return Get("GetLeftCol", -1); }
  void SaveLeftCol(int col) override { Record("SaveLeftCol", col); }
  int GetTopRow() override { return Get("GetTopRow", -1); }
  void SaveTopRow(int row) override { Record("SaveTopRow", row); }

 private:
  // The order matters: the call is logged before it can throw, and on_call runs only for a call
  // that did not throw. The name in front of the first parenthesis is the key for throwing, so
  // "ValueToString(1,2)" is looked up as "ValueToString"; a call without a parenthesis is looked
  // up whole.
  void Record(const std::string& call) {
    calls.push_back(call);
    const std::string name = call.substr(0, call.find('('));
    if (throwing.count(name)) throw std::runtime_error(name + " failed");
    if (on_call) on_call(call);
  }
  void Record(const std::string& name, int a) { Record(name + "(" + std::to_string(a) + ")"); }
  void Record(const std::string& name, int a, int b) {
    Record(name + "(" + std::to_string(a) + "," + std::to_string(b) + ")");
  }
  // The answer is copied into the parameter before the call is recorded. If on_call changes
  // row_count during GetRowCount, this call still returns the old number and the next one the new.
  template <typename T>
  T Get(const std::string& call, T value) {
    Record(call);
    return value;
  }
  // The lookup comes after recording, so on_call can still change the answer to the very call it
  // is told about. The key is the bare name: one entry covers whatever start and count are passed.
  bool Answer(const std::string& name) {
    Record(name);
    const auto it = answers.find(name);
    return it == answers.end() || it->second;
  }
  bool Answer(const std::string& name, int a, int b) {
    Record(name, a, b);
    const auto it = answers.find(name);
    return it == answers.end() || it->second;
  }
  // The context is evaluated before the call is recorded, and so before on_call runs. If it
  // returns "6x13", an insert is logged as "RowsInserted(2,3) 6x13"; with no context set, nothing
  // is appended, not even the space.
  void Told(const std::string& name) { Record(name + (context ? " " + context() : "")); }
  void Told(const std::string& name, int a, int b) {
    Record(name + "(" + std::to_string(a) + "," + std::to_string(b) + ")" +
           (context ? " " + context() : ""));
  }
};

}  // namespace acctsort::testing
