// The scanner reads a document fed in pieces of any size exactly as fed in one: tokens cut by
// a piece's end wait for more bytes, however long they run.
#include "xml_scanner.h"

#include <gtest/gtest.h>

#include <string>

#include "workbook.h"

namespace acctsort::workbook {
namespace {

struct Events final : XmlScanHandler {
  std::string log;
  void StartElement(std::string_view local, std::span<const XmlAttribute> atts) override {
    log += "<" + std::string(local);
    for (const XmlAttribute& a : atts)
      log += " " + std::string(a.name) + "=" + std::string(a.value);
    log += ">";
  }
  void EndElement(std::string_view local) override { log += "</" + std::string(local) + ">"; }
  void Text(std::string_view text) override { log += text; }
};

// What the handler hears, or "error: REASON", feeding `xml` in pieces of `piece` bytes.
std::string Scan(const std::string& xml, size_t piece) {
  Events events;
  XmlScanner scanner("f", "p", events);
  try {
    for (size_t at = 0; at < xml.size(); at += piece)
      scanner.Feed(xml.data() + at, std::min(piece, xml.size() - at));
    scanner.Finish();
  } catch (const WorkbookError& e) {
    return "error: " + e.Reason();
  }
  return events.log;
}

TEST(XmlScanner, PiecesOfAnySizeReadAsOne) {
  const std::string run(5000, '-');
  const std::string brackets(5000, ']');
  const std::string cases[] = {
      "<a><!--" + std::string(9000, 'x') + "- -" + "--><b/></a>",
      "<a><![CDATA[" + brackets + "x" + brackets + "]]>t</a>",
      "<?pi " + std::string(9000, '?') + "?><a>t</a>",
      "<a v=\"" + std::string(9000, 'v') + "&amp;\" w='1'>t&lt;" + std::string(3000, 'u') +
          "&#65;</a>",
      "<a>\n" + run.substr(0, 2) + "<!-- " + std::string(3000, 'c') + "\n-->\n" + "</a>",
      // Line ends in CDATA cut anywhere, one just before its end.
      "<a><![CDATA[" + std::string(3000, 'c') + "\r\nx\ry\r\r\n" + brackets + "\r]]></a>",
      "<a><![CDATA[-]]-]]]]></a><!-- -- - ---><?x ?\?>",
      // Failures, with the line they name.
      "<a>\n\n<!--" + std::string(9000, 'x'),
      "<a>\n<b v=\"" + std::string(9000, 'v'),
      "<a>\n<b>" + std::string(9000, 'v') + "&amp",
      "<a/>\n<!--\n\n" + std::string(9000, 'x') + "--",
      "<a>\n<![CDATA[\n" + std::string(9000, 'x') + "]]",
      "<a/>\n<?pi\n" + std::string(9000, 'x') + "?",
      "<!-- x -->\n<![CDATA[" + std::string(9000, 'x'),
  };
  for (const std::string& xml : cases) {
    const std::string whole = Scan(xml, xml.size());
    for (size_t piece : {1u, 2u, 3u, 7u, 64u, 4096u})
      EXPECT_EQ(Scan(xml, piece), whole) << xml.substr(0, 12) << ", pieces of " << piece;
  }
  EXPECT_EQ(Scan(cases[7], 1), "error: p line 3: unclosed token");
  EXPECT_EQ(Scan(cases[10], 1), "error: p line 2: unclosed token");
  EXPECT_EQ(Scan(cases[12], 1), "error: p line 2: unclosed token");
  EXPECT_EQ(Scan(cases[13], 7), "error: p line 2: text outside the root element");
  EXPECT_EQ(Scan(cases[5], 1), "<a>" + std::string(3000, 'c') + "\nx\ny\n\n" + brackets + "\n</a>");
}

}  // namespace
}  // namespace acctsort::workbook
