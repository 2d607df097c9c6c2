/*
 * Converts 8-bit text to UTF-8 through an ICU converter chosen once in the constructor. Without a
 * converter, or when a conversion fails, the bytes are read as Windows-1252.
 */
#include "code_page.h"

#include <unicode/ucnv.h>

#include "text_encoding.h"

namespace acctsort::workbook {

CodePage::CodePage(uint16_t id) {
  if (id == 1252 || id == 0x8001 || id == 1200) return;  // 0x8001: "ANSI" of BIFF2-4
  std::string names[3];
  if (id == 0x8000 || id == 10000) {
    names[0] = "macintosh";
  } else if (id == 367) {
    names[0] = "US-ASCII";
  } else {
    names[0] = "windows-" + std::to_string(id);
    names[1] = "cp" + std::to_string(id);
    names[2] = "ibm-" + std::to_string(id);
  }
  // The first name ICU can open wins: 1251 is tried as "windows-1251", "cp1251" and "ibm-1251". If
  // none opens, converter_ stays null and Append uses Windows-1252.
  for (const std::string& name : names) {
    if (name.empty()) break;
    UErrorCode status = U_ZERO_ERROR;
    converter_ = ucnv_open(name.c_str(), &status);
    if (U_SUCCESS(status) && converter_) return;
    if (converter_) ucnv_close(converter_);
    converter_ = nullptr;
  }
}

CodePage::~CodePage() {
  if (converter_) ucnv_close(converter_);
}

void CodePage::Append(std::string_view bytes, std::string& out) const {
  if (bytes.empty()) return;
  if (!converter_) {
    out.append(Cp1252ToUtf8(bytes));
    return;
  }
  // At most three UTF-8 bytes per input byte: a byte gives at most one BMP character.
  const size_t at = out.size();
  // Ten input bytes grow `out` by 34; the resize after the call cuts it back to what was written.
  out.resize(at + 3 * bytes.size() + 4);
  UErrorCode status = U_ZERO_ERROR;
  const int32_t n = ucnv_toAlgorithmic(UCNV_UTF8, converter_, out.data() + at,
                                       static_cast<int32_t>(out.size() - at), bytes.data(),
                                       static_cast<int32_t>(bytes.size()), &status);
  ucnv_reset(converter_);
  // On failure the partial output is dropped, so the fallback decodes the whole input without
  // doubling its start.
  out.resize(at + (U_SUCCESS(status) ? static_cast<size_t>(n) : 0));
  if (U_FAILURE(status)) out.append(Cp1252ToUtf8(bytes));
}

}  // namespace acctsort::workbook
