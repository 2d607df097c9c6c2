// BIFF (.xls) workbooks. BIFF5 (Excel 5.0/95) and BIFF8 (Excel 97-2003) keep a workbook
// stream ("Workbook", or "Book" for BIFF5) in a compound file: the workbook globals (code
// page, date system, number formats, cell formats, shared strings, the sheet list), then one
// substream per sheet. BIFF2-BIFF4 files are a bare stream of one worksheet whose globals
// stand among its cells. The first worksheet in the sheet list is read, hidden or not; chart,
// macro and dialog sheets are passed over.
#include "xls_reader.h"

#include <cstring>
#include <memory>
#include <new>

#include "biff_records.h"
#include "binary_read.h"
#include "compound_file.h"
#include "ooxml_decrypt.h"
#include "workbook.h"
#include "xls_decrypt.h"
#include "xls_sheet.h"
#include "xlsx_reader.h"

namespace acctsort::workbook {
namespace {

constexpr uint16_t kBof = 0x0809, kEof = 0x000A, kFilePass = 0x002F, kCodePage = 0x0042,
                   kFont = 0x0031, kDateMode = 0x0022, kFormat = 0x041E, kXf = 0x00E0,
                   kBoundSheet = 0x0085, kSst = 0x00FC;

struct SheetEntry {
  uint32_t offset;
  uint8_t kind;  // 0 worksheet or dialog, 1 macro sheet, 2 chart, 6 module
};

// The workbook globals of BIFF5/BIFF8, up to their EOF record.
// The Windows code page of a font's character set; 0 for the Western, default, symbol and
// OEM sets and for those not known.
uint16_t CodePageOfCharset(uint8_t charset) {
  switch (charset) {
    case 128:
      return 932;  // Shift JIS
    case 129:
      return 949;  // Hangul
    case 134:
      return 936;  // GB 2312
    case 136:
      return 950;  // Big5
    case 161:
      return 1253;  // Greek
    case 162:
      return 1254;  // Turkish
    case 163:
      return 1258;  // Vietnamese
    case 177:
      return 1255;  // Hebrew
    case 178:
      return 1256;  // Arabic
    case 186:
      return 1257;  // Baltic
    case 204:
      return 1251;  // Cyrillic
    case 222:
      return 874;  // Thai
    case 238:
      return 1250;  // Central European
    default:
      return 0;
  }
}

std::vector<SheetEntry> ReadGlobals(BiffRecords& records, XlsGlobals& globals) {
  std::vector<SheetEntry> sheets;
  BiffRecord r;
  bool code_page_given = false;
  uint16_t font_code_page = 0;  // of the first font with a character set of its own
  while (true) {
    if (!records.Next(r)) records.Fail("the workbook globals end before their EOF record");
    const std::string_view b = r.body;
    switch (r.type) {
      case kEof:
        // Old BIFF5 writers leave the code page out; their fonts still name the script.
        if (globals.version == 5 && !code_page_given && font_code_page != 0)
          globals.SetCodePage(font_code_page);
        return sheets;
      case kFilePass:
        if (globals.decrypted) break;
        throw WorkbookError(records.File(), "the workbook is password protected");
      case kCodePage:
        if (b.size() >= 2) globals.SetCodePage(U16(b.data()));
        code_page_given = true;
        break;
      case kFont:
        if (b.size() >= 13 && font_code_page == 0)
          font_code_page = CodePageOfCharset(static_cast<uint8_t>(b[12]));
        break;
      case kDateMode:
        if (b.size() >= 2) globals.date1904 = U16(b.data()) == 1;
        break;
      case kFormat: {
        if (b.size() < 3) records.Fail(r, "FORMAT record too short");
        std::string code;
        ContinuedReader reader(records);
        reader.Start(r);
        reader.Skip(2);
        if (globals.version == 8)
          reader.Utf16String(2, code);
        else
          globals.AppendBytes(reader, reader.U8(), code);
        globals.AddFormat(U16(b.data()), code);
        break;
      }
      case kXf:
        if (b.size() < 4) records.Fail(r, "XF record too short");
        globals.AddXf(U16(b.data() + 2));
        break;
      case kBoundSheet:
        if (b.size() < 6) records.Fail(r, "BOUNDSHEET record too short");
        sheets.push_back({U32(b.data()), static_cast<uint8_t>(b[5])});
        break;
      case kSst:
        if (globals.version == 8) globals.strings.Read(records, r);
        break;
      default:
        break;
    }
  }
}

// `decrypted`: the stream was encrypted and is plain now; its FILEPASS record is passed over.
void ReadWorkbookStream(std::string_view stream, const std::string& file, SheetData& sheet,
                        bool decrypted = false) {
  BiffRecords records(stream, file);
  BiffRecord bof;
  if (!records.Next(bof) || bof.type != kBof || bof.body.size() < 4)
    records.Fail("the workbook stream does not start with a BOF record");
  XlsGlobals globals;
  globals.decrypted = decrypted;
  const uint16_t version = U16(bof.body.data());
  if (version == 0x0600)
    globals.version = 8;
  else if (version == 0x0500)
    globals.version = 5;
  else
    records.Fail("unsupported BIFF version " + std::to_string(version));
  if (U16(bof.body.data() + 2) != 0x0005)
    records.Fail("the workbook stream does not start with the workbook globals");
  const std::vector<SheetEntry> sheets = ReadGlobals(records, globals);
  // Dialog sheets are known only inside their substream; what is walked through for them
  // and then left is bounded by the stream, whatever the sheet list repeats.
  size_t passed_over = 0;
  for (const SheetEntry& entry : sheets) {
    if (entry.kind != 0) continue;
    if (entry.offset >= stream.size())
      records.Fail("a sheet starts at offset " + std::to_string(entry.offset) +
                   ", past the end of the stream");
    BiffRecords sub(stream, file, entry.offset);
    if (ReadXlsSheet(sub, globals, sheet)) return;
    passed_over += sub.Position() - entry.offset;
    if (passed_over > stream.size()) records.Fail("the sheet list points to the same sheet again");
  }
  throw WorkbookError(file, "the workbook has no worksheet");
}

// BIFF2-BIFF4: the file is one worksheet's stream.
void ReadWorksheetFile(std::string_view stream, const std::string& file, SheetData& sheet) {
  BiffRecords records(stream, file);
  XlsGlobals globals;
  const uint16_t bof = U16(stream.data());
  globals.version = bof == 0x0009 ? 2 : bof == 0x0209 ? 3 : 4;
  if (!ReadXlsSheet(records, globals, sheet))
    throw WorkbookError(file, "the file holds no worksheet");
}

}  // namespace

bool LooksLikeBiffStream(std::string_view bytes) {
  if (bytes.size() < 8) return false;
  const uint16_t type = U16(bytes.data()), length = U16(bytes.data() + 2);
  return (type == 0x0009 || type == 0x0209 || type == 0x0409 || type == kBof) && length >= 4 &&
         length <= 20;
}

void ReadXls(FileBytes bytes, SheetData& sheet) {
  const std::string& file = sheet.File();
  const std::string_view all(bytes.begin(), bytes.size);
  try {
    if (all.size() < 8) throw WorkbookError(file, "damaged .xls file: too short");
    if (CompoundFile::HasSignature(all)) {
      std::string stream, package;
      {
        const CompoundFile container(all, file);
        // Files for both Excel 5 and Excel 97 hold both streams: the later one is read.
        const char* name = container.HasStream("Workbook") ? "Workbook"
                           : container.HasStream("Book")   ? "Book"
                                                           : nullptr;
        // An encrypted .xlsx or .xlsb is a compound file holding the package encrypted.
        if (!name && container.HasStream("EncryptedPackage"))
          package = DecryptPackage(container, file);
        else if (!name)
          throw WorkbookError(file, "damaged .xls file: no Workbook or Book stream");
        else
          stream = container.ReadStream(name);
      }
      bytes = {};
      if (!package.empty()) {
        FileBytes zip{std::make_unique<char[]>(package.size()), package.size()};
        std::memcpy(zip.data.get(), package.data(), package.size());
        package = {};
        return ReadXlsx(std::move(zip), sheet, {});
      }
      const bool decrypted = DecryptWorkbookStream(stream, file);
      ReadWorkbookStream(stream, file, sheet, decrypted);
    } else if (U16(all.data()) == kBof) {
      ReadWorkbookStream(all, file, sheet);
    } else {
      ReadWorksheetFile(all, file, sheet);
    }
  } catch (const std::bad_alloc&) {
    throw WorkbookError(file, "not enough memory to read the workbook");
  }
  sheet.Finish();
}

}  // namespace acctsort::workbook
