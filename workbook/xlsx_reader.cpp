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
#include <thread>

#include "shared_strings.h"
#include "text_encoding.h"
#include "value_text.h"
#include "xlsx_package.h"
#include "xml_scanner.h"
#include "zip_archive.h"

namespace acctsort::workbook {
namespace {

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() &&
         (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r'))
    s.remove_prefix(1);
  while (!s.empty() &&
         (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

template <typename T>
bool ParseWhole(std::string_view s, T& value) {
  s = Trimmed(s);
  const auto r = std::from_chars(s.data(), s.data() + s.size(), value);
  return r.ec == std::errc() && r.ptr == s.data() + s.size() && !s.empty();
}

class SharedStringsHandler final : public XmlScanHandler {
 public:
  explicit SharedStringsHandler(SharedStrings& table) : table_(table) {}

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
      if (!IsValidUtf8(decoded_)) throw std::runtime_error("invalid UTF-8 in a shared string");
      table_.Add(decoded_);
      in_item_ = false;
    }
  }
  void Text(std::string_view text) override {
    if (capture_) text_.append(text);
  }

 private:
  SharedStrings& table_;
  std::string text_;
  std::string decoded_;
  bool in_item_ = false;
  bool capture_ = false;
  int phonetic_ = 0;
};

enum class CellType : uint8_t { kNumber, kShared, kString, kInline, kBool, kError, kDate };

CellType TypeOf(std::string_view v) {
  if (v == "s") return CellType::kShared;
  if (v == "str") return CellType::kString;
  if (v == "inlineStr") return CellType::kInline;
  if (v == "b") return CellType::kBool;
  if (v == "e") return CellType::kError;
  if (v == "d") return CellType::kDate;
  return CellType::kNumber;
}

class SheetHandler final : public XmlScanHandler {
 public:
  SheetHandler(SheetData& sheet, SharedStrings& strings, const std::vector<DateKind>& formats,
               bool date1904)
      : sheet_(sheet), strings_(strings), formats_(formats), date1904_(date1904) {}

  void SetReader(XmlScanner* reader) { reader_ = reader; }

  void StartElement(std::string_view local, std::span<const XmlAttribute> atts) override {
    if (!in_data_) {
      in_data_ = local == "sheetData";
      return;
    }
    if (in_cell_) {
      if (local == "v") {
        capture_ = has_value_ = true;
      } else if (local == "is") {
        in_inline_ = true;
      } else if (local == "t") {
        if (in_inline_ && phonetic_ == 0) capture_ = has_value_ = true;
      } else if (local == "rPh") {
        ++phonetic_;
      }
      return;
    }
    if (local == "c" && in_row_) {
      StartCell(atts);
    } else if (local == "row") {
      StartRow(atts);
    }
  }

  void EndElement(std::string_view local) override {
    if (!in_data_) return;
    if (in_cell_) {
      if (local == "v" || local == "t") {
        capture_ = false;
      } else if (local == "rPh") {
        --phonetic_;
      } else if (local == "is") {
        in_inline_ = false;
      } else if (local == "c") {
        if (has_value_) EndCell();
        in_cell_ = false;
      }
      return;
    }
    if (local == "row") {
      sheet_.PutRow(row_, builder_.Build());
      next_row_ = row_ + 1;
      in_row_ = false;
    } else if (local == "sheetData") {
      in_data_ = false;
    }
  }

  void Text(std::string_view text) override {
    if (capture_) value_.append(text);
  }

 private:
  void StartRow(std::span<const XmlAttribute> atts) {
    uint32_t row = next_row_ + 1;  // from 1
    if (const std::string_view r = FindAttribute(atts, "r"); r.data()) {
      if (!ParseWhole(r, row) || row == 0)
        reader_->Fail("bad row number \"" + std::string(r) + "\"");
    }
    if (row > static_cast<uint32_t>(kMaxSheetRows))
      reader_->Fail("row " + std::to_string(row) + " is beyond the sheet's limits");
    row_ = row - 1;
    next_column_ = 0;
    in_row_ = true;
  }

  void StartCell(std::span<const XmlAttribute> atts) {
    column_ = next_column_;
    type_ = CellType::kNumber;
    style_ = 0;
    for (const XmlAttribute& a : atts) {
      if (a.name.size() != 1) continue;
      if (a.name[0] == 'r') {
        column_ = ParseColumn(a.value);
      } else if (a.name[0] == 't') {
        type_ = TypeOf(a.value);
      } else if (a.name[0] == 's') {
        if (!ParseWhole(a.value, style_)) style_ = 0;
      }
    }
    next_column_ = column_ + 1;
    value_.clear();
    in_cell_ = true;
    has_value_ = capture_ = in_inline_ = false;
    phonetic_ = 0;
  }

  // Column (from 0) of a reference such as "AB12"; the row part is checked, not used.
  uint32_t ParseColumn(std::string_view ref) {
    uint32_t column = 0;
    size_t i = 0;
    while (i < ref.size() && i < 4 && ref[i] >= 'A' && ref[i] <= 'Z')
      column = column * 26 + static_cast<uint32_t>(ref[i++] - 'A' + 1);
    uint32_t row = 0;
    const size_t digits = i;
    while (i < ref.size() && i - digits < 8 && ref[i] >= '0' && ref[i] <= '9')
      row = row * 10 + static_cast<uint32_t>(ref[i++] - '0');
    if (column == 0 || i == digits || i != ref.size() || row == 0)
      reader_->Fail("bad cell reference \"" + std::string(ref) + "\"");
    if (column > static_cast<uint32_t>(kMaxSheetColumns) ||
        row > static_cast<uint32_t>(kMaxSheetRows))
      reader_->Fail("cell reference " + std::string(ref) + " is beyond the sheet's limits");
    return column - 1;
  }

  void EndCell() {
    if (column_ >= static_cast<uint32_t>(kMaxSheetColumns))
      reader_->Fail("cell beyond column 16384");
    std::string& out = builder_.Scratch();
    const size_t mark = builder_.Mark();
    switch (type_) {
      case CellType::kShared: {
        uint32_t index = 0;
        if (!ParseWhole(std::string_view(value_), index))
          reader_->Fail("bad shared string index \"" + value_ + "\"");
        out.append(strings_.Get(index, sheet_.File()));
        break;
      }
      case CellType::kString:
      case CellType::kInline:
        AppendUnescaped(value_, out);
        break;
      case CellType::kBool: {
        const std::string_view v = Trimmed(value_);
        out.append(v == "1" || v == "true" ? "TRUE" : v == "0" || v == "false" ? "FALSE" : v);
        break;
      }
      case CellType::kError:
        out.append(value_);
        break;
      case CellType::kDate:
        AppendIsoDate(out);
        break;
      case CellType::kNumber: {
        if (Trimmed(value_).empty()) break;
        double number;
        if (!ParseWhole(std::string_view(value_), number))
          reader_->Fail("bad number \"" + value_ + "\"");
        const DateKind kind = style_ < formats_.size() ? formats_[style_] : DateKind::kNone;
        if (kind == DateKind::kNone) {
          AppendNumber(number, out);
        } else {
          AppendDate(number, date1904_, kind, out);
        }
        break;
      }
    }
    builder_.CommitFrom(column_, mark);
  }

  // t="d": "YYYY-MM-DD[THH:MM:SS...]" shown by the cell's format, or by what it holds.
  void AppendIsoDate(std::string& out) {
    const std::string_view v = Trimmed(value_);
    const std::string_view date = v.substr(0, std::min<size_t>(v.size(), 10));
    const std::string_view time = v.size() >= 19 && v[10] == 'T' ? v.substr(11, 8) : "";
    DateKind kind = style_ < formats_.size() ? formats_[style_] : DateKind::kNone;
    if (kind == DateKind::kNone)
      kind = time.empty() || time == "00:00:00" ? DateKind::kDate : DateKind::kDateTime;
    if (kind != DateKind::kTime) out.append(date);
    if (kind == DateKind::kDateTime) out.push_back(' ');
    if (kind != DateKind::kDate) out.append(time.empty() ? "00:00:00" : time);
  }

  SheetData& sheet_;
  SharedStrings& strings_;
  const std::vector<DateKind>& formats_;
  const bool date1904_;
  XmlScanner* reader_ = nullptr;
  RowBuilder builder_;
  std::string value_;
  uint32_t row_ = 0, next_row_ = 0, column_ = 0, next_column_ = 0, style_ = 0;
  CellType type_ = CellType::kNumber;
  int phonetic_ = 0;
  bool in_data_ = false, in_row_ = false, in_cell_ = false, in_inline_ = false;
  bool capture_ = false, has_value_ = false;
};

void ParseSharedStrings(const FileBytes& bytes, const std::string& file, const std::string& part,
                        SharedStrings& table) {
  try {
    ZipArchive zip(bytes.begin(), bytes.size, file);  // libzip handles are not shared
    SharedStringsHandler handler(table);
    XmlScanner reader(file, part, handler);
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
  const WorkbookParts parts = FindWorkbookParts(zip, file);
  if (!zip.Has(parts.worksheet))
    throw WorkbookError(file, parts.worksheet + ": part missing from the package");
  const std::vector<DateKind> formats =
      parts.styles.empty() ? std::vector<DateKind>{} : ReadCellFormats(zip, file, parts.styles);

  SharedStrings strings;
  std::thread producer;
  if (parts.sharedStrings.empty()) {
    strings.Finish();
  } else {
    if (!zip.Has(parts.sharedStrings))
      throw WorkbookError(file, parts.sharedStrings + ": part missing from the package");
    producer = std::thread(ParseSharedStrings, std::cref(bytes), std::cref(file),
                           std::cref(parts.sharedStrings), std::ref(strings));
  }
  struct Join {
    SharedStrings& strings;
    std::thread& thread;
    ~Join() {
      strings.Cancel();
      if (thread.joinable()) thread.join();
    }
  } join{strings, producer};

  SheetHandler handler(sheet, strings, formats, parts.date1904);
  XmlScanner reader(file, parts.worksheet, handler);
  handler.SetReader(&reader);
  const uint64_t total = zip.InflatedSize(parts.worksheet);
  uint64_t done = 0;
  zip.Stream(parts.worksheet, [&](const char* data, size_t size) {
    reader.Feed(data, size);
    done += size;
    if (progress) progress(done, total);
    return true;
  });
  reader.Finish();
  strings.Wait();
  sheet.Finish();
}

}  // namespace acctsort::workbook
