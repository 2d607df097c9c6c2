// The grid as the commands see it. The window adapts its colour grid, whose count setters
// keep the colour matrix in step with the table, so the commands change counts only through
// this interface and never through Table().SetRowCount / SetColCount. Cells are read and
// written through Table() directly.
#pragma once

#include <cstdint>

#include "cell_table.h"

namespace acctsort::core {

class GridAccess {
 public:
  virtual ~GridAccess() = default;
  virtual int32_t ColCount() const = 0;
  virtual int32_t RowCount() const = 0;
  virtual void SetColCount(int32_t count) = 0;
  virtual void SetRowCount(int32_t count) = 0;
  virtual CellTable& Table() = 0;
  virtual const CellTable& Table() const = 0;
};

// Plain adapter over a cell table, for the command line and the tests.
class TableGridAccess final : public GridAccess {
 public:
  explicit TableGridAccess(CellTable& table) : table_(table) {}
  int32_t ColCount() const override { return table_.ColCount(); }
  int32_t RowCount() const override { return table_.RowCount(); }
  void SetColCount(int32_t count) override { table_.SetColCount(count); }
  void SetRowCount(int32_t count) override { table_.SetRowCount(count); }
  CellTable& Table() override { return table_; }
  const CellTable& Table() const override { return table_; }

 private:
  CellTable& table_;
};

}  // namespace acctsort::core
