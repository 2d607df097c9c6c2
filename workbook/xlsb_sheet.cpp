// The worksheet part of a binary workbook: between BrtBeginSheetData and BrtEndSheetData, a
// BrtRowHdr (row from 0) precedes the cells of its row. A cell record starts with its column
// (from 0) and its cell format (24 bits); the "short" cell records leave the column out, which
// is then the one after the previous cell's. Formula cells carry their last result before the
// formula itself, which is not needed.
#include "xlsb_sheet.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>

#include "cell_value.h"
#include "segmented_scan.h"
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
  kBrtEndSheet = 130,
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

// The records of one stretch of the sheet; its rows are collected for the caller.
class SheetRecords {
 public:
  // `mid_data`: the stretch starts inside the sheet data, at a row unless it needs the records
  // before it. `used` counts the row bytes of all stretches together, against `budget`.
  SheetRecords(SharedStrings& strings, const std::vector<DateKind>& formats, bool date1904,
               const SheetData& sheet, bool mid_data, std::atomic<uint64_t>& used, uint64_t budget)
      : strings_(strings),
        formats_(formats),
        date1904_(date1904),
        sheet_(sheet),
        budget_(budget),
        used_(used),
        mid_data_(mid_data),
        in_data_(mid_data) {}

  std::vector<std::pair<uint32_t, CellRow>>& Rows() { return rows_; }
  // Last row and column (from 1) of a cell the column cap left out; 0 when none was.
  uint32_t LeftOutRow() const { return left_out_row_; }
  uint32_t LeftOutColumn() const { return left_out_column_; }
  // A stretch that starts inside the sheet data began inside a row.
  bool NeedsEarlier() const { return needs_earlier_; }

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
    if (type <= kBrtShortIsst || type == kBrtCellRString) {
      if (!in_row_ && mid_data_) {
        needs_earlier_ = true;
        return false;
      }
      Cell(type, payload);
    }
    return true;
  }

  void FlushRow() {
    if (!in_row_ || builder_.Empty()) return;
    CellRow cells = builder_.Build();
    // Sparse rows cost 4 bytes per column up to their last cell: bound what a small part can
    // make us allocate.
    if (used_.fetch_add(cells.HeapBytes()) + cells.HeapBytes() > budget_)
      throw XlsbFormatError("the worksheet needs far more memory than its size explains");
    rows_.emplace_back(row_, std::move(cells));
  }

 private:
  void Cell(uint32_t type, std::string_view payload) {
    if (!in_row_) throw XlsbFormatError("cell before the first row");
    XlsbFields f(payload);
    const bool short_cell = type >= kBrtShortBlank && type <= kBrtShortIsst;
    const uint32_t column = short_cell ? next_column_ : f.U32();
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
      left_out_row_ = std::max(left_out_row_, row_ + 1);
      left_out_column_ = std::max(left_out_column_, column + 1);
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
  const SheetData& sheet_;
  const uint64_t budget_;
  std::atomic<uint64_t>& used_;
  std::vector<std::pair<uint32_t, CellRow>> rows_;
  uint32_t left_out_row_ = 0, left_out_column_ = 0;
  RowBuilder builder_;
  std::string text_;  // an inline string, decoded
  uint32_t seen_strings_ = 0;
  uint32_t row_ = 0, next_column_ = 0;
  const bool mid_data_;
  bool in_data_, in_row_ = false, needs_earlier_ = false;
};

// Records of the sheet data that matter to SheetRecords.
bool CellsRecord(uint32_t type) {
  return type <= kBrtShortIsst || type == kBrtCellRString || type == kBrtEndSheetData;
}

}  // namespace

void ReadXlsbWorksheet(const ZipArchive& zip, const std::string& part, SharedStrings& strings,
                       const std::vector<DateKind>& formats, bool date1904, SheetData& sheet,
                       const ReadProgress& progress) {
  const std::string& file = sheet.File();
  const uint64_t budget = std::max<uint64_t>(256u << 20, 256 * zip.CompressedSize(part));
  std::atomic<uint64_t> used{0};
  // The records that matter are copied as they are inflated into stretches, each record as
  // type, size and offset in the part, then its payload; the stretches are read at once. A
  // stretch begins at a row, or anywhere once it would grow too long without one.
  struct Stretch {
    uint64_t offset = 0;  // of its first record
    std::string records;
    std::unique_ptr<SheetRecords> reader;
  };
  constexpr size_t kStretch = 4u << 20;
  std::vector<std::unique_ptr<Stretch>> stretches;
  threads::SegmentedScan scan;  // declared after the stretches, so it waits for them before they go
  auto begin = [&](bool mid_data, uint64_t offset) {
    stretches.push_back(std::make_unique<Stretch>());
    stretches.back()->offset = offset;
    stretches.back()->reader =
        std::make_unique<SheetRecords>(strings, formats, date1904, sheet, mid_data, used, budget);
    stretches.back()->records.reserve(kStretch + (64u << 10));
  };
  auto run = [&] {
    scan.Add([s = stretches.back().get(), &file, &part] {
      const char* p = s->records.data();
      const char* end = p + s->records.size();
      uint64_t offset = 0;
      try {
        while (p < end) {
          uint32_t type, size;
          std::memcpy(&type, p, 4);
          std::memcpy(&size, p + 4, 4);
          std::memcpy(&offset, p + 8, 8);
          if (!s->reader->Record(type, std::string_view(p + 16, size))) break;
          p += 16 + size;
        }
      } catch (const XlsbFormatError& e) {
        throw WorkbookError(
            file, part + ": record at offset " + std::to_string(offset) + ": " + e.what());
      }
      std::string().swap(s->records);
      return threads::PieceEnd{true, s->reader->NeedsEarlier()};
    });
  };
  begin(false, 0);
  bool in_data = false, ended = false;
  std::exception_ptr cut_error;
  const uint64_t total = zip.InflatedSize(part);
  try {
    ForEachXlsbRecordAt(
        zip, file, part,
        [&](uint32_t type, std::string_view payload, uint64_t offset) {
          // Nothing after the cells matters; a sheet without cells has its end record.
          ended = (in_data && type == kBrtEndSheetData) || type == kBrtEndSheet;
          if (!in_data) {
            in_data = type == kBrtBeginSheetData;
            if (!in_data) return true;
          } else if (!CellsRecord(type)) {
            return true;
          }
          const size_t size = stretches.back()->records.size();
          if (size >= kStretch && (type == kBrtRowHdr || size >= 2 * kStretch)) {
            if (scan.Failed()) return false;  // what comes later cannot change the outcome
            run();
            begin(true, offset);
          }
          std::string& out = stretches.back()->records;
          const uint32_t head[2] = {type, static_cast<uint32_t>(payload.size())};
          out.append(reinterpret_cast<const char*>(head), 8);
          out.append(reinterpret_cast<const char*>(&offset), 8);
          out.append(payload);
          return type != kBrtEndSheetData;
        },
        [&](uint64_t done) {
          if (progress) progress(done, total);
        });
  } catch (...) {
    cut_error = std::current_exception();
  }
  run();  // also after a damaged record: a cell before it may have failed first
  const size_t accepted = scan.Finish(
      [&](size_t k) {
        // Stretch k + 1 began inside a row: read the rest again, going on from stretch k.
        SheetRecords& reader = *stretches[k]->reader;
        const uint64_t from = stretches[k + 1]->offset;
        for (size_t j = k + 1; j < stretches.size(); ++j) stretches[j].reset();
        ForEachXlsbRecordAt(zip, file, part,
                            [&](uint32_t type, std::string_view payload, uint64_t offset) {
                              return offset < from || reader.Record(type, payload);
                            });
      },
      cut_error);
  if (!ended) throw WorkbookError(file, part + ": the part is cut short");
  // A stretch's last row is stored only now: a scan again may have gone on with it.
  for (size_t k = 0; k < accepted; ++k) {
    SheetRecords& reader = *stretches[k]->reader;
    try {
      reader.FlushRow();
    } catch (const XlsbFormatError& e) {
      throw WorkbookError(file, part + ": " + e.what());
    }
    for (auto& [row, cells] : reader.Rows()) sheet.PutRow(row, std::move(cells));
    sheet.NoteExtent(reader.LeftOutRow(), reader.LeftOutColumn());
  }
}

}  // namespace acctsort::workbook
