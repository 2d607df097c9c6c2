// Text functions. Lengths and positions count characters (UTF-8 sequences), not bytes.
#include <cmath>

#include "function_helpers.h"
#include "functions.h"
#include "text_format.h"

namespace acctsort::workbook::formula {
namespace {

using Args = std::span<const Value>;

constexpr size_t kMaxText = 32767;  // the application's limit of a cell's text

// A text result; #VALUE! beyond the limit.
Value TextResult(std::string s) {
  if (s.size() > kMaxText) return Value::Err(Error::kValue);
  return Value::Text(s);
}

// The count defaults to 1. Utf8Offset turns it into a byte offset, so a character of several bytes
// is not split.
Value Left(Evaluator& ev, Args args) {
  std::string s;
  int64_t n = 1;
  Value e;
  if (!ArgText(ev, args[0], s, e)) return e;
  if (args.size() > 1 && !ArgInt(ev, args[1], n, e)) return e;
  // Must come before the cast: a negative count would turn into a huge unsigned one.
  if (n < 0) return Value::Err(Error::kValue);
  return Value::Text(s.substr(0, Utf8Offset(s, static_cast<size_t>(n))));
}

Value Right(Evaluator& ev, Args args) {
  std::string s;
  int64_t n = 1;
  Value e;
  if (!ArgText(ev, args[0], s, e)) return e;
  if (args.size() > 1 && !ArgInt(ev, args[1], n, e)) return e;
  if (n < 0) return Value::Err(Error::kValue);
  const size_t len = Utf8Length(s);
  // Compares before subtracting, since the unsigned difference would wrap around. For "abc", 2
  // characters skip 1, and 5 characters skip 0 and return the whole text.
  const size_t skip = static_cast<size_t>(n) >= len ? 0 : len - static_cast<size_t>(n);
  return Value::Text(s.substr(Utf8Offset(s, skip)));
}

// The start counts from 1. Substr throws when it begins past the end, so this relies on Utf8Offset
// stopping at the end of the text for a start beyond it.
Value Mid(Evaluator& ev, Args args) {
  std::string s;
  int64_t start, n;
  Value e;
  if (!ArgText(ev, args[0], s, e) || !ArgInt(ev, args[1], start, e) || !ArgInt(ev, args[2], n, e))
    return e;
  if (start < 1 || n < 0) return Value::Err(Error::kValue);
  const size_t from = Utf8Offset(s, static_cast<size_t>(start - 1));
  // The second offset is measured from the first: for "Käse" with start 2 and length 2, from is 1,
  // "äs" takes 3 bytes and to is 4.
  const size_t to = from + Utf8Offset(std::string_view(s).substr(from), static_cast<size_t>(n));
  return Value::Text(s.substr(from, to - from));
}

Value Len(Evaluator& ev, Args args) {
  std::string s;
  Value e;
  if (!ArgText(ev, args[0], s, e)) return e;
  return Value::Number(static_cast<double>(Utf8Length(s)));
}

// Upper and lower case of ASCII and the Latin-1 letters (ä, ö, ü, é...).
std::string Upper(std::string_view s) {
  std::string out(s);
  for (size_t i = 0; i < out.size(); ++i) {
    const auto c = static_cast<unsigned char>(out[i]);
    if (c >= 'a' && c <= 'z') out[i] = static_cast<char>(c - 32);
    // In UTF-8 these letters are 0xC3 and a second byte, with the capital 32 lower: ä is C3 A4 and
    // Ä is C3 84. B7 is the division sign and has no capital. ÿ (BF) is left out because its
    // capital lies outside this block.
    if (c == 0xC3 && i + 1 < out.size()) {
      const auto b = static_cast<unsigned char>(out[i + 1]);
      if (b >= 0xA0 && b <= 0xBE && b != 0xB7) out[i + 1] = static_cast<char>(b - 32);
      // Steps over the second byte, which belongs to the letter just handled.
      ++i;
    }
  }
  return out;
}

// Every byte from 0x80 up counts as a letter, so any character outside ASCII continues a word.
// Digits, spaces and apostrophes end it.
bool IsLetterAt(std::string_view s, size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0x80;
}

Value UpperFn(Evaluator& ev, Args args) {
  std::string s;
  Value e;
  if (!ArgText(ev, args[0], s, e)) return e;
  return Value::Text(Upper(s));
}

Value LowerFn(Evaluator& ev, Args args) {
  std::string s;
  Value e;
  if (!ArgText(ev, args[0], s, e)) return e;
  return Value::Text(Lower(s));
}

Value Proper(Evaluator& ev, Args args) {
  std::string s;
  Value e;
  if (!ArgText(ev, args[0], s, e)) return e;
  std::string out;
  bool inWord = false;
  for (size_t i = 0; i < s.size();) {
    // Grows to take in the continuation bytes, so that Upper and Lower receive whole characters.
    size_t n = 1;
    while (i + n < s.size() && (static_cast<unsigned char>(s[i + n]) & 0xC0) == 0x80) ++n;
    const std::string_view ch(s.data() + i, n);
    out += inWord ? Lower(ch) : Upper(ch);
    // Decides about the next character, so it is set after the current one is converted: "o'neil"
    // becomes "O'Neil" and "2nd" becomes "2Nd".
    inWord = IsLetterAt(s, i);
    i += n;
  }
  return Value::Text(out);
}

Value Trim(Evaluator& ev, Args args) {
  std::string s;
  Value e;
  if (!ArgText(ev, args[0], s, e)) return e;
  std::string out;
  for (char c : s) {
    // Drops leading spaces and all but the first of a run. At most one space can then remain at
    // the end, which is removed after the loop. Tabs and line breaks are kept.
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
    out.push_back(c);
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return Value::Text(out);
}

Value Substitute(Evaluator& ev, Args args) {
  std::string s, from, to;
  int64_t which = 0;
  Value e;
  if (!ArgText(ev, args[0], s, e) || !ArgText(ev, args[1], from, e) || !ArgText(ev, args[2], to, e))
    return e;
  // Without a fourth argument, which stays 0 and means every occurrence. A given number must be at
  // least 1, so 0 cannot be passed to mean the same.
  if (args.size() > 3) {
    if (!ArgInt(ev, args[3], which, e)) return e;
    if (which < 1) return Value::Err(Error::kValue);
  }
  // An empty search text would be found at the same place for ever, since at would not advance.
  if (from.empty()) return Value::Text(s);
  std::string out;
  int64_t seen = 0;
  size_t at = 0;
  for (size_t hit; (hit = s.find(from, at)) != std::string::npos;) {
    ++seen;
    out.append(s, at, hit - at);
    // Occurrences other than the chosen one are copied back unchanged: replacing the second "-" of
    // "a-b-c" with "+" gives "a-b+c".
    out.append(which == 0 || seen == which ? to : from);
    // Continues behind the match, so overlapping occurrences do not count: "aaa" contains "aa"
    // once.
    at = hit + from.size();
    // Checked inside the loop to stop a growing result early. The tail added afterwards is covered
    // by TextResult.
    if (out.size() > kMaxText) return Value::Err(Error::kValue);
  }
  out.append(s, at);
  return TextResult(std::move(out));
}

// Cuts out n characters from the start position and puts the new text there. With n = 0 nothing is
// removed, so "X" at position 2 of "abc" gives "aXbc".
Value Replace(Evaluator& ev, Args args) {
  std::string s, with;
  int64_t start, n;
  Value e;
  if (!ArgText(ev, args[0], s, e) || !ArgInt(ev, args[1], start, e) || !ArgInt(ev, args[2], n, e) ||
      !ArgText(ev, args[3], with, e))
    return e;
  if (start < 1 || n < 0) return Value::Err(Error::kValue);
  const size_t from = Utf8Offset(s, static_cast<size_t>(start - 1));
  const size_t to = from + Utf8Offset(std::string_view(s).substr(from), static_cast<size_t>(n));
  return TextResult(s.substr(0, from) + with + s.substr(to));
}

// FIND compares the text exactly as written. SEARCH ignores case and accepts wildcards. Both work
// on byte offsets and convert to a character position at the end.
template <bool kSearch>
Value Find(Evaluator& ev, Args args) {
  std::string what, s;
  int64_t start = 1;
  Value e;
  if (!ArgText(ev, args[0], what, e) || !ArgText(ev, args[1], s, e)) return e;
  if (args.size() > 2 && !ArgInt(ev, args[2], start, e)) return e;
  const size_t len = Utf8Length(s);
  // The position just after the last character is allowed, so an empty search text can still be
  // found there.
  if (start < 1 || static_cast<size_t>(start) > len + 1) return Value::Err(Error::kValue);
  const size_t from = Utf8Offset(s, static_cast<size_t>(start - 1));
  size_t hit = std::string::npos;
  if (!kSearch) {
    hit = s.find(what, from);
  } else {
    // A hit in the lowered text is later used as an offset into s, so Lower must not change the
    // number of bytes.
    const std::string lw = Lower(what), ls = Lower(s);
    if (lw.find_first_of("*?~") == std::string::npos) {
      hit = ls.find(lw, from);
    } else {
      // The first place from which the pattern matches a prefix of the rest.
      const std::string prefix = lw + "*";
      // Tries each character start in turn and skips continuation bytes. The end of the text is
      // included, so a pattern that can match nothing also gets its chance there.
      for (size_t i = from; i <= ls.size() && hit == std::string::npos; ++i)
        if (i == ls.size() || (static_cast<unsigned char>(ls[i]) & 0xC0) != 0x80)
          if (WildcardMatch(prefix, std::string_view(ls).substr(i))) hit = i;
    }
  }
  if (hit == std::string::npos) return Value::Err(Error::kValue);
  // Counts the characters before the hit: "s" in "Käse" is at byte 3, after 2 characters, which
  // gives position 3.
  return Value::Number(static_cast<double>(Utf8Length(std::string_view(s).substr(0, hit)) + 1));
}

Value Rept(Evaluator& ev, Args args) {
  std::string s;
  int64_t n;
  Value e;
  if (!ArgText(ev, args[0], s, e) || !ArgInt(ev, args[1], n, e)) return e;
  if (n < 0 || s.size() * static_cast<size_t>(n) > kMaxText) return Value::Err(Error::kValue);
  // Stays empty when n is 0, so repeating zero times gives empty text, not an error.
  std::string out;
  for (int64_t i = 0; i < n; ++i) out += s;
  return Value::Text(out);
}

// Each argument supplies a single text through ArgText, and the first error ends the joining. Join
// below goes through the cells of a range instead.
Value Concatenate(Evaluator& ev, Args args) {
  std::string out;
  for (const Value& a : args) {
    std::string s;
    Value e;
    if (!ArgText(ev, a, s, e)) return e;
    out += s;
    if (out.size() > kMaxText) return Value::Err(Error::kValue);
  }
  return Value::Text(out);
}

// CONCAT and TEXTJOIN take ranges whole.
Value Join(Evaluator& ev, Args args, std::string_view delimiter, bool skipEmpty) {
  std::string out;
  bool first = true;
  Value error;
  bool failed = false;
  for (const Value& a : args) {
    ev.ForEach(a, [&](const Value& v, bool) {
      // Returning from the callback leaves just the current item, so this flag makes the remaining
      // items do nothing until the loop over the arguments can return the error.
      if (failed) return;
      if (v.IsError()) {
        error = v;
        failed = true;
        return;
      }
      const std::string s = ToText(v);
      // Leaves first unchanged, so skipped items at the beginning do not produce a leading
      // delimiter.
      if (skipEmpty && s.empty()) return;
      // Tests first rather than whether out is empty: when empty items are kept, "" and "a" joined
      // with "," must give ",a".
      if (!first) out += delimiter;
      out += s;
      first = false;
      if (out.size() > kMaxText) failed = true, error = Value::Err(Error::kValue);
    });
    if (failed) return error;
  }
  return TextResult(std::move(out));
}

Value Concat(Evaluator& ev, Args args) {
  return Join(ev, args, "", false);
}

Value TextJoin(Evaluator& ev, Args args) {
  std::string d;
  bool skip;
  Value e;
  if (!ArgText(ev, args[0], d, e) || !ArgBool(ev, args[1], skip, e)) return e;
  // The first two arguments are the delimiter and the flag. The table requires at least three, so
  // something is left to join.
  return Join(ev, args.subspan(2), d, skip);
}

Value Text(Evaluator& ev, Args args) {
  // Kept as a Value, because text, booleans and numbers are handled differently below.
  const Value v = ev.Scalar(args[0]);
  if (v.IsError()) return v;
  std::string format;
  Value e;
  if (!ArgText(ev, args[1], format, e)) return e;
  double x;
  // Text that reads as a number goes on to be formatted like one.
  if (v.IsText() && !TextToNumber(v.text, x, false)) return v;  // text stays as it is
  // Has to precede ToNumber, so that a boolean gives its own text whatever the format.
  if (v.IsBool()) return Value::Text(ToText(v));
  if (!ToNumber(v, x, e)) return e;
  std::string out;
  // A format that cannot be handled is reported to the evaluator as well as returned as an error,
  // so the gap can be told from an ordinary #VALUE!.
  if (!FormatNumber(x, format, ev.GetBook().Settings().date1904, out)) {
    ev.Unsupported("TEXT");
    return Value::Err(Error::kValue);
  }
  return Value::Text(out);
}

// Numbers pass through and an empty cell is 0. Text is converted with the date system of the
// workbook, and booleans reach the error at the end.
Value ValueFn(Evaluator& ev, Args args) {
  const Value v = ev.Scalar(args[0]);
  if (v.IsError()) return v;
  if (v.IsNumber()) return v;
  if (v.IsEmpty()) return Value::Number(0);
  double x;
  if (v.IsText() && TextToNumber(v.text, x, ev.GetBook().Settings().date1904))
    return Value::Number(x);
  return Value::Err(Error::kValue);
}

Value Exact(Evaluator& ev, Args args) {
  std::string a, b;
  Value e;
  if (!ArgText(ev, args[0], a, e) || !ArgText(ev, args[1], b, e)) return e;
  // Compares bytes, so case matters: "Ab" and "ab" differ.
  return Value::Bool(a == b);
}

// CHAR and CODE in the Windows code page 1252, as the application does on its systems.
constexpr char16_t k1252[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Writes one to three bytes, enough for code points up to 0xFFFF, which covers what Char passes
// in. 0xE9 becomes C3 A9, and 0x20AC becomes E2 82 AC.
void AppendUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

Value Char(Evaluator& ev, Args args) {
  int64_t n;
  Value e;
  if (!ArgInt(ev, args[0], n, e)) return e;
  if (n < 1 || n > 255) return Value::Err(Error::kValue);
  char32_t c = static_cast<char32_t>(n);
  // Only 0x80 to 0x9F differ from the Unicode numbers: 128 gives the euro sign. A 0 in the table
  // marks an unassigned place, where the number itself is used as the code point.
  if (n >= 0x80 && n < 0xA0) {
    c = k1252[n - 0x80];
    if (c == 0) c = static_cast<char32_t>(n);
  }
  std::string out;
  AppendUtf8(c, out);
  return Value::Text(out);
}

Value Code(Evaluator& ev, Args args) {
  std::string s;
  Value e;
  if (!ArgText(ev, args[0], s, e)) return e;
  if (s.empty()) return Value::Err(Error::kValue);
  const auto b = reinterpret_cast<const unsigned char*>(s.data());
  char32_t c = b[0];
  // Decodes the first character from its lead byte. The size checks keep b[1] and b[2] inside the
  // text when it ends early.
  if (c >= 0xC0 && s.size() >= 2) {
    if (c < 0xE0)
      c = ((c & 0x1F) << 6) | (b[1] & 0x3F);
    else if (s.size() >= 3)
      c = ((c & 0x0F) << 12) | ((b[1] & 0x3F) << 6) | (b[2] & 0x3F);
  }
  // Here the code equals the code point, so "A" gives 65 and "ä" gives 228.
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return Value::Number(static_cast<double>(c));
  // Searches the table backwards from Char: the euro sign is entry 0 and gives 128. The zero
  // entries cannot match, as smaller code points have returned already.
  for (int i = 0; i < 32; ++i)
    if (k1252[i] == c) return Value::Number(0x80 + i);
  return Value::Number(63);  // '?', as for any character outside the code page
}

// The minimums matter to handlers that read args[1] or args[2] without a check. Those with
// optional arguments test args.size() themselves.
constexpr FunctionInfo kText[] = {
    {"LEFT", 1, 2, Left},
    {"RIGHT", 1, 2, Right},
    {"MID", 3, 3, Mid},
    {"LEN", 1, 1, Len},
    {"UPPER", 1, 1, UpperFn},
    {"LOWER", 1, 1, LowerFn},
    {"PROPER", 1, 1, Proper},
    {"TRIM", 1, 1, Trim},
    {"SUBSTITUTE", 3, 4, Substitute},
    {"REPLACE", 4, 4, Replace},
    {"FIND", 2, 3, Find<false>},
    {"SEARCH", 2, 3, Find<true>},
    {"REPT", 2, 2, Rept},
    {"CONCATENATE", 1, 255, Concatenate},
    {"CONCAT", 1, 255, Concat},
    {"TEXTJOIN", 3, 255, TextJoin},
    {"TEXT", 2, 2, Text},
    {"VALUE", 1, 1, ValueFn},
    {"EXACT", 2, 2, Exact},
    {"CHAR", 1, 1, Char},
    {"CODE", 1, 1, Code},
};

}  // namespace

// The span points to a constant table with static lifetime, so callers may keep it.
std::span<const FunctionInfo> TextFunctions() {
  return kText;
}

}  // namespace acctsort::workbook::formula
