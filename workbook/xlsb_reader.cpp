// Binary workbooks (.xlsb): the same zip package and relationships as .xlsx, but the parts are
// record streams. workbook.bin lists the sheets in order (BrtBundleSh: state, tab id,
// relationship id, name) and the 1904 flag (BrtWbProp); sharedStrings.bin holds BrtSSTItem
// records; styles.bin the custom number formats (BrtFmt) and, between BrtBeginCellXFs and
// BrtEndCellXFs, the cell formats (BrtXF) that cells name by index.
#include "xlsb_reader.h"

#include <vector>

#include "cell_value.h"
#include "shared_strings.h"
#include "xlsb_records.h"
#include "xlsb_sheet.h"
#include "xlsx_package.h"

namespace acctsort::workbook {
namespace {

enum : uint32_t {
  kBrtSstItem = 19,
  kBrtFmt = 44,
  kBrtXf = 47,
  kBrtWbProp = 153,
  kBrtBundleSh = 156,
  kBrtEndStyleSheet = 279,
  kBrtBeginCellXfs = 617,
  kBrtEndCellXfs = 618,
};

struct SheetList {
  std::vector<std::string> relation_ids;  // in sheet order
  bool date1904 = false;
};

SheetList ReadSheetList(const ZipArchive& zip, const std::string& file, const std::string& part) {
  SheetList list;
  ForEachXlsbRecord(zip, file, part, [&](uint32_t type, std::string_view payload) {
    XlsbFields f(payload);
    if (type == kBrtWbProp) {
      list.date1904 = (f.U32() & 1) != 0;
    } else if (type == kBrtBundleSh) {
      f.U32();  // visible, hidden or very hidden: a hidden first sheet is still the first
      f.U32();  // tab id
      std::string id;
      f.NullableWideString(id);
      list.relation_ids.push_back(std::move(id));
    }
    return true;
  });
  return list;
}

std::vector<DateKind> ReadXlsbCellFormats(const ZipArchive& zip, const std::string& file,
                                          const std::string& part) {
  NumberFormats number_formats;
  std::vector<uint32_t> xf_formats;
  bool in_cell_xfs = false;
  std::string code;
  uint32_t last = 0;
  ForEachXlsbRecord(zip, file, part, [&](uint32_t type, std::string_view payload) {
    last = type;
    XlsbFields f(payload);
    if (type == kBrtFmt) {
      const uint16_t id = f.U16();
      code.clear();
      f.WideString(code);
      number_formats.Add(id, code);
    } else if (type == kBrtBeginCellXfs) {
      in_cell_xfs = true;
    } else if (type == kBrtEndCellXfs) {
      in_cell_xfs = false;
    } else if (type == kBrtXf && in_cell_xfs) {
      f.U16();  // parent style
      xf_formats.push_back(f.U16());
    }
    return true;
  });
  // A part cut at a record boundary would lose the date formats of later cell formats.
  if (last != kBrtEndStyleSheet) throw WorkbookError(file, part + ": the part is cut short");
  std::vector<DateKind> kinds;
  kinds.reserve(xf_formats.size());
  for (const uint32_t id : xf_formats) kinds.push_back(number_formats.KindOf(id));
  return kinds;
}

// Fills `strings` on a thread of its own (libzip handles are not shared, so it opens the
// package anew) and always ends with Finish, also when cancelled or failed.
void ParseXlsbSharedStrings(const FileBytes& bytes, const std::string& file,
                            const std::string& part, SharedStrings& strings) {
  try {
    ZipArchive zip(bytes.begin(), bytes.size, file);
    std::string text;
    ForEachXlsbRecord(zip, file, part, [&](uint32_t type, std::string_view payload) {
      if (type != kBrtSstItem) return !strings.Cancelled();
      XlsbFields f(payload);
      f.U8();  // rich-text and phonetic flags: their runs follow the text and are left out
      text.clear();
      f.WideString(text);
      strings.Add(text);
      return !strings.Cancelled();
    });
    strings.Finish();
  } catch (const WorkbookError&) {
    strings.Finish(std::current_exception());
  } catch (const std::length_error&) {
    strings.Finish(
        std::make_exception_ptr(WorkbookError(file, part + ": too many shared strings")));
  } catch (const std::exception& e) {
    strings.Finish(std::make_exception_ptr(WorkbookError(file, part + ": " + e.what())));
  }
}

}  // namespace

void ReadXlsb(const FileBytes& bytes, const ZipArchive& zip, const std::string& workbook_part,
              SheetData& sheet, const ReadProgress& progress) {
  const std::string& file = sheet.File();
  const SheetList list = ReadSheetList(zip, file, workbook_part);
  const WorkbookParts parts =
      PartsOfWorkbook(zip, file, workbook_part, list.relation_ids, list.date1904);
  if (!zip.Has(parts.worksheet))
    throw WorkbookError(file, parts.worksheet + ": part missing from the package");
  const std::vector<DateKind> formats =
      parts.styles.empty() ? std::vector<DateKind>{} : ReadXlsbCellFormats(zip, file, parts.styles);
  // The shared strings are parsed while the sheet is read; the sheet waits only for strings
  // not parsed yet.
  SharedStrings strings;
  const SharedStringsThread producer(zip, bytes, file, parts.shared_strings, strings,
                                     ParseXlsbSharedStrings);
  ReadXlsbWorksheet(zip, parts.worksheet, strings, formats, parts.date1904, sheet, progress);
  strings.Wait();
  sheet.Finish();
}

}  // namespace acctsort::workbook
