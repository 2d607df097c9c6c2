// Raw bytes as a .csv file: encodings, delimiter choice, quoting, line ends. The UTF-8 check
// that picks the encoding is held against a plain one, character by character.
#include "budget.h"
#include "csv_reader.h"
#include "fuzz_input.h"
#include "text_encoding.h"

namespace {

bool PlainValidUtf8(const uint8_t* p, size_t size) {
  for (size_t i = 0; i < size;) {
    const unsigned c = p[i];
    const size_t n = c < 0x80                 ? 0
                     : c >= 0xC2 && c <= 0xDF ? 1
                     : c >= 0xE0 && c <= 0xEF ? 2
                     : c >= 0xF0 && c <= 0xF4 ? 3
                                              : 4;
    if (n == 4 || i + n >= size) return false;
    uint32_t cp = n == 0 ? c : c & (0x3F >> n);
    for (size_t k = 1; k <= n; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return false;
      cp = cp << 6 | (p[i + k] & 0x3F);
    }
    if ((n == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
        (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
      return false;
    i += n + 1;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace acctsort::workbook;
  if (IsValidUtf8({reinterpret_cast<const char*>(data), size}) != PlainValidUtf8(data, size))
    __builtin_trap();
  FileBytes bytes = FuzzInputBytes(data, size);
  SheetData sheet("fuzz.csv", kMaxCsvRows);
  const fuzz::HeapBudget budget;
  try {
    ReadCsv(std::move(bytes), sheet, {});
    const int32_t rows = sheet.UsedRangeRows(), cols = sheet.UsedRangeColumns();
    size_t total = 0;
    for (int32_t r = 1; r <= rows; ++r)
      for (int32_t c = 1; c <= cols; ++c) total += sheet.CellView(r, c).size();
    if (total > size * 3 + 16) __builtin_trap();  // Windows-1252 grows a byte to three at most
  } catch (const WorkbookError&) {
  }
  budget.Check(sheet.HeapBytes());
  return 0;
}
