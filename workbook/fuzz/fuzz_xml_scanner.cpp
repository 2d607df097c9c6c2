// The XML scanner fed whole and fed in pieces must report the same events and the same
// error: a token cut by a piece boundary is the scanner's hardest case.
#include <string>
#include <string_view>

#include "workbook.h"
#include "xml_scanner.h"

namespace {

class Recorder final : public acctsort::workbook::XmlScanHandler {
 public:
  std::string log;
  void StartElement(std::string_view local,
                    std::span<const acctsort::workbook::XmlAttribute> atts) override {
    log += "<" + std::string(local);
    for (const auto& a : atts) log += " " + std::string(a.name) + "=" + std::string(a.value);
    log += ">";
  }
  void EndElement(std::string_view local) override { log += "</" + std::string(local) + ">"; }
  void Text(std::string_view text) override { pending += text; }
  void Flush() {
    if (!pending.empty()) log += "T[" + pending + "]";
    pending.clear();
  }
  std::string pending;  // text arrives in pieces; joined before comparing
};

// Text pieces are joined: wrap every element event so pieces between events count as one.
class Joined final : public acctsort::workbook::XmlScanHandler {
 public:
  Recorder r;
  void StartElement(std::string_view l,
                    std::span<const acctsort::workbook::XmlAttribute> a) override {
    r.Flush();
    r.StartElement(l, a);
  }
  void EndElement(std::string_view l) override {
    r.Flush();
    r.EndElement(l);
  }
  void Text(std::string_view t) override { r.Text(t); }
};

std::string Run(std::string_view xml, size_t piece) {
  Joined handler;
  acctsort::workbook::XmlScanner scanner("f", "p", handler);
  try {
    for (size_t at = 0; at < xml.size(); at += piece)
      scanner.Feed(xml.data() + at, std::min(piece, xml.size() - at));
    scanner.Finish();
    handler.r.Flush();
    return handler.r.log;
  } catch (const acctsort::workbook::WorkbookError& e) {
    handler.r.Flush();
    return handler.r.log + "!ERROR";
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t piece = 1 + data[0] % 7;
  const std::string_view xml(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string whole = Run(xml, xml.size() + 1);
  const std::string pieces = Run(xml, piece);
  // Events up to an error may differ in where they stop; without an error they must match.
  const bool whole_failed = whole.ends_with("!ERROR"), pieces_failed = pieces.ends_with("!ERROR");
  if (whole_failed != pieces_failed) __builtin_trap();
  if (!whole_failed && whole != pieces) __builtin_trap();
  return 0;
}
