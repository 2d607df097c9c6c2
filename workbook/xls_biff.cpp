/*
 * Copies the Workbook stream out of an .xls file held in memory and turns selected cell records of
 * its first worksheet into text. CompoundFile::Open must succeed before Stream is called, because
 * it loads the sector tables, directory and mini stream that Stream searches. ReadBiffExtras then
 * walks the copied stream twice: the globals give the date system, the cell formats and the
 * sheet's offset, and the sheet pass relies on them to place and format its cells. Damage in the
 * container or the globals ends in a false return.
 */
#include "xls_biff.h"

#include <cstring>
#include <map>

#include "cell_value.h"
#include "text_encoding.h"

namespace acctsort::workbook {
namespace {

// Little-endian; the caller guarantees two readable bytes. The unsigned char casts keep bytes from
// 0x80 up from sign-extending: 34 92 gives 0x9234.
uint16_t U16(const char* p) {
  return static_cast<uint16_t>(static_cast<unsigned char>(p[0]) | static_cast<unsigned char>(p[1])
                                                                      << 8);
}
// The cast comes before the shift because a uint16_t would be promoted to int, which cannot hold a
// high half of 0x8000 or more.
uint32_t U32(const char* p) {
  return U16(p) | static_cast<uint32_t>(U16(p + 2)) << 16;
}

// Ids from this value up end a walk, so the free-sector marker 0xFFFFFFFF stops it too.
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;

// The compound file (OLE) container: sectors chained through the FAT.
class CompoundFile {
 public:
  explicit CompoundFile(std::string_view file) : file_(file) {}

  bool Open() {
    // The 512-byte minimum covers the fixed header reads below: the 109 ids from 0x4C end exactly
    // at 76 + 436 = 512.
    if (file_.size() < 512 || file_.substr(0, 8) != "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")
      return false;
    const uint16_t shift = U16(file_.data() + 0x1E);
    if (shift != 9 && shift != 12) return false;
    sector_ = size_t{1} << shift;
    const uint32_t fatSectors = U32(file_.data() + 0x2C);
    std::vector<uint32_t> difat;
    for (int i = 0; i < 109; ++i) difat.push_back(U32(file_.data() + 0x4C + 4 * i));
    uint32_t next = U32(file_.data() + 0x44);
    // FAT sector ids beyond the header's 109 sit in chained sectors whose last four bytes name the
    // next one, so a 512-byte sector adds 127 ids. The guard ends a chain that loops.
    for (uint32_t guard = 0; next < kEndOfChain && guard < 1u << 16; ++guard) {
      const char* s = Sector(next);
      if (!s) return false;
      for (size_t i = 0; i + 1 < sector_ / 4; ++i) difat.push_back(U32(s + 4 * i));
      next = U32(s + sector_ - 4);
    }
    for (uint32_t i = 0; i < fatSectors && i < difat.size(); ++i) {
      const char* s = Sector(difat[i]);
      if (!s) return false;
      for (size_t k = 0; k < sector_ / 4; ++k) fat_.push_back(U32(s + 4 * k));
    }
    // The directory's length is not known here, hence SIZE_MAX. It has to load first, since
    // LoadMiniStream reads the root entry from it.
    return Chain(fat_, U32(file_.data() + 0x30), SIZE_MAX, directory_, false) && LoadMiniStream();
  }

  // The stream of the directory entry named `name` (ASCII).
  bool Stream(std::string_view name, std::string& out) {
    for (size_t e = 0; e + 128 <= directory_.size(); e += 128) {
      const char* entry = directory_.data() + e;
      // The stored length is in bytes and counts the closing zero: "Workbook" needs 2 * (8 + 1) =
      // 18.
      const uint16_t bytes = U16(entry + 64);
      if (entry[66] != 2 || bytes != 2 * (name.size() + 1)) continue;  // 2 = stream
      bool same = true;
      for (size_t i = 0; i < name.size() && same; ++i)
        same = U16(entry + 2 * i) == static_cast<unsigned char>(name[i]);
      if (!same) continue;
      const uint32_t start = U32(entry + 0x74);
      const size_t size = U32(entry + 0x78);
      // Streams below the header's cutoff size live in the mini stream, and their start id then
      // indexes the mini FAT instead of the FAT.
      if (size < U32(file_.data() + 0x38)) return Chain(mini_fat_, start, size, out, true);
      return Chain(fat_, start, size, out, false);
    }
    return false;
  }

 private:
  const char* Sector(uint32_t id) const {
    // The header takes the place of one sector, so with 512-byte sectors id 0 starts at offset
    // 512. A sector cut off by the file's end yields nullptr.
    const size_t offset = (static_cast<size_t>(id) + 1) * sector_;
    if (id >= kEndOfChain || offset + sector_ > file_.size()) return nullptr;
    return file_.data() + offset;
  }

  bool LoadMiniStream() {
    if (directory_.size() < 128) return false;
    // The first directory entry is the root; its start and size locate the mini stream, which is
    // itself chained through the ordinary FAT.
    const uint32_t rootStart = U32(directory_.data() + 0x74);
    const size_t rootSize = U32(directory_.data() + 0x78);
    std::string miniFat;
    if (!Chain(fat_, rootStart, rootSize, mini_stream_, false)) return false;
    if (!Chain(fat_, U32(file_.data() + 0x3C), SIZE_MAX, miniFat, false)) return false;
    for (size_t k = 0; k + 4 <= miniFat.size(); k += 4)
      mini_fat_.push_back(U32(miniFat.data() + k));
    return true;
  }

  // Follows a chain from `start` for at most `size` bytes; loops and bad ids fail.
  bool Chain(const std::vector<uint32_t>& table, uint32_t start, size_t size, std::string& out,
             bool mini) const {
    out.clear();
    const size_t unit = mini ? 64 : sector_;
    // A chain visits each unit at most once: more steps than units means a loop.
    const size_t units = (mini ? mini_stream_.size() : file_.size()) / unit + 1;
    size_t steps = 0;
    for (uint32_t id = start; id < kEndOfChain && out.size() < size; id = table[id]) {
      // This bound check must precede the loop's step, which reads table[id].
      if (id >= table.size() || ++steps > units) return false;
      if (mini) {
        const size_t offset = static_cast<size_t>(id) * 64;
        if (offset + 64 > mini_stream_.size()) return false;
        out.append(mini_stream_, offset, unit);
      } else {
        const char* s = Sector(id);
        if (!s) return false;
        out.append(s, unit);
      }
    }
    // Units are appended whole, so a size of 1,000 in 512-byte sectors collects 1,024 bytes and is
    // trimmed here. A chain that ends too early fails.
    if (size != SIZE_MAX) {
      if (out.size() < size) return false;
      out.resize(size);
    }
    return true;
  }

  std::string_view file_;
  size_t sector_ = 512;
  std::vector<uint32_t> fat_;
  std::vector<uint32_t> mini_fat_;
  std::string directory_;
  std::string mini_stream_;
};

// XLUnicodeString body: `count` characters after a flags byte (bit 0: two bytes each).
std::string UnicodeText(const char* p, const char* end, size_t count) {
  std::string out;
  if (p >= end) return out;
  const bool wide = *p++ & 1;
  // Text running past `end` is cut there, so a count larger than the record cannot read into the
  // next one.
  for (size_t i = 0; i < count && p + (wide ? 2 : 1) <= end; ++i) {
    uint32_t cp = wide ? U16(p) : static_cast<unsigned char>(*p);
    p += wide ? 2 : 1;
    if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;  // pairs are rare in cell text
    AppendUtf8(cp, out);
  }
  return out;
}

}  // namespace

bool ReadBiffExtras(std::string_view file, BiffExtras& out) {
  out = {};
  CompoundFile cf(file);
  std::string stream;
  if (!cf.Open() || !cf.Stream("Workbook", stream)) return false;
  const char* data = stream.data();
  const size_t size = stream.size();
  // Globals: the date system, cell formats, and the sheet list.
  bool date1904 = false;
  std::map<uint16_t, DateKind> customFormats;
  std::vector<uint16_t> xfFormats;
  size_t sheetAt = SIZE_MAX;
  size_t pos = 0;
  bool first = true;
  while (pos + 4 <= size) {
    const uint16_t type = U16(data + pos), length = U16(data + pos + 2);
    const char* body = data + pos + 4;
    // An overlong record fails the globals, while in the sheet pass it only ends the walk and
    // keeps the cells found so far.
    if (pos + 4 + length > size) return false;
    const char* end = body + length;
    pos += 4 + length;
    if (first && (type != 0x0809 || length < 4 || U16(body) != 0x0600)) return false;  // BIFF8
    first = false;
    if (type == 0x002F) return false;  // encrypted
    if (type == 0x0022 && length >= 2) date1904 = U16(body) == 1;
    if (type == 0x041E && length >= 5) {
      customFormats[U16(body)] = DateKindOfCode(UnicodeText(body + 4, end, U16(body + 2)));
    }
    // Cells refer to formats by the position of the XF record, so the order of this list matters.
    if (type == 0x00E0 && length >= 4) xfFormats.push_back(U16(body + 2));
    if (type == 0x0085 && length >= 8 && sheetAt == SIZE_MAX &&
        static_cast<unsigned char>(body[5]) == 0) {
      sheetAt = U32(body);
      out.sheet_name = UnicodeText(body + 7, end, static_cast<unsigned char>(body[6]));
    }
    if (type == 0x000A) break;
  }
  if (sheetAt == SIZE_MAX || sheetAt >= size) return false;
  // Goes from XF index to format id to kind, built-in ids first: id 14 is settled there, while id
  // 164 depends on its FORMAT record. An index past the list counts as no date.
  auto kindOf = [&](uint16_t xf) {
    if (xf >= xfFormats.size()) return DateKind::kNone;
    const uint16_t id = xfFormats[xf];
    const DateKind builtin = DateKindOfBuiltin(id);
    if (builtin != DateKind::kNone) return builtin;
    const auto it = customFormats.find(id);
    return it == customFormats.end() ? DateKind::kNone : it->second;
  };
  // The worksheet: FORMULA (with STRING after it for a text result) and BOOLERR.
  pos = sheetAt;
  size_t pendingString = SIZE_MAX;  // index of a formula cell whose text result comes next
  while (pos + 4 <= size) {
    const uint16_t type = U16(data + pos), length = U16(data + pos + 2);
    const char* body = data + pos + 4;
    if (pos + 4 + length > size) break;
    const char* end = body + length;
    pos += 4 + length;
    if (type == 0x000A) break;
    if (type == 0x0207 && pendingString != SIZE_MAX && length >= 3) {
      out.cells[pendingString].text = UnicodeText(body + 2, end, U16(body));
      pendingString = SIZE_MAX;
      continue;
    }
    // Shared, array and table formula records may stand between a formula and its text.
    if (type == 0x04BC || type == 0x0221 || type == 0x0236) continue;
    // Other records cancel the wait, so a later STRING cannot be given to the wrong formula.
    pendingString = SIZE_MAX;
    if (type == 0x00D6 && length >= 9) {  // RSTRING: text with formatting runs
      out.cells.push_back({U16(body), U16(body + 2), UnicodeText(body + 8, end, U16(body + 6))});
      continue;
    }
    if ((type != 0x0006 || length < 20) && (type != 0x0205 || length < 8)) continue;
    BiffCell cell{U16(body), U16(body + 2), {}};
    const uint16_t xf = U16(body + 4);
    const char* value = body + 6;
    if (type == 0x0205) {
      cell.text = value[1] ? std::string(ErrorCodeText(static_cast<uint8_t>(value[0])))
                           : (value[0] ? "TRUE" : "FALSE");
    } else if (U16(value + 6) == 0xFFFF) {
      // A top half-word of 0xFFFF would make the double a NaN, so it can mark a result that is no
      // number; the first byte then tells which kind.
      switch (value[0]) {
        case 0:
          break;  // the text follows in a STRING record
        case 1:
          cell.text = value[2] ? "TRUE" : "FALSE";
          break;
        case 2:
          cell.text = ErrorCodeText(static_cast<uint8_t>(value[2]));
          break;
        default:
          break;  // empty text
      }
    } else {
      double number;
      // Copied because the value may be unaligned in the stream.
      std::memcpy(&number, value, 8);
      AppendCellText(CellValue::Number(number, kindOf(xf), date1904), cell.text);
    }
    out.cells.push_back(std::move(cell));
    // An index is kept because push_back may move the cells. Without a STRING record the text
    // stays empty.
    if (type == 0x0006 && U16(value + 6) == 0xFFFF && value[0] == 0)
      pendingString = out.cells.size() - 1;
  }
  return true;
}

}  // namespace acctsort::workbook
