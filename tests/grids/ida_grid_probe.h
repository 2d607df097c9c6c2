// A TIDAGrid that records its hooks, steps and events in one sequence and answers its
// permission hooks from a table.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "ida_grid.h"

namespace acctsort::grids {

// The overrides log first and then pass most calls on, so entries made inside an inherited step
// come after that step's own entry. Tests compare the whole log to fix the order.
class RecordingIdaGrid : public TIDAGrid {
 public:
  explicit RecordingIdaGrid(QWidget* parent = nullptr) : TIDAGrid(parent) {
    // The events write to the same log as the hooks. A test that assigns its own handler replaces
    // the logging for that event.
    OnGridResized = [this](TObject*) { Log("OnGridResized"); };
    OnGridModified = [this](TObject*) { Log("OnGridModified"); };
  }

  // Hooks not in the table answer as the class does.
  std::map<std::string, bool> answers;
  // Filling and resizing can leave entries too, so tests clear this after setting up.
  std::vector<std::string> log;

  void Log(std::string entry) { log.push_back(std::move(entry)); }
  // {2, 1} gives "(2,1)" and an empty list gives "()". A bool among the arguments is written as 1
  // or 0. The length test skips the comma before the first number, when just the bracket is there.
  static std::string Args(std::initializer_list<int> args) {
    std::string out = "(";
    for (int a : args) out += (out.size() > 1 ? "," : "") + std::to_string(a);
    return out + ")";
  }

  // The hooks and steps, public here so the tests can call them.
  bool Answer(const std::string& hook, std::initializer_list<int> args, bool inherited) {
    // The inherited answer was worked out by the caller before this entry is made, even when the
    // table then overrides it. The table is keyed by the bare hook name, without arguments.
    Log(hook + Args(args));
    auto it = answers.find(hook);
    return it == answers.end() ? inherited : it->second;
  }
  // The inherited step still runs, so the cells really move and the counts really change.
  void _InsertRows(int s, int n, bool clear) override {
    Log("_InsertRows" + Args({s, n, clear}));
    TIDAGrid::_InsertRows(s, n, clear);
  }
  void _DeleteRows(int s, int n) override {
    Log("_DeleteRows" + Args({s, n}));
    TIDAGrid::_DeleteRows(s, n);
  }
  void _AddRow() override {
    Log("_AddRow()");
    TIDAGrid::_AddRow();
  }
  void _InsertColumns(int s, int n, bool clear) override {
    Log("_InsertColumns" + Args({s, n, clear}));
    TIDAGrid::_InsertColumns(s, n, clear);
  }
  void _DeleteColumns(int s, int n) override {
    Log("_DeleteColumns" + Args({s, n}));
    TIDAGrid::_DeleteColumns(s, n);
  }
  void _AddColumn() override {
    Log("_AddColumn()");
    TIDAGrid::_AddColumn();
  }
  void _DeleteAllData() override {
    Log("_DeleteAllData()");
    TIDAGrid::_DeleteAllData();
  }
  void _ClearSelectedArea() override {
    Log("_ClearSelectedArea()");
    TIDAGrid::_ClearSelectedArea();
  }
  void _ClearAllCells() override {
    Log("_ClearAllCells()");
    TIDAGrid::_ClearAllCells();
  }
  // This and the three fill hooks below are recorded and not passed on. Cells and headers
  // therefore keep whatever the steps left in them, and tests can check the steps' own work.
  void DataChanged(int l, int t, int r, int b) override { Log("DataChanged" + Args({l, t, r, b})); }
  void FillArea(int l, int t, int r, int b) override { Log("FillArea" + Args({l, t, r, b})); }
  void FillRowHeaders() override { Log("FillRowHeaders()"); }
  void FillColHeaders() override { Log("FillColHeaders()"); }
  // The class's own answer depends on its fixed counts; an entry in the table replaces it.
  bool MayIDoInsertRows(int s, int n) override {
    return Answer("MayIDoInsertRows", {s, n}, TIDAGrid::MayIDoInsertRows(s, n));
  }
  bool MayIDoDeleteRows(int s, int n) override {
    return Answer("MayIDoDeleteRows", {s, n}, TIDAGrid::MayIDoDeleteRows(s, n));
  }
  bool MayIDoAddRow() override { return Answer("MayIDoAddRow", {}, TIDAGrid::MayIDoAddRow()); }
  bool MayIDoInsertColumns(int s, int n) override {
    return Answer("MayIDoInsertColumns", {s, n}, TIDAGrid::MayIDoInsertColumns(s, n));
  }
  bool MayIDoDeleteColumns(int s, int n) override {
    return Answer("MayIDoDeleteColumns", {s, n}, TIDAGrid::MayIDoDeleteColumns(s, n));
  }
  bool MayIDoAddColumn() override {
    return Answer("MayIDoAddColumn", {}, TIDAGrid::MayIDoAddColumn());
  }
  bool MayIDoDeleteAllData() override {
    return Answer("MayIDoDeleteAllData", {}, TIDAGrid::MayIDoDeleteAllData());
  }
  bool MayIDoClearSelectedArea() override {
    return Answer("MayIDoClearSelectedArea", {}, TIDAGrid::MayIDoClearSelectedArea());
  }
  bool MayIDoClearAllCells() override {
    return Answer("MayIDoClearAllCells", {}, TIDAGrid::MayIDoClearAllCells());
  }
  // Logged before the inherited call, so the entry is there even if the event's handler throws.
  void EditingFinished(int acol, int arow) override {
    Log("EditingFinished" + Args({acol, arow}));
    TIDAGrid::EditingFinished(acol, arow);
  }
};

}  // namespace acctsort::grids
