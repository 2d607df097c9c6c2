// Office Open XML workbooks (.xlsx, .xlsm): a zip package of XML parts. The package's
// relationships lead to the workbook part, whose relationships name the worksheets (in the
// order of <sheets>), the shared-string table and the styles. Cells live in <sheetData> as
// <row r="N"><c r="B3" t="TYPE" s="STYLE"><v>VALUE</v></c></row>, with types s (index into
// the shared strings), str (formula text), inlineStr (<is> runs), b, e, d (ISO date) and n
// (number, the default). Strings may carry rich-text runs (<r><t>), which are joined, and
// phonetic runs (<rPh>), which are left out; _xHHHH_ escapes are decoded.
//
// The shared strings are parsed on a second thread while the worksheet is read.
#include "xlsx_reader.h"

#include <charconv>
#include <cstring>

#include "formula/recalculate.h"
#include "plain_elements.h"
#include "shared_strings.h"
#include "text_encoding.h"
#include "value_text.h"
#include "xlsb_reader.h"
#include "xlsx_package.h"
#include "xlsx_sheet.h"
#include "xml_scanner.h"
#include "zip_archive.h"

namespace acctsort::workbook {
namespace {
class SharedStringsHandler final : public XmlScanHandler, public XmlShortcut {
 public:
  explicit SharedStringsHandler(SharedStrings& table) : table_(table) {}

  // Plain items, read without the scanner; what the scanner would report for them.
  size_t Take(std::string_view xml) override {
    if (phonetic_ != 0) return 0;
    size_t taken = 0;
    std::string_view text;
    while (const size_t length = ReadPlainItem(xml.substr(taken), text)) {
      text_.assign(text);
      if (text.find("_x") == std::string_view::npos) {
        Add(text);
      } else {
        decoded_.clear();
        AppendUnescaped(text, decoded_);
        Add(decoded_);
      }
      in_item_ = capture_ = false;
      taken += length;
      if (taken == xml.size() || xml[taken] != '<') break;
    }
    return taken;
  }

  void StartElement(std::string_view local, std::span<const XmlAttribute>) override {
    if (local == "si") {
      text_.clear();
      in_item_ = true;
    } else if (local == "t") {
      capture_ = in_item_ && phonetic_ == 0;
    } else if (local == "rPh") {
      ++phonetic_;
    }
  }
  void EndElement(std::string_view local) override {
    if (local == "t") {
      capture_ = false;
    } else if (local == "rPh") {
      --phonetic_;
    } else if (local == "si") {
      decoded_.clear();
      AppendUnescaped(text_, decoded_);
      Add(decoded_);
      in_item_ = false;
    }
  }
  void Text(std::string_view text) override {
    if (capture_) text_.append(text);
  }

 private:
  void Add(std::string_view text) {
    if (!IsValidUtf8(text)) throw std::runtime_error("invalid UTF-8 in a shared string");
    table_.Add(text);
  }

  SharedStrings& table_;
  std::string text_;
  std::string decoded_;
  bool in_item_ = false;
  bool capture_ = false;
  int phonetic_ = 0;
};

void ParseSharedStrings(const FileBytes& bytes, const std::string& file, const std::string& part,
                        SharedStrings& table) {
  try {
    ZipArchive zip(bytes.begin(), bytes.size, file);  // libzip handles are not shared
    SharedStringsHandler handler(table);
    XmlScanner reader(file, part, handler);
    reader.SetShortcut(&handler);
    zip.Stream(part, [&](const char* data, size_t size) {
      reader.Feed(data, size);
      return !table.Cancelled();
    });
    if (!table.Cancelled()) reader.Finish();
    table.Finish();
  } catch (const WorkbookError&) {
    table.Finish(std::current_exception());
  } catch (const std::exception& e) {
    table.Finish(std::make_exception_ptr(WorkbookError(file, part + ": " + e.what())));
  }
}

}  // namespace

void ReadXlsx(FileBytes bytes, SheetData& sheet, const ReadProgress& progress) {
  const std::string& file = sheet.File();
  ZipArchive zip(bytes.begin(), bytes.size, file);
  if (const std::string document = FindDocumentPart(zip, file); document.ends_with(".bin")) {
    ReadXlsb(bytes, zip, document, sheet, progress);
    return;
  }
  const WorkbookParts parts = FindWorkbookParts(zip, file);
  if (!zip.Has(parts.worksheet))
    throw WorkbookError(file, parts.worksheet + ": part missing from the package");
  const std::vector<DateKind> formats =
      parts.styles.empty() ? std::vector<DateKind>{} : ReadCellFormats(zip, file, parts.styles);

  SharedStrings strings;
  const SharedStringsThread producer(zip, bytes, file, parts.shared_strings, strings,
                                     ParseSharedStrings);

  // The cells are collected for the formula engine at once when the workbook asks for its
  // formulas to be calculated and its first rows hold one; otherwise a formula to calculate
  // makes the engine read them again.
  formula::SheetCells formulas;
  const bool typed = parts.full_calc_on_load && FormulasEarly(zip, parts.worksheet);
  ReadWorksheet(zip, file, parts.worksheet, strings, formats, parts.date1904, sheet, progress,
                &formulas, typed);
  strings.Wait();
  if (NeedsCalculation(parts, formulas))
    CalculateFormulas(zip, file, parts, strings, formats, std::move(formulas), typed, sheet);
  sheet.Finish();
}

}  // namespace acctsort::workbook
