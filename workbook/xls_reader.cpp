// BIFF (.xls) through libfreexl, which reads the cells of the selected worksheet one by one.
// It already turns date-formatted numbers into "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS" or
// "HH:MM:SS" texts; plain numbers get our %.15g text. Chart sheets are not in its sheet list
// as worksheets, so index 0 is the first worksheet.
#include "xls_reader.h"

#include <freexl.h>

#include "file_access.h"
#include "value_text.h"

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

void ReadXls(const std::string& path, SheetData& sheet) {
  CheckRegularFile(path);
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
  rc = freexl_select_active_worksheet(xls.get(), 0);
  if (rc != FREEXL_OK) throw WorkbookError(path, Describe(rc));
  unsigned int rows = 0;
  unsigned short columns = 0;
  rc = freexl_worksheet_dimensions(xls.get(), &rows, &columns);
  if (rc != FREEXL_OK) throw WorkbookError(path, Describe(rc));
  if (rows > static_cast<unsigned>(kMaxSheetRows) || columns > kMaxSheetColumns)
    throw WorkbookError(path, "worksheet larger than the sheet limits");
  RowBuilder builder;
  for (unsigned int r = 0; r < rows; ++r) {
    for (unsigned short c = 0; c < columns; ++c) {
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
    sheet.PutRow(r, builder.Build());
  }
  sheet.Finish();
}

}  // namespace acctsort::workbook
