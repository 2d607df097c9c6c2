// The worksheet part of a binary workbook: between BrtBeginSheetData and BrtEndSheetData, a
// BrtRowHdr (row from 0) precedes the cells of its row. A cell record starts with its column
// (from 0) and its cell format (24 bits); the "short" cell records leave the column out, which
// is then the one after the previous cell's. Formula cells carry their last result before the
// formula itself, which is not needed.
#include "xlsb_sheet.h"

#include <algorithm>
#include <cstring>

#include "cell_value.h"
#include "xlsb_records.h"

namespace acctsort::workbook {
namespace {

enum : uint32_t {
  kBrtRowHdr = 0,
  kBrtCellBlank = 1,
  kBrtCellRk = 2,
  kBrtCellError = 3,
  kBrtCellBool = 4,
  kBrtCellReal = 5,
  kBrtCellSt = 6,
  kBrtCellIsst = 7,
  kBrtFmlaString = 8,
  kBrtFmlaNum = 9,
  kBrtFmlaBool = 10,
  kBrtFmlaError = 11,
  kBrtShortBlank = 12,
  kBrtShortRk = 13,
  kBrtShortError = 14,
  kBrtShortBool = 15,
  kBrtShortReal = 16,
  kBrtShortSt = 17,
  kBrtShortIsst = 18,
  kBrtCellRString = 62,
  kBrtBeginSheetData = 145,
  kBrtEndSheetData = 146,
};

// An RK number: 30 bits of an integer or of a double's high word, perhaps hundredths.
double RkValue(uint32_t rk) {
  double value;
  if (rk & 2) {
    value = static_cast<double>(static_cast<int32_t>(rk) >> 2);
  } else {
    const uint64_t bits = static_cast<uint64_t>(rk & 0xFFFFFFFCu) << 32;
    std::memcpy(&value, &bits, sizeof value);
  }
  return (rk & 1) ? value / 100 : value;
}

class SheetRecords {
 public:
  SheetRecords(SharedStrings& strings, const std::vector<DateKind>& formats, bool date1904,
               SheetData& sheet, uint64_t budget)
      : strings_(strings), formats_(formats), date1904_(date1904), sheet_(sheet), budget_(budget) {}

  bool Record(uint32_t type, std::string_view payload) {
    if (!in_data_) {
      in_data_ = type == kBrtBeginSheetData;
      return true;
    }
    if (type == kBrtEndSheetData) {
      FlushRow();
      return false;  // nothing after the cells matters
    }
    if (type == kBrtRowHdr) {
      FlushRow();
      XlsbFields f(payload);
      const uint32_t row = f.U32();
      if (row >= static_cast<uint32_t>(kMaxSheetRows))
        throw XlsbFormatError("row " + std::to_string(row + 1ull) +
                              " is beyond the sheet's limits");
      row_ = row;
      in_row_ = true;
      next_column_ = 0;
      return true;
    }
    if (type <= kBrtShortIsst || type == kBrtCellRString) Cell(type, payload);
    return true;
  }

  void FlushRow() {
    if (!in_row_ || builder_.Empty()) return;
    CellRow cells = builder_.Build();
    used_ += cells.HeapBytes();
    // Sparse rows cost 4 bytes per column up to their last cell: bound what a small part can
    // make us allocate.
    if (used_ > budget_)
      throw XlsbFormatError("the worksheet needs far more memory than its size explains");
    sheet_.PutRow(row_, std::move(cells));
  }

 private:
  void Cell(uint32_t type, std::string_view payload) {
    if (!in_row_) throw XlsbFormatError("cell before the first row");
    XlsbFields f(payload);
    const bool shortCell = type >= kBrtShortBlank && type <= kBrtShortIsst;
    const uint32_t column = shortCell ? next_column_ : f.U32();
    if (column >= static_cast<uint32_t>(kMaxSheetColumns))
      throw XlsbFormatError("cell beyond column 16384");
    next_column_ = column + 1;
    const uint32_t style = f.U32() & 0xFFFFFF;
    CellValue value;
    switch (type) {
      case kBrtCellBlank:
      case kBrtShortBlank:
        return;  // formatted but empty: not part of the used range
      case kBrtCellRk:
      case kBrtShortRk:
        value = Number(RkValue(f.U32()), style);
        break;
      case kBrtCellReal:
      case kBrtShortReal:
      case kBrtFmlaNum:
        value = Number(f.F64(), style);
        break;
      case kBrtCellError:
      case kBrtShortError:
      case kBrtFmlaError:
        value = CellValue::ErrorCode(f.U8());
        break;
      case kBrtCellBool:
      case kBrtShortBool:
      case kBrtFmlaBool:
        value = CellValue::Boolean(f.U8() != 0);
        break;
      case kBrtCellIsst:
      case kBrtShortIsst:
        value = CellValue::Text(strings_.Get(f.U32(), sheet_.File(), seen_strings_));
        break;
      case kBrtCellRString:
        f.U8();  // rich-text and phonetic flags; the runs after the text are left out
        [[fallthrough]];
      case kBrtCellSt:
      case kBrtShortSt:
      case kBrtFmlaString:
        text_.clear();
        f.WideString(text_);
        value = CellValue::Text(text_);
        break;
      default:
        return;
    }
    if (!sheet_.Keeps(column + 1)) {
      sheet_.NoteExtent(row_ + 1, column + 1);
      return;
    }
    const size_t mark = builder_.Mark();
    AppendCellText(value, builder_.Scratch());
    builder_.CommitFrom(column, mark);
  }

  CellValue Number(double value, uint32_t style) const {
    return CellValue::Number(value, style < formats_.size() ? formats_[style] : DateKind::kNone,
                             date1904_);
  }

  SharedStrings& strings_;
  const std::vector<DateKind>& formats_;
  const bool date1904_;
  SheetData& sheet_;
  const uint64_t budget_;
  uint64_t used_ = 0;
  RowBuilder builder_;
  std::string text_;  // an inline string, decoded
  uint32_t seen_strings_ = 0;
  uint32_t row_ = 0, next_column_ = 0;
  bool in_data_ = false, in_row_ = false;
};

}  // namespace

void ReadXlsbWorksheet(const ZipArchive& zip, const std::string& part, SharedStrings& strings,
                       const std::vector<DateKind>& formats, bool date1904, SheetData& sheet,
                       const ReadProgress& progress) {
  const uint64_t budget = std::max<uint64_t>(256u << 20, 256 * zip.CompressedSize(part));
  SheetRecords records(strings, formats, date1904, sheet, budget);
  const uint64_t total = zip.InflatedSize(part);
  ForEachXlsbRecord(
      zip, sheet.File(), part,
      [&](uint32_t type, std::string_view payload) { return records.Record(type, payload); },
      [&](uint64_t done) {
        if (progress) progress(done, total);
      });
  records.FlushRow();
}

}  // namespace acctsort::workbook
