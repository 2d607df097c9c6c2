// The cells of one BIFF worksheet substream, and what they need of the workbook globals.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "biff_records.h"
#include "cell_value.h"
#include "code_page.h"
#include "sheet_data.h"

namespace acctsort::workbook {

// The shared-string table (SST) of BIFF8, with its CONTINUE records.
class XlsStrings {
 public:
  void Read(BiffRecords& records, const BiffRecord& sst);
  size_t Size() const { return spans_.size(); }
  std::string_view Get(size_t index) const {
    return std::string_view(text_).substr(spans_[index].first, spans_[index].second);
  }

 private:
  std::string text_;
  std::vector<std::pair<uint32_t, uint32_t>> spans_;
};

struct XlsGlobals {
  int version = 8;  // 2, 3, 4, 5 (also BIFF7) or 8
  bool date1904 = false;
  bool decrypted = false;  // the stream was encrypted with the default password
  XlsStrings strings;

  void SetCodePage(uint16_t id) {
    if (id == code_page_id_) return;
    code_page_id_ = id;
    code_page_ = std::make_unique<CodePage>(id);
  }
  // `count` bytes of 8-bit text from `reader`, in the workbook's code page.
  void AppendBytes(ContinuedReader& reader, size_t count, std::string& out);
  void AppendBytes(std::string_view bytes, std::string& out) const;
  // FORMAT records: by id from BIFF5 on, by position before.
  void AddFormat(uint16_t id, std::string_view code);
  // XF records, each naming its number format.
  void AddXf(uint16_t format) {
    xf_formats_.push_back(format);
    stale_ = true;
  }
  // What the number format of cell format `xf` shows of a date serial.
  DateKind KindOfXf(uint16_t xf) {
    if (version <= 4)  // formats and XFs come among the cells: no table to keep up to date
      return xf < xf_formats_.size() ? KindOfFormat(xf_formats_[xf]) : DateKind::kNone;
    if (stale_) Refresh();
    return xf < xf_kinds_.size() ? xf_kinds_[xf] : DateKind::kNone;
  }
  // BIFF2 cells name their number format directly.
  DateKind KindOfFormat(uint16_t format) const;

 private:
  void Refresh();

  uint16_t code_page_id_ = 1252;
  std::unique_ptr<CodePage> code_page_ = std::make_unique<CodePage>();
  NumberFormats formats_;                 // BIFF5 and BIFF8
  std::vector<DateKind> position_kinds_;  // BIFF2-BIFF4
  std::vector<uint16_t> xf_formats_;
  std::vector<DateKind> xf_kinds_;
  std::string raw_;
  bool stale_ = false;
};

// Reads the substream starting at the records' position into `sheet`. Returns false, having
// stored nothing, when it is not a worksheet (a chart, macro or dialog sheet).
bool ReadXlsSheet(BiffRecords& records, XlsGlobals& globals, SheetData& sheet);

}  // namespace acctsort::workbook
