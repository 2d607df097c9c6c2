// Cell records of BIFF2 to BIFF8. From BIFF3 on a cell starts with row, column and cell
// format (XF) index, 2 bytes each; BIFF2 records have 3 bytes of attributes in place of the XF
// index, the second of which names the number format itself. The layout goes with the record
// type, whatever the file's version says.
#include "xls_sheet.h"

#include <cstring>

#include "binary_read.h"
#include "workbook.h"

namespace acctsort::workbook {
namespace {

constexpr uint16_t kEof = 0x000A;
constexpr uint16_t kWsBool = 0x0081;

bool IsBof(uint16_t type) {
  return type == 0x0809 || type == 0x0009 || type == 0x0209 || type == 0x0409;
}

double RkNumber(uint32_t rk) {
  double value;
  if (rk & 2) {
    value = static_cast<double>(static_cast<int32_t>(rk) >> 2);
  } else {
    const uint64_t bits = static_cast<uint64_t>(rk & 0xFFFFFFFC) << 32;
    std::memcpy(&value, &bits, sizeof value);
  }
  return rk & 1 ? value / 100 : value;
}

class SheetReader {
 public:
  SheetReader(BiffRecords& records, XlsGlobals& globals, SheetData& sheet)
      : records_(records),
        g_(globals),
        sheet_(sheet),
        max_rows_(globals.version == 8 ? 65536 : 16384) {}

  bool Read() {
    BiffRecord r;
    if (!records_.Next(r) || !IsBof(r.type) || r.body.size() < 4)
      records_.Fail("a sheet does not start with a BOF record");
    if (U16(r.body.data() + 2) != 0x0010) return false;  // chart, macro sheet, module
    int depth = 0;                                       // charts embedded in the sheet
    while (true) {
      if (!records_.Next(r)) records_.Fail("the worksheet ends before its EOF record");
      if (IsBof(r.type)) {
        ++depth;
      } else if (r.type == kEof) {
        if (depth-- == 0) break;
      } else if (depth == 0) {
        if (r.type == kWsBool && !any_cell_ && g_.version >= 5 && !r.body.empty() &&
            (r.body[0] & 0x10))
          return false;  // a dialog sheet
        Record(r);
      }
    }
    Flush();
    return true;
  }

 private:
  void Record(const BiffRecord& r) {
    const std::string_view b = r.body;
    if (r.type != 0x0207 && r.type != 0x0007 && r.type != 0x04BC && r.type != 0x0221 &&
        r.type != 0x0021 && r.type != 0x0236 && r.type != 0x0036)
      pending_ = false;  // shared, array and table formulas may stand before the STRING
    switch (r.type) {
      case 0x00FD: {  // LABELSST
        Need(r, 10);
        const uint32_t index = U32(b.data() + 6);
        if (index >= g_.strings.Size())
          records_.Fail(r, "SST index " + std::to_string(index) + " out of range");
        Put(r, U16(b.data()), U16(b.data() + 2), CellValue::Text(g_.strings.Get(index)));
        break;
      }
      case 0x0203:  // NUMBER
        Need(r, 14);
        PutNumber(r, false, F64(b.data() + 6));
        break;
      case 0x0003:  // NUMBER, BIFF2
        Need(r, 15);
        PutNumber(r, true, F64(b.data() + 7));
        break;
      case 0x0002:  // INTEGER, BIFF2
        Need(r, 9);
        PutNumber(r, true, U16(b.data() + 7));
        break;
      case 0x027E:  // RK
        Need(r, 10);
        PutNumber(r, false, RkNumber(U32(b.data() + 6)));
        break;
      case 0x00BD: {  // MULRK: row, first column, (XF, RK) pairs, last column
        Need(r, 12);
        const uint32_t row = U16(b.data()), first = U16(b.data() + 2);
        for (size_t k = 0; 6 + 6 * k + 6 <= b.size(); ++k) {
          const char* p = b.data() + 4 + 6 * k;
          const DateKind kind = g_.KindOfXf(U16(p));
          Put(r, row, first + static_cast<uint32_t>(k),
              CellValue::Number(RkNumber(U32(p + 2)), kind, g_.date1904));
        }
        break;
      }
      case 0x0204:  // LABEL
      case 0x00D6:  // RSTRING: the same, with formatting runs after the text
        Need(r, 8);
        PutString(r, 6, 2);
        break;
      case 0x0004:  // LABEL, BIFF2
        Need(r, 8);
        PutString(r, 7, 1);
        break;
      case 0x0205:    // BOOLERR
      case 0x0005: {  // BIFF2
        const size_t at = r.type == 0x0005 ? 7 : 6;
        Need(r, at + 2);
        const char* p = b.data() + at;
        Put(r, U16(b.data()), U16(b.data() + 2),
            p[1] ? CellValue::ErrorCode(static_cast<uint8_t>(p[0])) : CellValue::Boolean(p[0]));
        break;
      }
      case 0x0006:    // FORMULA (BIFF2, BIFF5, BIFF8)
      case 0x0206:    // BIFF3
      case 0x0406: {  // BIFF4
        const bool attributes = r.type == 0x0006 && g_.version < 5;  // the BIFF2 layout
        Need(r, (attributes ? 7 : 6) + 8);
        Formula(r, b.data() + (attributes ? 7 : 6), attributes);
        break;
      }
      case 0x0207:  // STRING: the text result of the formula before it
      case 0x0007:
        if (pending_) FormulaString(r);
        pending_ = false;
        break;
      default:
        if (g_.version <= 4) Globals(r);
        break;
    }
  }

  // BIFF2-BIFF4 keep these in the worksheet's own stream.
  void Globals(const BiffRecord& r) {
    const std::string_view b = r.body;
    switch (r.type) {
      case 0x002F:
        throw WorkbookError(records_.File(), "the workbook is password protected");
      case 0x0042:
        if (b.size() >= 2) g_.SetCodePage(U16(b.data()));
        break;
      case 0x0022:
        if (b.size() >= 2) g_.date1904 = U16(b.data()) == 1;
        break;
      case 0x001E:    // FORMAT, BIFF2 and BIFF3
      case 0x041E: {  // BIFF4, two bytes more in front
        const size_t at = r.type == 0x041E ? 2 : 0;
        Need(r, at + 1);
        const size_t count = static_cast<unsigned char>(b[at]);
        if (b.size() < at + 1 + count) records_.Fail(r, "its data run past the record");
        std::string code;
        g_.AppendBytes(b.substr(at + 1, count), code);
        g_.AddFormat(0, code);
        break;
      }
      case 0x0043:  // XF, BIFF2
        Need(r, 3);
        g_.AddXf(static_cast<uint16_t>(b[2] & 0x3F));
        break;
      case 0x0243:  // BIFF3
      case 0x0443:  // BIFF4
        Need(r, 2);
        g_.AddXf(static_cast<unsigned char>(b[1]));
        break;
      default:
        break;
    }
  }

  void Need(const BiffRecord& r, size_t bytes) const {
    if (r.body.size() < bytes) records_.Fail(r, "record too short");
  }

  void Formula(const BiffRecord& r, const char* result, bool attributes) {
    const uint32_t row = U16(r.body.data()), column = U16(r.body.data() + 2);
    if (U16(result + 6) != 0xFFFF) {
      PutNumber(r, attributes, F64(result));
      return;
    }
    switch (result[0]) {
      case 0:  // text, in the STRING record that follows
        Check(r, row, column);
        pending_ = true;
        pending_row_ = row;
        pending_column_ = column;
        break;
      case 1:
        Put(r, row, column, CellValue::Boolean(result[2]));
        break;
      case 2:
        Put(r, row, column, CellValue::ErrorCode(static_cast<uint8_t>(result[2])));
        break;
      default:  // empty text
        break;
    }
  }

  void FormulaString(const BiffRecord& r) {
    std::string& out = Begin(pending_row_, pending_column_);
    if (g_.version == 8) {
      ContinuedReader reader(records_);
      reader.Start(r);
      while (records_.NextIsContinue()) {
        BiffRecord next;
        records_.Next(next);
        reader.Add(next);
      }
      reader.Utf16String(2, out);
    } else {
      const size_t wide = g_.version == 2 ? 1 : 2;
      Need(r, wide);
      const size_t count = wide == 1 ? static_cast<unsigned char>(r.body[0]) : U16(r.body.data());
      if (r.body.size() < wide + count) records_.Fail(r, "its data run past the record");
      g_.AppendBytes(r.body.substr(wide, count), out);
    }
    End(pending_column_);
  }

  // LABEL and RSTRING: the text at `at`, its length `count_bytes` wide.
  void PutString(const BiffRecord& r, size_t at, int count_bytes) {
    const uint32_t row = U16(r.body.data()), column = U16(r.body.data() + 2);
    Check(r, row, column);
    std::string& out = Begin(row, column);
    if (g_.version == 8) {
      ContinuedReader reader(records_);
      reader.Start(r);
      reader.Skip(at);
      const size_t count = U16(r.body.data() + at);
      const uint8_t flags = r.body.size() > at + 2 ? static_cast<uint8_t>(r.body[at + 2]) : 0;
      const size_t width = flags & 1 ? 2 : 1;
      const size_t room = r.body.size() > at + 3 ? (r.body.size() - at - 3) / width : 0;
      if (count > room && (flags & 0x0C) == 0 && r.body.size() > at + 2) {
        reader.Skip(3);
        reader.Characters(static_cast<uint32_t>(room), flags & 1, out);
        CutText();
      } else {
        reader.Utf16String(count_bytes, out);
      }
    } else {
      size_t count =
          count_bytes == 1 ? static_cast<unsigned char>(r.body[at]) : U16(r.body.data() + at);
      at += static_cast<size_t>(count_bytes);
      if (r.body.size() < at + count) {
        count = r.body.size() - at;
        CutText();
      }
      g_.AppendBytes(r.body.substr(at, count), out);
    }
    End(column);
  }

  // Some writers give a text more characters than its record holds, and the records after
  // it are sound: the text is read up to the end of its record.
  void CutText() { sheet_.AddNote("texts longer than their record cut at its end"); }

  // `attributes`: a record of the BIFF2 layout, which some writers use in BIFF3 and BIFF4
  // files too; its second attribute byte names the number format.
  void PutNumber(const BiffRecord& r, bool attributes, double number) {
    const DateKind kind = attributes ? g_.KindOfFormat(static_cast<uint16_t>(r.body[5] & 0x3F))
                                     : g_.KindOfXf(U16(r.body.data() + 4));
    Put(r, U16(r.body.data()), U16(r.body.data() + 2),
        CellValue::Number(number, kind, g_.date1904));
  }

  void Put(const BiffRecord& r, uint32_t row, uint32_t column, const CellValue& value) {
    Check(r, row, column);
    AppendCellText(value, Begin(row, column));
    End(column);
  }

  void Check(const BiffRecord& r, uint32_t row, uint32_t column) {
    any_cell_ = true;
    if (row >= max_rows_ || column >= 256)
      records_.Fail(r, "cell (row " + std::to_string(row + 1) + ", column " +
                           std::to_string(column + 1) + ") is outside the sheet's " +
                           std::to_string(max_rows_) + " x 256 cells");
  }

  std::string& Begin(uint32_t row, uint32_t) {
    if (row != row_) {
      Flush();
      row_ = row;
    }
    mark_ = builder_.Mark();
    return builder_.Scratch();
  }

  void End(uint32_t column) {
    if (builder_.Mark() > mark_) builder_.CommitFrom(column, mark_);
  }

  void Flush() {
    if (!builder_.Empty()) sheet_.PutRow(row_, builder_.Build());
    builder_.Clear();
  }

  BiffRecords& records_;
  XlsGlobals& g_;
  SheetData& sheet_;
  const uint32_t max_rows_;
  RowBuilder builder_;
  uint32_t row_ = 0;
  size_t mark_ = 0;
  bool any_cell_ = false;
  bool pending_ = false;
  uint32_t pending_row_ = 0, pending_column_ = 0;
};

}  // namespace

void XlsStrings::Read(BiffRecords& records, const BiffRecord& sst) {
  ContinuedReader reader(records);
  reader.Start(sst);
  while (records.NextIsContinue()) {
    BiffRecord next;
    records.Next(next);
    reader.Add(next);
  }
  reader.U32();  // strings used in the workbook
  const uint32_t unique = reader.U32();
  // Each string takes at least three bytes: the count does not make us reserve more.
  spans_.reserve(std::min<size_t>(unique, sst.body.size() / 3 + 1));
  for (uint32_t i = 0; i < unique && !reader.AtEnd(); ++i) {
    const size_t at = text_.size();
    reader.Utf16String(2, text_);
    if (text_.size() > UINT32_MAX) records.Fail(sst, "the shared strings are too large");
    spans_.emplace_back(static_cast<uint32_t>(at), static_cast<uint32_t>(text_.size() - at));
  }
}

void XlsGlobals::AppendBytes(ContinuedReader& reader, size_t count, std::string& out) {
  raw_.clear();
  for (size_t i = 0; i < count; ++i) raw_.push_back(static_cast<char>(reader.U8()));
  AppendBytes(raw_, out);
}

void XlsGlobals::AppendBytes(std::string_view bytes, std::string& out) const {
  code_page_->Append(bytes, out);
}

void XlsGlobals::AddFormat(uint16_t id, std::string_view code) {
  if (version >= 5)
    formats_.Add(id, code);
  else
    position_kinds_.push_back(DateKindOfCode(code));
  stale_ = true;
}

DateKind XlsGlobals::KindOfFormat(uint16_t format) const {
  return format < position_kinds_.size() ? position_kinds_[format] : DateKind::kNone;
}

void XlsGlobals::Refresh() {
  xf_kinds_.resize(xf_formats_.size());
  for (size_t i = 0; i < xf_formats_.size(); ++i)
    xf_kinds_[i] = version >= 5 ? formats_.KindOf(xf_formats_[i]) : KindOfFormat(xf_formats_[i]);
  stale_ = false;
}

bool ReadXlsSheet(BiffRecords& records, XlsGlobals& globals, SheetData& sheet) {
  return SheetReader(records, globals, sheet).Read();
}

}  // namespace acctsort::workbook
