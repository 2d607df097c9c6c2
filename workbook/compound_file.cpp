/*
 * Opens a compound file held in memory and copies out its streams by following sector chains. The
 * constructor's order matters: the FAT comes first because the directory is read through it, and
 * the directory's root entry then locates the mini stream, whose units the mini FAT links. Chain
 * does the copying for all of these except the FAT itself, and for ReadStream. Damage found on the
 * way raises WorkbookError. After construction the tables no longer change, so lookups only read
 * them.
 */
#include "compound_file.h"

#include "binary_read.h"
#include "workbook.h"

namespace acctsort::workbook {
namespace {

constexpr std::string_view kSignature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
constexpr uint32_t kMaxRegularSector = 0xFFFFFFFA;
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kNoEntry = 0xFFFFFFFF;
constexpr size_t kEntrySize = 128;
// Stands in for a size when the length is unknown, as for the directory and the mini FAT: Chain
// then reads to the end-of-chain mark.
constexpr uint64_t kUnbounded = UINT64_MAX;

}  // namespace

bool CompoundFile::HasSignature(std::string_view bytes) {
  return bytes.starts_with(kSignature);
}

CompoundFile::CompoundFile(std::string_view bytes, const std::string& file)
    : bytes_(bytes), file_(file) {
  if (bytes.size() < 512 || !HasSignature(bytes)) Fail("not a compound file");
  const char* h = bytes.data();
  if (U16(h + 0x1C) != 0xFFFE) Fail("bad byte order mark in the header");
  const uint16_t shift = U16(h + 0x1E);
  if (shift != 9 && shift != 12) Fail("unsupported sector size 2^" + std::to_string(shift));
  if (U16(h + 0x20) != 6) Fail("unsupported mini sector size");
  sector_ = size_t{1} << shift;
  if (bytes.size() <= sector_) Fail("the file ends inside its header");
  // Rounds up so that a partial last sector counts: 2,000 bytes with 512-byte sectors leave 1,488
  // after the header, which makes 3 sectors. The header takes up one whole sector, also when
  // sectors are 4,096 bytes.
  sectors_ = (bytes.size() - sector_ + sector_ - 1) / sector_;
  mini_cutoff_ = U32(h + 0x38);
  ReadFat();
  ReadDirectory();
  const Entry& root = entries_[0];
  // The mini stream is itself stored in regular sectors, so it is read through the FAT whatever
  // its size.
  if (root.size > 0) mini_stream_ = Chain(root.start, root.size, false, "mini stream");
  if (mini_stream_.size() > 0 && U32(h + 0x3C) <= kMaxRegularSector) {
    const std::string table = Chain(U32(h + 0x3C), kUnbounded, false, "mini FAT");
    mini_fat_.resize(table.size() / 4);
    for (size_t k = 0; k < mini_fat_.size(); ++k) mini_fat_[k] = U32(table.data() + 4 * k);
  }
}

void CompoundFile::Fail(const std::string& what) const {
  throw WorkbookError(file_, "damaged .xls file: " + what);
}

void CompoundFile::ReadFat() {
  const char* h = bytes_.data();
  const uint32_t fat_sectors = U32(h + 0x2C);
  // Checked before any memory is reserved, so a damaged count cannot ask for more FAT sectors than
  // the file has.
  if (fat_sectors == 0 || fat_sectors > sectors_)
    Fail("the header counts " + std::to_string(fat_sectors) + " FAT sectors");
  // One set of marks serves both DIFAT and FAT sectors, so a sector used as one cannot be listed
  // as the other.
  std::vector<bool> seen(sectors_);
  std::vector<uint32_t> list;
  list.reserve(fat_sectors);
  for (int i = 0; i < 109 && list.size() < fat_sectors; ++i) list.push_back(U32(h + 0x4C + 4 * i));
  // Beyond the header's 109 entries the list goes on in DIFAT sectors, each ending with the
  // id of the next one.
  uint32_t next = U32(h + 0x44);
  while (list.size() < fat_sectors) {
    if (next >= sectors_) Fail("the FAT sector list (DIFAT) ends early or is out of range");
    if (seen[next]) Fail("the DIFAT sector chain loops");
    seen[next] = true;
    const size_t offset = (size_t{next} + 1) * sector_;
    if (offset + sector_ > bytes_.size()) Fail("a DIFAT sector lies past the end of the file");
    const char* s = bytes_.data() + offset;
    // The last 4 bytes of the sector are the link, so a 512-byte sector adds up to 127 ids. A
    // count of 236 FAT sectors (109 + 127) needs just one such sector.
    for (size_t k = 0; k + 1 < sector_ / 4 && list.size() < fat_sectors; ++k)
      list.push_back(U32(s + 4 * k));
    next = U32(s + sector_ - 4);
  }
  fat_.resize(size_t{fat_sectors} * (sector_ / 4));
  for (uint32_t i = 0; i < fat_sectors; ++i) {
    const uint32_t id = list[i];
    if (id >= sectors_) Fail("FAT sector " + std::to_string(id) + " is out of range");
    if (seen[id]) Fail("FAT sector " + std::to_string(id) + " is listed twice");
    seen[id] = true;
    const size_t offset = (size_t{id} + 1) * sector_;
    if (offset + sector_ > bytes_.size()) Fail("a FAT sector lies past the end of the file");
    // The list's order gives the numbering: with 512-byte sectors, each FAT sector covers 128 ids,
    // so the second one starts at the entry for sector 128.
    for (size_t k = 0; k < sector_ / 4; ++k)
      fat_[i * (sector_ / 4) + k] = U32(bytes_.data() + offset + 4 * k);
  }
}

void CompoundFile::ReadDirectory() {
  const std::string dir = Chain(U32(bytes_.data() + 0x30), kUnbounded, false, "directory");
  entries_.resize(dir.size() / kEntrySize);
  for (size_t e = 0; e < entries_.size(); ++e) {
    const char* p = dir.data() + e * kEntrySize;
    Entry& entry = entries_[e];
    // The length is in bytes and is capped at the 64-byte name field. The loop takes whole UTF-16
    // units and stops at a zero, which keeps the terminator out of the name.
    const size_t name_bytes = std::min<size_t>(U16(p + 0x40), 64);
    for (size_t i = 0; i + 1 < name_bytes; i += 2) {
      const char16_t c = static_cast<char16_t>(U16(p + i));
      if (c == 0) break;
      entry.name.push_back(c);
    }
    entry.type = static_cast<uint8_t>(p[0x42]);
    entry.left = U32(p + 0x44);
    entry.right = U32(p + 0x48);
    entry.child = U32(p + 0x4C);
    entry.start = U32(p + 0x74);
    entry.size = U64(p + 0x78);
    if (sector_ == 512) entry.size &= 0xFFFFFFFF;  // version 3 files may leave junk above
  }
  if (entries_.empty() || entries_[0].type != 5) Fail("the directory has no root entry");
}

// Visits the tree without relying on its sort order. Only the root's child link is followed, so
// streams inside nested storages are not found. The result points into entries_. Null means no
// match, while a bad link met during the search raises an error, through HasStream too.
const CompoundFile::Entry* CompoundFile::Find(std::string_view name) const {
  // The root's children form a tree through left, right and child links; each entry is
  // looked at once at most.
  std::vector<bool> seen(entries_.size());
  std::vector<uint32_t> pending{entries_[0].child};
  while (!pending.empty()) {
    const uint32_t id = pending.back();
    pending.pop_back();
    if (id == kNoEntry) continue;
    if (id >= entries_.size()) Fail("directory entry " + std::to_string(id) + " is out of range");
    if (seen[id]) Fail("the directory tree loops");
    seen[id] = true;
    const Entry& e = entries_[id];
    pending.push_back(e.left);
    pending.push_back(e.right);
    // Comes after the sibling links are queued, so entries behind a storage are still reached.
    if (e.type != 2 || e.name.size() != name.size()) continue;
    bool same = true;
    for (size_t i = 0; i < name.size() && same; ++i) {
      // Folds only the ASCII letters a to z; other characters must match exactly.
      const auto fold = [](char32_t c) { return c >= 'a' && c <= 'z' ? c - 32 : c; };
      same = fold(e.name[i]) == fold(static_cast<unsigned char>(name[i]));
    }
    if (same) return &e;
  }
  return nullptr;
}

bool CompoundFile::HasStream(std::string_view name) const {
  return Find(name) != nullptr;
}

std::string CompoundFile::ReadStream(std::string_view name) const {
  const Entry* e = Find(name);
  if (!e) Fail("no " + std::string(name) + " stream");
  const std::string what = std::string(name) + " stream";
  // The cutoff itself belongs to the regular sectors: at 4,096, a stream of 4,095 bytes is read
  // from the mini stream and one of 4,096 through the FAT.
  return Chain(e->start, e->size, e->size < mini_cutoff_, what.c_str());
}

std::string CompoundFile::Chain(uint32_t start, uint64_t size, bool mini, const char* what) const {
  const std::vector<uint32_t>& table = mini ? mini_fat_ : fat_;
  const size_t unit = mini ? 64 : sector_;
  const size_t limit = mini ? mini_stream_.size() : bytes_.size();
  std::string out;
  if (size != kUnbounded) {
    // Must come before the reserve, which would otherwise trust a damaged size.
    if (size > limit) Fail(std::string("the ") + what + " is larger than the file");
    out.reserve(size);
  }
  std::vector<bool> seen(table.size());
  // A sized chain stops once it has its bytes, without asking for an end mark; size 0 returns an
  // empty string without looking at `start`. An unbounded chain ends too, since no id may come
  // twice.
  for (uint32_t id = start; size == kUnbounded || out.size() < size; id = table[id]) {
    if (id == kEndOfChain) {
      if (size == kUnbounded) break;
      Fail(std::string("the ") + what + " ends before its size");
    }
    if (id >= table.size())
      Fail(std::string("sector ") + std::to_string(id) + " of the " + what + " is out of range");
    if (seen[id]) Fail(std::string("the sector chain of the ") + what + " loops");
    seen[id] = true;
    // Regular sector 0 lies behind the header, hence the + 1; mini units count from the start of
    // the mini stream.
    const size_t offset = mini ? size_t{id} * 64 : (size_t{id} + 1) * sector_;
    // Only the last piece may be short: 1,100 bytes in 512-byte sectors are taken as 512, 512 and
    // 76. The check below asks for just those bytes, so a sized stream may end in a partial last
    // sector.
    const size_t want = size == kUnbounded ? unit : std::min<uint64_t>(unit, size - out.size());
    if (offset >= limit || limit - offset < want)
      Fail(std::string("the ") + what + " runs past the end of the file");
    out.append(mini ? mini_stream_.data() + offset : bytes_.data() + offset, want);
  }
  return out;
}

}  // namespace acctsort::workbook
