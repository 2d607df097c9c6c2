// 8-bit text of the older binary workbooks, in the workbook's Windows code page, to UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct UConverter;

namespace acctsort::workbook {

class CodePage {
 public:
  // `id` as a CODEPAGE record gives it; 1252 (and ids no converter is known for) decode as
  // Windows-1252 without a converter.
  explicit CodePage(uint16_t id = 1252);
  ~CodePage();
  CodePage(const CodePage&) = delete;
  CodePage& operator=(const CodePage&) = delete;

  void Append(std::string_view bytes, std::string& out) const;

 private:
  UConverter* converter_ = nullptr;
};

}  // namespace acctsort::workbook
