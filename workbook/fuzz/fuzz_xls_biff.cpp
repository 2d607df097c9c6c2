// Raw bytes as an .xls file for our compound-file and BIFF record walk.
#include <string_view>

#include "xls_biff.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  acctsort::workbook::BiffExtras extras;
  acctsort::workbook::ReadBiffExtras(std::string_view(reinterpret_cast<const char*>(data), size),
                                     extras);
  return 0;
}
