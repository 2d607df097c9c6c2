/*
 * Reads a file's first worksheet into memory and turns exceptions on the way into a reason, so
 * callers check Ok() instead of catching. The workbook is opened, measured, read row by row and
 * closed before the caller's callback sees the rows. An exception that escapes any of these steps,
 * the callback included, discards what was read.
 */
#include "first_sheet.h"

#include <algorithm>
#include <new>

namespace acctsort::core {
namespace {

std::string Describe(const std::exception& e) {
  if (auto* wb = dynamic_cast<const workbook::WorkbookError*>(&e)) return wb->Reason();
  if (dynamic_cast<const std::bad_alloc*>(&e)) return "out of memory";
  return e.what();
}

FirstSheet Failed(std::string reason) {
  FirstSheet result;
  // Ok() takes an empty reason for success, so a failure without text gets one.
  result.reason = reason.empty() ? "read failed" : std::move(reason);
  return result;
}

void CloseQuietly(workbook::Application& app) {
  try {
    app.Close();
  } catch (...) {
  }
}

}  // namespace

FirstSheet ReadFirstSheet(const std::string& path, const SheetReading& how,
                          const std::function<void(FirstSheet&)>& then) {
  FirstSheet result;
  std::unique_ptr<workbook::Application> app;
  bool closing = false;
  try {
    app = how.create_application ? how.create_application() : workbook::CreateApplication();
    app->SetColumnCap(how.column_cap);  // the rest would only be read to be dropped
    app->Open(std::string(TrimPath(path)));
    workbook::Worksheet& sheet = app->Worksheets(1);
    result.used_rows = sheet.UsedRangeRows();
    result.used_columns = sheet.UsedRangeColumns();
    result.columns = std::clamp(result.used_columns, 0, how.column_cap);
    result.notes = sheet.Notes();
    if (const std::string note = ColumnsLeftOutNote(result.used_columns); !note.empty())
      result.notes.push_back(note);
    // Added in 64 bits, since INT32_MAX used rows plus one would overflow; 10 used rows with
    // row_below give 11, or 5 under a row_cap of 5.
    const int64_t wanted = int64_t{result.used_rows} + (how.row_below ? 1 : 0);
    const auto rows = static_cast<int32_t>(std::clamp<int64_t>(wanted, 0, how.row_cap));
    // Rows are handed over one after another: the reader need not be thread-safe.
    result.rows.resize(static_cast<size_t>(rows));
    for (int32_t y = 1; y <= rows; ++y)
      result.rows[static_cast<size_t>(y - 1)] = sheet.TakeRow(y, result.columns, 1);
    // Set before closing, so a Close that throws isn't called a second time below.
    closing = true;
    if (how.close_may_fail)
      CloseQuietly(*app);
    else
      app->Close();
    app.reset();
    if (then) then(result);
  } catch (const std::exception& e) {
    result = Failed(Describe(e));
  } catch (...) {
    result = Failed({});
  }
  if (app && !closing) CloseQuietly(*app);  // a failed read still closes the workbook
  return result;
}

}  // namespace acctsort::core
