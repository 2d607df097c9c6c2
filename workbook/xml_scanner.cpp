/*
 * Scans XML that arrives in pieces and reports elements and text to a handler, without expat. Feed
 * or Adopt adds bytes to buffer_, and Scan consumes whole tokens from pos_, leaving a cut one for
 * the next piece. Open element names are kept as a stack in names_ and name_ends_, which end tags
 * are checked against. Long comments, instructions and CDATA sections are the exception to whole
 * tokens: inside_ remembers them between pieces. Finish must follow the last piece, since only
 * then can a cut token or an unclosed element be told from one still arriving.
 */
#include "xml_scanner.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "text_encoding.h"
#include "workbook.h"

namespace acctsort::workbook {
namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Marks the bytes that may stand in a name: all but white space, NUL and the XML delimiters. Bytes
// from 0x80 up count as name characters, so UTF-8 names pass without being decoded. The explicit
// length 13 is needed because the literal contains a NUL.
struct NameChars {
  bool table[256];
  constexpr NameChars() : table() {
    for (int c = 0; c < 256; ++c) table[c] = true;
    for (const char c : std::string_view(" \t\n\r=>/<\"'&\0", 13))
      table[static_cast<unsigned char>(c)] = false;
  }
  bool operator[](unsigned char c) const { return table[c]; }
};
constexpr NameChars kNameChar;

// First `c` in [from, size) of `data`, or size. Cell values and attribute values are short:
// a plain loop over the first bytes beats the call into memchr.
size_t FindByte(const char* data, size_t from, size_t size, char c) {
  const size_t quick = std::min(size, from + 16);
  for (size_t i = from; i < quick; ++i)
    if (data[i] == c) return i;
  // With from 100 and size 110 the loop has seen everything; with size 500 it covers 100 to 115
  // and memchr starts at 116.
  if (quick == size) return size;
  const void* hit = std::memchr(data + quick, c, size - quick);
  return hit ? static_cast<size_t>(static_cast<const char*>(hit) - data) : size;
}

std::atomic<bool> shortcuts_allowed{true};

// Counts line feeds only, so CR LF is one line and a lone CR does not raise the number in error
// messages.
uint64_t CountLines(const char* begin, const char* end) {
  uint64_t n = 0;
  while (const void* lf = std::memchr(begin, '\n', static_cast<size_t>(end - begin))) {
    ++n;
    begin = static_cast<const char*>(lf) + 1;
  }
  return n;
}

std::string_view Local(std::string_view name) {
  const size_t colon = name.rfind(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

}  // namespace

XmlScanner::XmlScanner(std::string file, std::string part, XmlScanHandler& handler)
    : file_(std::move(file)), part_(std::move(part)), handler_(handler) {}

XmlScanner::XmlScanner(std::string file, std::string part, XmlScanHandler& handler,
                       std::span<const std::string_view> open, uint64_t line_base)
    : XmlScanner(std::move(file), std::move(part), handler) {
  for (const std::string_view name : open) {
    names_.append(name);
    name_ends_.push_back(static_cast<uint32_t>(names_.size()));
  }
  lines_ = line_base;
  // Being started skips the byte-order mark check, and having a root lets Finish accept bytes that
  // hold no start tag.
  started_ = root_seen_ = true;
}

void XmlScanner::AllowShortcuts(bool allow) {
  shortcuts_allowed.store(allow, std::memory_order_relaxed);
}

void XmlScanner::SetShortcut(XmlShortcut* shortcut) {
  // The switch is read here only, so a later AllowShortcuts does not change a scanner whose
  // shortcut is already set.
  shortcut_ = shortcuts_allowed.load(std::memory_order_relaxed) ? shortcut : nullptr;
}

// True when every byte so far is consumed, no skipped token is pending and the open elements are
// exactly `open`. Names are compared whole, with their prefix. A scanner built with the same
// `open` list starts at the same nesting.
bool XmlScanner::Between(std::span<const std::string_view> open) const {
  if (pos_ != buffer_.size() || inside_ != Inside::kNothing || open.size() != name_ends_.size())
    return false;
  uint32_t begin = 0;
  for (size_t i = 0; i < open.size(); ++i) {
    if (std::string_view(names_).substr(begin, name_ends_[i] - begin) != open[i]) return false;
    begin = name_ends_[i];
  }
  return true;
}

// Names the line where the current token starts. For a comment, instruction or CDATA section
// spread over pieces, its opener may have left buffer_ already, so the line saved in inside_line_
// is used.
void XmlScanner::Fail(const std::string& message) const {
  const size_t at = std::min(token_, buffer_.size());
  const uint64_t line =
      1 + (inside_ != Inside::kNothing ? inside_line_
                                       : lines_ + CountLines(buffer_.data(), buffer_.data() + at));
  throw WorkbookError(file_, part_ + " line " + std::to_string(line) + ": " + message);
}

void XmlScanner::Compact() {
  if (pos_ == 0) return;
  // The line feeds must be counted before their bytes are dropped, or later errors would name too
  // small a line.
  lines_ += CountLines(buffer_.data(), buffer_.data() + pos_);
  buffer_.erase(0, pos_);
  pos_ = 0;
}

void XmlScanner::Adopt(std::string data) {
  Compact();
  // With nothing left over, the piece becomes the buffer without a copy. Before the start it has
  // to go through Feed, which looks for the byte-order mark.
  if (buffer_.empty() && started_) {
    buffer_ = std::move(data);
    Scan(false);
  } else {
    Feed(data.data(), data.size());
  }
  Compact();
  // A moved-in piece may leave a large block holding only a cut token. With 100 bytes left in 1
  // MiB, 1048576 exceeds 200 + 65536, so the spare memory is given up.
  if (buffer_.capacity() > 2 * buffer_.size() + (64u << 10)) buffer_.shrink_to_fit();
}

void XmlScanner::Feed(const char* data, size_t size) {
  Compact();
  buffer_.append(data, size);
  if (!started_) {
    if (buffer_.size() < 3) return;  // a byte-order mark may still be coming
    started_ = true;
    if (buffer_.starts_with("\xEF\xBB\xBF")) pos_ = 3;
    if (buffer_.starts_with("\xFF\xFE") || buffer_.starts_with("\xFE\xFF"))
      Fail("UTF-16 parts are not supported");
  }
  Scan(false);
}

void XmlScanner::Finish() {
  // Input shorter than three bytes was held back by Feed and is scanned only now.
  started_ = true;
  Scan(true);
  // What is missing is missing at the end, so these two errors name the last line, not the last
  // token's.
  token_ = buffer_.size();
  if (!root_seen_) Fail("no element found");
  if (!name_ends_.empty()) Fail("unclosed tag");
}

void XmlScanner::Scan(bool final) {
  // A token cut by the end of the bytes at hand is tried again only once they have doubled,
  // so that a long one (a comment over many pieces) is not searched from its start for each.
  if (!final && buffer_.size() - pos_ < retry_size_) return;
  retry_size_ = 0;
  while (pos_ < buffer_.size()) {
    token_ = pos_;
    bool complete;
    if (inside_ != Inside::kNothing) {
      complete = ScanSkipped(final);
    } else if (buffer_[pos_] != '<') {
      complete = ScanText(FindByte(buffer_.data(), pos_, buffer_.size(), '<'), final);
    } else if (shortcut_ && !name_ends_.empty()) {
      // Take is offered the rest of the buffer from a '<' and returns how many bytes it handled; 0
      // leaves the markup to ScanMarkup. The name stack is not updated for the bytes taken, so
      // they must leave the same elements open as before.
      const size_t taken =
          shortcut_->Take(std::string_view(buffer_.data() + pos_, buffer_.size() - pos_));
      pos_ += taken;
      complete = taken != 0 || ScanMarkup(final);
    } else {
      complete = ScanMarkup(final);
    }
    if (!complete) {
      // With 3000 bytes of a tag pending, the next try waits for 6000. Finish ignores this limit.
      retry_size_ = 2 * (buffer_.size() - pos_);
      return;
    }
  }
  // Reached when the bytes ended right after an opener such as "<!--", so that the loop had
  // nothing left to look at.
  if (final && inside_ != Inside::kNothing) Fail("unclosed token");
}

// Goes on inside a comment, instruction or CDATA section, with pos_ past the opener. Comments and
// instructions are dropped; CDATA is passed on undecoded, perhaps in several Text calls.
bool XmlScanner::ScanSkipped(bool final) {
  const std::string_view terminator = inside_ == Inside::kComment       ? "-->"
                                      : inside_ == Inside::kInstruction ? "?>"
                                                                        : "]]>";
  const bool cdata = inside_ == Inside::kCdata;
  const std::string_view rest(buffer_.data() + pos_, buffer_.size() - pos_);
  const size_t end = rest.find(terminator);
  if (end != std::string_view::npos) {
    if (cdata) EmitText(rest.substr(0, end), false);
    pos_ += end + terminator.size();
    inside_ = Inside::kNothing;
    return true;
  }
  if (final) Fail("unclosed token");
  // Holds back as many bytes as could begin the terminator: CDATA "abc]]" emits "abc" and keeps
  // "]]", which a following '>' would complete.
  size_t done = rest.size() - std::min(rest.size(), terminator.size() - 1);
  if (cdata && done > 0 && rest[done - 1] == '\r') --done;  // perhaps the CR of a CR LF
  if (cdata && done > 0) EmitText(rest.substr(0, done), false);
  pos_ += done;
  return false;
}

// Text from pos_ to `end` (a '<' or the buffer's end). A reference cut by the buffer's end
// waits for the next piece.
bool XmlScanner::ScanText(size_t end, bool final) {
  std::string_view raw(buffer_.data() + pos_, end - pos_);
  if (end == buffer_.size() && !final) {
    const size_t amp = raw.rfind('&');
    // Only the last '&' can be cut: "a &lt; b &am" emits the part up to "b " and keeps "&am".
    if (amp != std::string_view::npos && raw.find(';', amp) == std::string_view::npos) {
      raw = raw.substr(0, amp);
      if (raw.empty()) return false;
    }
    // A CR at the end may be the first half of CR LF.
    if (raw.ends_with('\r')) {
      raw.remove_suffix(1);
      if (raw.empty()) return false;
    }
  }
  pos_ += raw.size();
  if (name_ends_.empty()) {
    // Outside the root element only white space may appear.
    for (const char c : raw)
      if (!IsSpace(c))
        Fail(root_closed_ ? "junk after document element" : "text before the root element");
    return true;
  }
  EmitText(raw, true);
  return true;
}

// Turns CR LF and lone CR into LF while passing text on in pieces: "a\r\nb" arrives as "a" and
// "\nb". Line ends are handled before references are decoded, so a CR written as "&#13;" reaches
// the handler unchanged.
void XmlScanner::EmitText(std::string_view raw, bool decode) {
  for (;;) {
    const void* cr = std::memchr(raw.data(), '\r', raw.size());
    const std::string_view piece =
        cr ? raw.substr(0, static_cast<size_t>(static_cast<const char*>(cr) - raw.data())) : raw;
    if (!decode || piece.find('&') == std::string_view::npos) {
      if (!piece.empty() || !cr) handler_.Text(piece);
    } else {
      text_.clear();
      Decode(piece, text_);
      handler_.Text(text_);
    }
    if (!cr) return;
    raw.remove_prefix(piece.size() + 1);
    if (raw.empty() || raw[0] != '\n') handler_.Text("\n");  // a lone CR
  }
}

bool XmlScanner::ScanMarkup(bool final) {
  const std::string_view rest(buffer_.data() + pos_, buffer_.size() - pos_);
  auto need = [&](std::string_view terminator, size_t from) -> size_t {
    const size_t at = rest.find(terminator, from);
    if (at == std::string_view::npos) {
      if (final) Fail("unclosed token");
      return std::string_view::npos;
    }
    return at;
  };
  if (rest.size() < 2 || (rest[1] == '!' && rest.size() < 9)) {
    if (final) Fail("unclosed token");
    return false;
  }
  // A long comment, instruction or CDATA section is gone through piece by piece, not held.
  auto enter = [&](Inside inside, size_t opener) {
    // Must be taken before pos_ moves, while the bytes before the opener can still be counted.
    inside_line_ = lines_ + CountLines(buffer_.data(), buffer_.data() + pos_);
    inside_ = inside;
    pos_ += opener;
    return ScanSkipped(final);
  };
  if (rest[1] == '?') {
    const size_t end = need("?>", 2);
    if (end == std::string_view::npos) return enter(Inside::kInstruction, 2);
    pos_ += end + 2;
    return true;
  }
  if (rest[1] == '!') {
    if (rest.starts_with("<!--")) {
      // The search starts after the opener, so the dashes of "<!-->" do not also serve as its end.
      const size_t end = need("-->", 4);
      if (end == std::string_view::npos) return enter(Inside::kComment, 4);
      pos_ += end + 3;
      return true;
    }
    if (rest.starts_with("<![CDATA[")) {
      const size_t end = need("]]>", 9);
      if (name_ends_.empty()) Fail("text outside the root element");
      if (end == std::string_view::npos) return enter(Inside::kCdata, 9);
      EmitText(rest.substr(9, end - 9), false);
      pos_ += end + 3;
      return true;
    }
    if (rest.starts_with("<!DOCTYPE")) Fail("document type declarations are not allowed");
    Fail("not well-formed (invalid token)");
  }
  if (rest[1] == '/') {
    // An end tag has no quoted values, so the first '>' closes it. A start tag may hold '>' inside
    // a value and needs ScanStartTag.
    const size_t close = FindByte(buffer_.data(), pos_ + 2, buffer_.size(), '>');
    if (close == buffer_.size()) {
      if (final) Fail("unclosed token");
      return false;
    }
    ScanEndTag(close);
    pos_ = close + 1;
    return true;
  }
  const size_t next = ScanStartTag();
  if (next == std::string::npos) {
    if (final) Fail("unclosed token");
    return false;
  }
  pos_ = next;
  return true;
}

// Parses the start tag at pos_ in one pass; returns the position after it, or npos when the
// buffer ends inside it (nothing is reported then).
size_t XmlScanner::ScanStartTag() {
  if (root_closed_) Fail("junk after document element");
  const char* data = buffer_.data();
  const size_t size = buffer_.size();
  size_t i = pos_ + 1;
  const size_t name_begin = i;
  while (i < size && kNameChar[static_cast<unsigned char>(data[i])]) ++i;
  if (i == size) return std::string::npos;
  if (i == name_begin) Fail("not well-formed (invalid token)");
  const std::string_view name(data + name_begin, i - name_begin);
  attributes_.clear();
  attribute_text_.clear();
  decoded_.clear();
  bool empty = false;
  for (;;) {
    const size_t before = i;
    while (i < size && IsSpace(data[i])) ++i;
    if (i == size) return std::string::npos;
    if (data[i] == '>') break;
    if (data[i] == '/') {
      if (i + 1 == size) return std::string::npos;
      if (data[i + 1] != '>') Fail("not well-formed (invalid token)");
      empty = true;
      ++i;
      break;
    }
    // Without white space before it, an attribute is refused, as in a="1"b="2". This also catches
    // a stray delimiter right after the element name.
    if (i == before) Fail("not well-formed (invalid token)");
    const size_t attr_begin = i;
    while (i < size && kNameChar[static_cast<unsigned char>(data[i])]) ++i;
    if (i == size) return std::string::npos;
    if (i == attr_begin) Fail("not well-formed (invalid token)");
    const std::string_view attr_name(data + attr_begin, i - attr_begin);
    while (i < size && IsSpace(data[i])) ++i;
    if (i == size) return std::string::npos;
    if (data[i] != '=') Fail("not well-formed (invalid token)");
    ++i;
    while (i < size && IsSpace(data[i])) ++i;
    if (i == size) return std::string::npos;
    if (data[i] != '"' && data[i] != '\'') Fail("not well-formed (invalid token)");
    const char quote = data[i++];
    const size_t valueEnd = FindByte(data, i, size, quote);
    if (valueEnd == size) return std::string::npos;
    std::string_view value(data + i, valueEnd - i);
    i = valueEnd + 1;
    if (value.find('<') != std::string_view::npos) Fail("not well-formed (invalid token)");
    if (value.find('&') != std::string_view::npos) {
      const size_t mark = attribute_text_.size();
      Decode(value, attribute_text_);
      // Only the offset is kept for now, because attribute_text_ may be reallocated by a later
      // value. The index is that of the attribute about to be added.
      decoded_.emplace_back(attributes_.size(), mark);
      value = std::string_view(nullptr, attribute_text_.size() - mark);
    }
    attributes_.push_back({Local(attr_name), value});
  }
  // Decoded values moved while attribute_text_ grew; point them at their final place.
  for (const auto& [index, offset] : decoded_)
    attributes_[index].value = {attribute_text_.data() + offset, attributes_[index].value.size()};
  root_seen_ = true;
  // Names are stored end to end with their prefixes: worksheet, sheetData, row give
  // "worksheetsheetDatarow" with ends 9, 18 and 21.
  names_.append(name);
  name_ends_.push_back(static_cast<uint32_t>(names_.size()));
  handler_.StartElement(Local(name), attributes_);
  // A tag like <c/> gets both events here, and its name leaves the stack before EndElement, as in
  // ScanEndTag.
  if (empty) {
    name_ends_.pop_back();
    names_.resize(name_ends_.empty() ? 0 : name_ends_.back());
    if (name_ends_.empty()) root_closed_ = true;
    handler_.EndElement(Local(name));
  }
  return i + 1;
}

void XmlScanner::ScanEndTag(size_t close) {
  const char* data = buffer_.data();
  size_t end = close;
  while (end > pos_ + 2 && IsSpace(data[end - 1])) --end;
  const std::string_view name(data + pos_ + 2, end - pos_ - 2);
  if (name_ends_.empty()) Fail("junk after document element");
  // The innermost name starts where its parent's ends: with ends 9, 18 and 21 it is the text from
  // 18 on.
  const size_t begin = name_ends_.size() > 1 ? name_ends_[name_ends_.size() - 2] : 0;
  if (std::string_view(names_).substr(begin) != name) Fail("mismatched tag");
  name_ends_.pop_back();
  names_.resize(begin);
  if (name_ends_.empty()) root_closed_ = true;
  handler_.EndElement(Local(name));
}

void XmlScanner::Decode(std::string_view raw, std::string& out) {
  size_t i = 0;
  while (i < raw.size()) {
    const size_t amp = raw.find('&', i);
    if (amp == std::string_view::npos) {
      out.append(raw.substr(i));
      return;
    }
    out.append(raw.substr(i, amp - i));
    const size_t semi = raw.find(';', amp);
    // The longest character number, "&#x10FFFF;", has its ';' 9 bytes after the '&', so 12 leaves
    // room for a few leading zeros.
    if (semi == std::string_view::npos || semi - amp > 12) Fail("not well-formed (invalid token)");
    const std::string_view ref = raw.substr(amp + 1, semi - amp - 1);
    if (ref == "amp")
      out.push_back('&');
    else if (ref == "lt")
      out.push_back('<');
    else if (ref == "gt")
      out.push_back('>');
    else if (ref == "quot")
      out.push_back('"');
    else if (ref == "apos")
      out.push_back('\'');
    else if (ref.size() >= 2 && ref[0] == '#') {
      const bool hex = ref[1] == 'x';
      uint32_t cp = 0;
      const std::string_view digits = ref.substr(hex ? 2 : 1);
      if (digits.empty()) Fail("not well-formed (invalid token)");
      for (const char c : digits) {
        int v;
        if (c >= '0' && c <= '9')
          v = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
          v = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
          v = c - 'A' + 10;
        else
          Fail("not well-formed (invalid token)");
        cp = cp * (hex ? 16 : 10) + static_cast<uint32_t>(v);
        // Checking after each digit also keeps cp from overflowing. "&#x20AC;" goes 2, 32, 522,
        // 8364.
        if (cp > 0x10FFFF) Fail("reference to invalid character number");
      }
      // NUL, the surrogates, U+FFFE and U+FFFF are not characters XML allows.
      if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFFFE || cp == 0xFFFF)
        Fail("reference to invalid character number");
      AppendUtf8(cp, out);
    } else {
      Fail("undefined entity");
    }
    // Continues behind the ';', so decoded text is not decoded again: "&amp;lt;" gives "&lt;".
    i = semi + 1;
  }
}

}  // namespace acctsort::workbook
