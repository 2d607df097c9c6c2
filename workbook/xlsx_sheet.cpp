// The worksheet part: <sheetData> holds <row r="N"> elements with <c r="B3" t="TYPE"
// s="STYLE"><v>VALUE</v></c> cells. Types: s (index into the shared strings), str (formula
// text), inlineStr (<is> runs, phonetic runs left out), b, e, d (ISO date) and n (number, the
// default); a number shows as a date when its style's format is a date format.
//
// A big part is cut into segments just before a "<row" tag while it is inflated, and the
// segments are scanned at once, each as if it started between two rows of <sheetData>. The
// guess holds when the segment before ended between two rows, and this one takes no row
// number from the rows before it; where it fails, the rest is scanned again (SegmentedScan).
// Rows too long to leave a cut point are not collected whole: from there on the part is
// scanned while it is inflated.
#include "xlsx_sheet.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstring>
#include <memory>

#include "cell_value.h"
#include "formula/evaluator.h"
#include "plain_elements.h"
#include "segmented_scan.h"
#include "text_encoding.h"
#include "trimmed.h"
#include "workbook.h"
#include "xml_scanner.h"

namespace acctsort::workbook {
namespace {

template <typename T>
bool ParseWhole(std::string_view s, T& value) {
  // Most values are a few plain digits: read them here, exactly as from_chars would.
  if (!s.empty() && s.size() <= 9) {
    uint32_t n = 0;
    size_t i = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
      n = n * 10 + static_cast<uint32_t>(s[i] - '0');
    if (i == s.size()) {
      value = static_cast<T>(n);
      return true;
    }
  }
  s = Trimmed(s);
  const auto r = std::from_chars(s.data(), s.data() + s.size(), value);
  return r.ec == std::errc() && r.ptr == s.data() + s.size() && !s.empty();
}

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

// The <f> elements of one segment, and with `typed` the cells the formula engine cannot
// take from their text.
struct FormulaCells {
  explicit FormulaCells(bool t) : typed(t) {}
  const bool typed;
  formula::SheetCells cells;
  std::string text;  // of the <f> being read
  formula::InputFormula current;
  bool in_formula = false, in_text = false;

  void Start(std::span<const XmlAttribute> atts) {
    in_formula = true;
    in_text = typed;
    text.clear();
    current = {};
    if (!typed) return;
    for (const XmlAttribute& a : atts) {
      if (a.name == "t") {
        current.type = a.value == "shared"  ? formula::InputFormula::Type::kShared
                       : a.value == "array" ? formula::InputFormula::Type::kArray
                                            : formula::InputFormula::Type::kNormal;
      } else if (a.name == "ref") {
        current.ref_length = static_cast<uint32_t>(a.value.size());
        current.ref = cells.Store(a.value);
      } else if (a.name == "si") {
        ParseWhole(a.value, current.shared_index);
      }
    }
  }
  void End(uint32_t row, uint32_t column, bool stored, DateKind kind) {
    in_formula = in_text = false;
    cells.formulas_without_values |= !stored;
    cells.has_formulas = true;
    if (!typed) return;
    current.row = row;
    current.column = column;
    current.cached = stored;
    current.date = kind;
    current.length = static_cast<uint32_t>(text.size());
    current.text = cells.Store(text);
    cells.formulas.push_back(current);
  }
  // A cell whose text does not tell what it holds (text that reads as a number, a number
  // shown as a date or with more digits than its text keeps).
  void AddCell(uint32_t row, uint32_t column, CellType type, DateKind kind, bool date1904,
               std::string_view value, const std::string& out, size_t mark) {
    // Most cells are plain numbers: their text is the number.
    if (type == CellType::kNumber && kind == DateKind::kNone && IsNumberAsWritten(value)) return;
    const std::string_view shown = std::string_view(out).substr(mark);
    formula::InputCell c;
    c.row = row;
    c.column = column;
    double number = 0;
    formula::Error error;
    auto read = [&] { return formula::KindOfText(shown, date1904, number, error); };
    switch (type) {
      case CellType::kNumber:
      case CellType::kDate:
        // A number with more digits than its text keeps is taken to 15 digits, as shown; a
        // date to the second. Only a number the text does not give back needs a cell.
        if (read() == formula::Value::Kind::kNumber) return;
        c.kind = formula::Value::Kind::kNumber;
        if (type == CellType::kDate
                ? !formula::TextToNumber(Trimmed(value).substr(0, 10), c.number, date1904)
                : !ParseWhole(Trimmed(value), c.number))
          return;
        break;
      case CellType::kBool:
        if (read() == formula::Value::Kind::kBool) return;
        c.kind = formula::Value::Kind::kText;
        break;
      case CellType::kError:
        if (read() == formula::Value::Kind::kError) return;
        c.kind = formula::Value::Kind::kError;
        break;
      default:
        if (!shown.empty()) {
          // Text that starts with a letter other than T or F reads as text.
          const char first = shown[0];
          if (first != 'T' && first != 'F' && first != '#' && (first < '0' || first > '9') &&
              first != '-')
            return;
          if (read() == formula::Value::Kind::kText) return;
        }
        c.kind = formula::Value::Kind::kText;  // also "": an empty text is not an empty cell
        break;
    }
    if (c.kind == formula::Value::Kind::kText || c.kind == formula::Value::Kind::kError) {
      c.length = static_cast<uint32_t>(shown.size());
      c.text = cells.Store(shown);
    }
    cells.cells.push_back(c);
  }
};

class SheetHandler final : public XmlScanHandler, public XmlShortcut {
 public:
  // `mid_sheet_data`: scanning starts between two rows of <sheetData>.
  // Memory budget: the row blocks of all segments together may take `budget` bytes.
  struct Budget {
    std::atomic<uint64_t> used{0};
    uint64_t limit = 0;
  };

  SheetHandler(const std::string& file, SharedStrings& strings,
               const std::vector<DateKind>& formats, bool date1904, bool mid_sheet_data,
               Budget& budget)
      : file_(file),
        budget_(budget),
        strings_(strings),
        formats_(formats),
        date1904_(date1904),
        in_data_(mid_sheet_data),
        row_known_(!mid_sheet_data) {}

  void SetReader(XmlScanner* reader) { reader_ = reader; }
  // Formulas (and with `typed` every cell) for the formula engine; see ReadWorksheet.
  void CollectFormulas(bool typed) { formulas_ = std::make_unique<FormulaCells>(typed); }
  FormulaCells* Formulas() { return formulas_.get(); }
  // Cells after column `columns` (from 1; 0 = none) are checked but not kept.
  void SetColumnCap(uint32_t columns) { column_cap_ = columns; }
  // Last row and column (from 1) of a cell left out by the cap; 0 when none was.
  uint32_t LeftOutRow() const { return left_out_row_; }
  uint32_t LeftOutColumn() const { return left_out_column_; }
  std::vector<std::pair<uint32_t, CellRow>>& Rows() { return rows_; }
  // A row without a number came before any numbered one: its number depends on what came
  // before the scan started.
  bool NeedsEarlierRows() const { return needs_earlier_rows_; }
  // In the state a scan that starts between two rows starts in.
  bool BetweenRows() const { return in_data_ && !in_row_; }

  void StartElement(std::string_view local, std::span<const XmlAttribute> atts) override {
    if (!in_data_) {
      in_data_ = local == "sheetData";
      return;
    }
    if (in_cell_) {
      if (local == "v") {
        // An inline string is the cell's text, whatever value it also carries.
        if (type_ != CellType::kInline || !inline_seen_) capture_ = has_value_ = true;
      } else if (local == "f") {
        if (formulas_) formulas_->Start(atts);
      } else if (local == "is") {
        if (!inline_seen_) value_.clear();
        in_inline_ = inline_seen_ = true;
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
      StartRow(FindAttribute(atts, "r"));
    } else if (local == "sheetData") {
      reader_->Fail("sheetData inside sheetData");
    }
  }

  void EndElement(std::string_view local) override {
    if (!in_data_) return;
    if (in_cell_) {
      if (local == "v" || local == "t") {
        capture_ = false;
      } else if (local == "f") {
        if (formulas_) formulas_->in_text = false;
      } else if (local == "rPh") {
        --phonetic_;
      } else if (local == "is") {
        in_inline_ = false;
      } else if (local == "c") {
        if (has_value_) EndCell(value_);
        if (formulas_ && formulas_->in_formula) EndFormula();
        in_cell_ = false;
      }
      return;
    }
    if (local == "row") {
      EndRow();
    } else if (local == "sheetData") {
      in_data_ = false;
    }
  }

  void Text(std::string_view text) override {
    if (capture_) value_.append(text);
    if (formulas_ && formulas_->in_text) formulas_->text.append(text);
  }

  // Plain rows and plain cells, read without the scanner; what the scanner would report for
  // them.
  size_t Take(std::string_view xml) override {
    if (!in_data_ || in_cell_) return 0;
    if (xml.size() > 4 && xml[1] == 'r') return TakeRow(xml);
    if (!in_row_) return 0;
    size_t taken = 0;
    PlainCell cell;
    while (const size_t length = ReadPlainCell(xml.substr(taken), cell)) {
      PutCell(xml.data() + taken, cell);
      taken += length;
      if (taken == xml.size() || xml[taken] != '<') break;
    }
    return taken;
  }

 private:
  // A whole row of plain cells, or nothing: its cells are only read once all are known plain.
  size_t TakeRow(std::string_view xml) {
    std::string_view ref;
    size_t at = ReadPlainRowStart(xml, ref);
    if (at == 0) return 0;
    row_cells_.clear();
    PlainCell cell;
    while (const size_t length = ReadPlainCell(xml.substr(at), cell)) {
      row_cells_.emplace_back(at, cell);
      at += length;
    }
    if (!xml.substr(at).starts_with("</row>")) return 0;
    reader_->Point(xml.data());
    StartRow(ref);
    for (const auto& [offset, plain] : row_cells_) PutCell(xml.data() + offset, plain);
    reader_->Point(xml.data() + at);
    EndRow();
    return at + 6;
  }

  // The plain cell at `at`.
  void PutCell(const char* at, const PlainCell& cell) {
    reader_->Point(at);
    column_ = next_column_;
    type_ = cell.type.data() ? TypeOf(cell.type) : CellType::kNumber;
    style_ = 0;
    if (cell.ref.data()) column_ = ParseColumn(cell.ref);
    if (cell.style.data() && !ParseWhole(cell.style, style_)) style_ = 0;
    next_column_ = column_ + 1;
    if (cell.has_value) {
      reader_->Point(at + cell.end_tag);
      EndCell(cell.value);
    }
  }

  // `r`: the row's r attribute; data() is nullptr when it has none.
  void StartRow(std::string_view r) {
    uint32_t row = next_row_ + 1;  // from 1
    if (r.data()) {
      if (!ParseWhole(r, row) || row == 0)
        reader_->Fail("bad row number \"" + std::string(r) + "\"");
    } else if (!row_known_) {
      needs_earlier_rows_ = true;
    }
    row_known_ = true;
    if (row > static_cast<uint32_t>(kMaxSheetRows))
      reader_->Fail("row " + std::to_string(row) + " is beyond the sheet's limits");
    row_ = row - 1;
    next_column_ = 0;
    in_row_ = true;
  }

  void EndRow() {
    rows_.emplace_back(row_, builder_.Build());
    // Sparse rows (one cell far to the right) cost 4 bytes per column up to it: bound what
    // a small part can make us allocate.
    if (budget_.used.fetch_add(rows_.back().second.HeapBytes()) > budget_.limit)
      reader_->Fail("the worksheet needs far more memory than its size explains");
    next_row_ = row_ + 1;
    in_row_ = false;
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
    has_value_ = capture_ = in_inline_ = inline_seen_ = false;
    phonetic_ = 0;
  }

  // Column (from 0) of a reference such as "AB12"; the row part is checked, not used.
  uint32_t ParseColumn(std::string_view ref) {
    uint32_t column = 0;
    size_t i = 0;
    // Some writers use lower-case letters.
    for (; i < ref.size() && i < 4; ++i) {
      const char c = ref[i];
      if (c >= 'A' && c <= 'Z')
        column = column * 26 + static_cast<uint32_t>(c - 'A' + 1);
      else if (c >= 'a' && c <= 'z')
        column = column * 26 + static_cast<uint32_t>(c - 'a' + 1);
      else
        break;
    }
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

  void EndCell(std::string_view value) {
    if (column_ >= static_cast<uint32_t>(kMaxSheetColumns))
      reader_->Fail("cell beyond column 16384");
    std::string& out = builder_.Scratch();
    const size_t mark = builder_.Mark();
    switch (type_) {
      case CellType::kShared: {
        if (Trimmed(value).empty()) break;  // <v/>: an empty cell
        uint32_t index = 0;
        if (!ParseWhole(value, index))
          reader_->Fail("bad shared string index \"" + std::string(value) + "\"");
        AppendCellText(CellValue::Text(strings_.Get(index, file_, seen_strings_)), out);
        break;
      }
      case CellType::kString:
      case CellType::kInline:
        AppendUnescaped(value, out);
        break;
      case CellType::kBool: {
        const std::string_view v = Trimmed(value);
        const bool is_true = v == "1" || v == "true";
        AppendCellText(
            is_true || v == "0" || v == "false" ? CellValue::Boolean(is_true) : CellValue::Text(v),
            out);
        break;
      }
      case CellType::kError:
        AppendCellText(CellValue::Error(value), out);
        break;
      case CellType::kDate:
        AppendIsoDate(value, out);
        break;
      case CellType::kNumber: {
        const DateKind kind = style_ < formats_.size() ? formats_[style_] : DateKind::kNone;
        if (kind == DateKind::kNone && IsNumberAsWritten(value)) {
          out.append(value);
          break;
        }
        std::string_view digits = Trimmed(value);
        if (digits.empty()) break;
        // "+7" is a number too, though from_chars takes no plus sign.
        if (digits.size() > 1 && digits[0] == '+' && digits[1] != '-' && digits[1] != '+')
          digits.remove_prefix(1);
        double number;
        if (!ParseWhole(digits, number)) reader_->Fail("bad number \"" + std::string(value) + "\"");
        AppendCellText(CellValue::Number(number, kind, date1904_), out);
        break;
      }
    }
    if (formulas_ && formulas_->typed)
      formulas_->AddCell(row_, column_, type_,
                         style_ < formats_.size() ? formats_[style_] : DateKind::kNone, date1904_,
                         value, out, mark);
    if (column_cap_ != 0 && column_ >= column_cap_) {
      out.resize(mark);
      left_out_row_ = std::max(left_out_row_, row_ + 1);
      left_out_column_ = std::max(left_out_column_, column_ + 1);
      return;
    }
    builder_.CommitFrom(column_, mark);
  }

  void EndFormula() {
    const bool stored = has_value_ && (type_ == CellType::kString || type_ == CellType::kInline ||
                                       !Trimmed(value_).empty());
    const DateKind kind = style_ < formats_.size() ? formats_[style_] : DateKind::kNone;
    formulas_->End(row_, column_, stored, kind);
  }

  // t="d": "YYYY-MM-DD[THH:MM:SS...]" shown by the cell's format, or by what it holds.
  void AppendIsoDate(std::string_view value, std::string& out) {
    const std::string_view v = Trimmed(value);
    if (workbook::AppendIsoDate(v, style_ < formats_.size() ? formats_[style_] : DateKind::kNone,
                                out))
      return;
    // Text that is no ISO date at all: as much of it as fits.
    const std::string_view date = v.substr(0, std::min<size_t>(v.size(), 10));
    const std::string_view time = v.size() >= 19 && v[10] == 'T' ? v.substr(11, 8) : "";
    DateKind kind = style_ < formats_.size() ? formats_[style_] : DateKind::kNone;
    if (kind == DateKind::kNone)
      kind = time.empty() || time == "00:00:00" ? DateKind::kDate : DateKind::kDateTime;
    if (kind != DateKind::kTime) out.append(date);
    if (kind == DateKind::kDateTime) out.push_back(' ');
    if (kind != DateKind::kDate) out.append(time.empty() ? "00:00:00" : time);
  }

  const std::string& file_;
  Budget& budget_;
  SharedStrings& strings_;
  uint32_t seen_strings_ = 0;
  std::vector<std::pair<uint32_t, CellRow>> rows_;
  const std::vector<DateKind>& formats_;
  const bool date1904_;
  XmlScanner* reader_ = nullptr;
  std::unique_ptr<FormulaCells> formulas_;
  RowBuilder builder_;
  std::vector<std::pair<size_t, PlainCell>> row_cells_;  // offset in the xml taken, cell
  std::string value_;
  uint32_t row_ = 0, next_row_ = 0, column_ = 0, next_column_ = 0, style_ = 0;
  uint32_t column_cap_ = 0, left_out_row_ = 0, left_out_column_ = 0;
  CellType type_ = CellType::kNumber;
  int phonetic_ = 0;
  bool in_data_, row_known_;
  bool in_row_ = false, in_cell_ = false, in_inline_ = false, inline_seen_ = false;
  bool capture_ = false, has_value_ = false, needs_earlier_rows_ = false;
};

// The elements open between two rows of an unprefixed worksheet.
constexpr std::string_view kBetweenRows[] = {"worksheet", "sheetData"};

struct Segment {
  uint64_t offset = 0;  // in the inflated part
  uint64_t line_base = 0;
  std::unique_ptr<SheetHandler> handler;
  std::unique_ptr<XmlScanner> scanner;

  threads::PieceEnd End() const {
    return {scanner->Between(kBetweenRows) && handler->BetweenRows(), handler->NeedsEarlierRows()};
  }
};

// A cut point at or after `from`: the start of "<row" followed by white space, '>' or '/'.
size_t FindRowStart(std::string_view data, size_t from) {
  for (size_t at = data.find("<row", from); at != std::string::npos;
       at = data.find("<row", at + 1)) {
    if (at + 4 >= data.size()) return std::string::npos;
    const char c = data[at + 4];
    if (c == ' ' || c == '>' || c == '/' || c == '\t' || c == '\n' || c == '\r') return at;
  }
  return std::string::npos;
}

uint64_t CountLines(std::string_view text) {
  uint64_t n = 0;
  for (const char* p = text.data(); const void* lf = std::memchr(p, '\n', text.end() - p);
       p = static_cast<const char*>(lf) + 1)
    ++n;
  return n;
}

}  // namespace

void ReadWorksheet(const ZipArchive& zip, const std::string& file, const std::string& part,
                   SharedStrings& strings, const std::vector<DateKind>& formats, bool date1904,
                   SheetData& sheet, const ReadProgress& progress, formula::SheetCells* formulas,
                   bool typed) {
  SheetHandler::Budget budget;
  budget.limit = std::max<uint64_t>(256u << 20, 256 * zip.CompressedSize(part));
  std::vector<std::unique_ptr<Segment>> segments;
  uint64_t lines = 0, offset = 0;
  // Declared after the segments, so it waits for their scans before they go.
  threads::SegmentedScan scan;

  // The next segment, starting with `data`.
  auto add = [&](std::string_view data) {
    auto segment = std::make_unique<Segment>();
    const bool first = segments.empty();
    segment->line_base = lines;
    segment->offset = offset;
    lines += CountLines(data);
    offset += data.size();
    segment->handler =
        std::make_unique<SheetHandler>(file, strings, formats, date1904, !first, budget);
    segment->scanner = first ? std::make_unique<XmlScanner>(file, part, *segment->handler)
                             : std::make_unique<XmlScanner>(file, part, *segment->handler,
                                                            kBetweenRows, segment->line_base);
    segment->handler->SetReader(segment->scanner.get());
    segment->scanner->SetShortcut(segment->handler.get());
    segment->handler->SetColumnCap(sheet.ColumnCap());
    if (formulas) segment->handler->CollectFormulas(typed);
    segments.push_back(std::move(segment));
    return segments.back().get();
  };
  auto dispatch = [&](std::string data, bool last) {
    Segment* s = add(data);
    scan.Add([s, last, data = std::move(data)]() mutable {
      s->scanner->Adopt(std::move(data));
      if (last) s->scanner->Finish();
      return s->End();
    });
  };
  // A row longer than a segment leaves no place to cut: the rest of the part is scanned here
  // as it is inflated, so that no more than a piece of it is held at a time.
  Segment* streaming = nullptr;
  std::exception_ptr stream_error;
  auto stream = [&](auto&& step) {
    if (stream_error) return;
    try {
      step();
    } catch (...) {
      stream_error = std::current_exception();
    }
  };

  const uint64_t total = zip.InflatedSize(part);
  uint64_t done = 0;
  threads::StreamCutter cutter(4u << 20, 4, FindRowStart);
  std::string piece;
  std::exception_ptr cut_error;
  try {
    zip.Stream(part, [&](const char* data, size_t size) {
      done += size;
      if (progress) progress(done, total);
      if (streaming) {
        stream([&] { streaming->scanner->Feed(data, size); });
        return true;
      }
      if (scan.Failed()) return false;  // what comes later cannot change the outcome
      if (cutter.Append({data, size}, piece)) {
        dispatch(std::move(piece), false);
      } else if (cutter.Overlong()) {
        const std::string rest = cutter.Rest();
        streaming = add(rest);
        stream([&] { streaming->scanner->Feed(rest.data(), rest.size()); });
      }
      return true;
    });
  } catch (...) {
    cut_error = std::current_exception();
  }
  if (streaming) {
    if (!cut_error) stream([&] { streaming->scanner->Finish(); });
    scan.Add([s = streaming, &stream_error] {
      if (stream_error) std::rethrow_exception(stream_error);
      return s->End();
    });
  } else if (!scan.Failed()) {
    // After a failure to inflate, what came before it is scanned: it may have failed first.
    dispatch(cutter.Rest(), !cut_error);
  }

  const size_t accepted = scan.Finish(
      [&](size_t k) {
        // Rare: scan the rest again, continuing from the end of segment k.
        Segment& before = *segments[k];
        uint64_t skip = segments[k + 1]->offset;
        for (size_t j = k + 1; j < segments.size(); ++j) segments[j].reset();
        zip.Stream(part, [&](const char* data, size_t size) {
          if (skip >= size) {
            skip -= size;
            return true;
          }
          before.scanner->Feed(data + skip, size - skip);
          skip = 0;
          return true;
        });
        before.scanner->Finish();
      },
      cut_error);
  for (size_t k = 0; k < accepted; ++k) {
    for (auto& [row, cells] : segments[k]->handler->Rows()) sheet.PutRow(row, std::move(cells));
    sheet.NoteExtent(segments[k]->handler->LeftOutRow(), segments[k]->handler->LeftOutColumn());
    if (formulas) formulas->Append(std::move(segments[k]->handler->Formulas()->cells));
    segments[k].reset();
  }
}

}  // namespace acctsort::workbook
