// A hand-written streaming XML scanner for the two big parts of a workbook (the worksheet and
// the shared strings), about five times faster than expat on them. It is still a checking
// XML reader: tags must nest and match, attributes must be quoted, entity and character
// references are decoded (the five predefined entities only), CDATA sections are text,
// comments and processing instructions are skipped, and a document type declaration is
// refused. Element and attribute names are given without their namespace prefix. Input must
// be UTF-8.
#pragma once

#include <cstdint>
#include <exception>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace acctsort::workbook {

struct XmlAttribute {
  std::string_view name;   // local name
  std::string_view value;  // decoded
};

class XmlScanHandler {
 public:
  virtual ~XmlScanHandler() = default;
  virtual void StartElement(std::string_view local, std::span<const XmlAttribute> attributes) = 0;
  virtual void EndElement(std::string_view local) = 0;
  // Decoded character data, possibly in several pieces.
  virtual void Text(std::string_view text) = 0;
};

// Lets a handler read some elements straight from the bytes, for speed.
class XmlShortcut {
 public:
  virtual ~XmlShortcut() = default;
  // `xml` starts with '<' inside the root element and runs to the end of the bytes at hand.
  // Returns how many bytes were taken (0: none). Whatever is taken must be whole elements
  // and text that the handler reports exactly as the scanner would have, errors included
  // (raised through XmlScanner::Fail after XmlScanner::Point).
  virtual size_t Take(std::string_view xml) = 0;
};

// The value of the attribute named `local`, or nullptr data when there is none.
inline std::string_view FindAttribute(std::span<const XmlAttribute> attributes,
                                      std::string_view local) {
  for (const XmlAttribute& a : attributes)
    if (a.name == local) return a.value;
  return {};
}

class XmlScanner {
 public:
  XmlScanner(std::string file, std::string part, XmlScanHandler& handler);
  // Starts inside the elements `open` (qualified names, outermost first), as if their start
  // tags and `line_base` line ends had come before.
  XmlScanner(std::string file, std::string part, XmlScanHandler& handler,
             std::span<const std::string_view> open, uint64_t line_base);
  // True when every byte fed so far is scanned and exactly the elements `open` are open.
  bool Between(std::span<const std::string_view> open) const;

  void Feed(const char* data, size_t size);
  // Like Feed, but takes over the bytes, and afterwards keeps only an unfinished token.
  void Adopt(std::string data);
  void Finish();
  // Asks `shortcut` at every '<' inside the root element first (nullptr: none), unless
  // shortcuts are switched off.
  void SetShortcut(XmlShortcut* shortcut);
  // Tests and fuzzing switch shortcuts off to compare both ways (on at the start).
  static void AllowShortcuts(bool allow);
  // For a shortcut: errors from now on point at `at`, a byte of the xml it was given.
  void Point(const char* at) { token_ = static_cast<size_t>(at - buffer_.data()); }
  // Raises WorkbookError "PART line N: message" for the token being scanned.
  [[noreturn]] void Fail(const std::string& message) const;

 private:
  void Compact();
  // Scans complete tokens of buffer_ from pos_; stops at an incomplete one unless `final`.
  void Scan(bool final);
  bool ScanText(size_t end, bool final);
  bool ScanMarkup(bool final);
  // Goes on inside a comment, processing instruction or CDATA section, keeping only what may
  // start its terminator; true once it is closed.
  bool ScanSkipped(bool final);
  size_t ScanStartTag();
  void ScanEndTag(size_t close);
  // Appends the decoded form of raw text to `out`.
  void Decode(std::string_view raw, std::string& out);
  // Hands text to the handler with CR LF and lone CR as LF, as XML wants line ends read;
  // `references` are decoded when `decode`.
  void EmitText(std::string_view raw, bool decode);

  std::string file_;
  std::string part_;
  XmlScanHandler& handler_;
  XmlShortcut* shortcut_ = nullptr;
  std::string buffer_;
  size_t pos_ = 0;         // next unscanned byte of buffer_
  size_t token_ = 0;       // start of the token being scanned, for error lines
  size_t retry_size_ = 0;  // bytes from pos_ on before an unfinished token is tried again
  uint64_t lines_ = 0;     // line ends in bytes dropped from buffer_
  std::string names_;      // open element names, back to back
  std::vector<uint32_t> name_ends_;
  std::vector<XmlAttribute> attributes_;
  std::string attribute_text_;
  std::vector<std::pair<size_t, size_t>> decoded_;  // attribute index, offset in attribute_text_
  std::string text_;
  enum class Inside { kNothing, kComment, kInstruction, kCdata };
  Inside inside_ = Inside::kNothing;
  uint64_t inside_line_ = 0;  // line ends before the token scanning is inside
  bool started_ = false;
  bool root_seen_ = false;
  bool root_closed_ = false;
};

}  // namespace acctsort::workbook
