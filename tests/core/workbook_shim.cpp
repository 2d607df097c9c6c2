// Stand-in for the reader library while it is not part of the build: the two out-of-line
// members the fakes need.
#include "workbook.h"

namespace acctsort::workbook {

WorkbookError::WorkbookError(std::string file, std::string reason)
    : std::runtime_error(file + ": " + reason),
      file_(std::move(file)),
      reason_(std::move(reason)) {}

CellRow Worksheet::TakeRow(int32_t, int32_t) {
  return {};
}

std::unique_ptr<Application> CreateApplication(std::string_view) {
  throw WorkbookError("", "no reader in this build");
}

}  // namespace acctsort::workbook
