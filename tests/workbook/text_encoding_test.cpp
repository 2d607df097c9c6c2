#include <gtest/gtest.h>

#include <string>

#include "text_encoding.h"

namespace acctsort::workbook {
namespace {

struct Utf8Case {
  const char* bytes;
  bool valid;
};

// Each sequence at every offset in mostly two-byte text, so that it meets the ends of the
// validator's blocks in every way: one wrong sequence anywhere must be found.
TEST(IsValidUtf8, SequencesAtEveryOffset) {
  const Utf8Case cases[] = {
      {"\xC3\xBC", true},
      {"\xE2\x82\xAC", true},
      {"\xF0\x9F\x98\x80", true},
      {"\xF4\x8F\xBF\xBF", true},
      {"\xED\x9F\xBF", true},
      {"\xEF\xBF\xBF", true},
      {"\xC2\x80", true},
      {"\xDF\xBF", true},
      {"\x80", false},
      {"\xBF", false},
      {"\xC0\x80", false},
      {"\xC1\xBF", false},
      {"\xC3", false},
      {"\xC3\xBC\xBC", false},
      {"\xC3\xC3", false},
      {"\xE0\x80\x80", false},
      {"\xE0\x9F\xBF", false},
      {"\xED\xA0\x80", false},
      {"\xE2\x82", false},
      {"\xF0\x8F\xBF\xBF", false},
      {"\xF4\x90\x80\x80", false},
      {"\xF5\x80\x80\x80", false},
      {"\xFF", false},
      {"\xF0\x9F\x98", false},
  };
  const std::string pad = "Sch\xC3\xB6n J\xC3\xBCrgens;K\xC3\xB6ln;0012;";
  for (const Utf8Case& c : cases) {
    for (size_t at = 0; at <= 40; ++at) {
      std::string text = (pad + pad + pad).substr(0, at);
      // Never cut a sequence of the padding in two.
      while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0xC0)
        text.pop_back();
      text += c.bytes;
      EXPECT_EQ(IsValidUtf8(text), c.valid) << "at " << at << ": " << c.bytes;
      EXPECT_EQ(IsValidUtf8(text + pad + pad), c.valid) << "at " << at << ", text after";
    }
  }
}

}  // namespace
}  // namespace acctsort::workbook
