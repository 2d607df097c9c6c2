// BIFF (.xls) through libfreexl, which reads the cells of the selected worksheet one by one.
// It already turns date-formatted numbers into "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS" or
// "HH:MM:SS" texts; plain numbers get our %.15g text. Formula results, booleans and error
// values come from our own record walk (xls_biff), which also names the first worksheet in
// workbook order, so that a chart sheet in front is passed over.
#include "xls_reader.h"

#include <freexl.h>

#include <map>
#include <vector>

#include "file_access.h"
#include "value_text.h"
#include "xls_biff.h"

namespace acctsort::workbook {
namespace {

class Handle {
 public:
  ~Handle() {
    if (handle_) freexl_close(handle_);
  }
  const void** Out() { return &handle_; }
  const void* get() const { return handle_; }

 private:
  const void* handle_ = nullptr;
};

std::string Describe(int code) {
  switch (code) {
    case FREEXL_FILE_NOT_FOUND:
      return "file not found";
    case FREEXL_INSUFFICIENT_MEMORY:
      return "out of memory";
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
      return "no workbook stream in the file";
    case FREEXL_CFBF_EMPTY_FAT_CHAIN:
    case FREEXL_CFBF_ILLEGAL_FAT_ENTRY:
    case FREEXL_CFBF_INVALID_SECTOR_SIZE:
    case FREEXL_CFBF_INVALID_SIGNATURE:
    case FREEXL_CFBF_READ_ERROR:
    case FREEXL_CFBF_SEEK_ERROR:
    case FREEXL_INVALID_CFBF_HEADER:
      return "damaged compound file";
    case FREEXL_BIFF_INVALID_BOF:
    case FREEXL_BIFF_INVALID_SST:
    case FREEXL_BIFF_ILLEGAL_SST_INDEX:
      return "damaged workbook stream";
    default:
      return "damaged or unsupported .xls file (code " + std::to_string(code) + ")";
  }
}

}  // namespace

void ReadXls(const std::string& path, FileBytes bytes, SheetData& sheet) {
  BiffExtras extras;
  const bool haveExtras = ReadBiffExtras({bytes.begin(), bytes.size}, extras);
  bytes = {};
  std::map<uint32_t, std::vector<const BiffCell*>> extraRows;
  for (const BiffCell& cell : extras.cells) extraRows[cell.row].push_back(&cell);
  Handle xls;
  int rc = freexl_open(path.c_str(), xls.Out());
  if (rc != FREEXL_OK) throw WorkbookError(path, Describe(rc));
  unsigned int info = 0;
  if (freexl_get_info(xls.get(), FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK &&
      info == FREEXL_BIFF_OBFUSCATED)
    throw WorkbookError(path, "the workbook is password protected");
  unsigned int count = 0;
  if (freexl_get_info(xls.get(), FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK || count == 0)
    throw WorkbookError(path, "the workbook has no worksheet");
  unsigned short index = 0;
  for (unsigned short i = 0; haveExtras && i < count; ++i) {
    const char* name = nullptr;
    if (freexl_get_worksheet_name(xls.get(), i, &name) == FREEXL_OK && name &&
        extras.sheet_name == name) {
      index = i;
      break;
    }
  }
  rc = freexl_select_active_worksheet(xls.get(), index);
  if (rc != FREEXL_OK) throw WorkbookError(path, Describe(rc));
  unsigned int rows = 0;
  unsigned short columns = 0;
  rc = freexl_worksheet_dimensions(xls.get(), &rows, &columns);
  if (rc != FREEXL_OK) throw WorkbookError(path, Describe(rc));
  if (rows > static_cast<unsigned>(kMaxSheetRows) || columns > kMaxSheetColumns)
    throw WorkbookError(path, "worksheet larger than the sheet limits");
  const uint32_t lastRow = extraRows.empty() ? 0 : extraRows.rbegin()->first + 1;
  RowBuilder builder;
  for (unsigned int r = 0; r < std::max(rows, lastRow); ++r) {
    for (unsigned short c = 0; c < columns && r < rows; ++c) {
      FreeXL_CellValue cell;
      rc = freexl_get_cell_value(xls.get(), r, c, &cell);
      if (rc != FREEXL_OK)
        throw WorkbookError(path, "row " + std::to_string(r + 1) + ": " + Describe(rc));
      std::string& out = builder.Scratch();
      const size_t mark = builder.Mark();
      switch (cell.type) {
        case FREEXL_CELL_INT:
          out += std::to_string(cell.value.int_value);
          break;
        case FREEXL_CELL_DOUBLE:
          AppendNumber(cell.value.double_value, out);
          break;
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
        case FREEXL_CELL_DATE:
        case FREEXL_CELL_DATETIME:
        case FREEXL_CELL_TIME:
          if (cell.value.text_value) out += cell.value.text_value;
          break;
        default:
          continue;
      }
      builder.CommitFrom(c, mark);
    }
    if (const auto it = extraRows.find(r); it != extraRows.end())
      for (const BiffCell* cell : it->second) builder.Set(cell->column, cell->text);
    sheet.PutRow(r, builder.Build());
  }
  sheet.Finish();
}

}  // namespace acctsort::workbook
