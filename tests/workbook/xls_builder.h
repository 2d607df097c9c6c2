// Small BIFF streams and compound files built byte by byte, for the damaged and hostile cases
// that no real writer makes.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace acctsort::workbook::testing {

inline std::string Le16(uint32_t v) {
  return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8 & 0xFF)};
}
inline std::string Le32(uint32_t v) {
  return Le16(v & 0xFFFF) + Le16(v >> 16);
}
inline std::string LeDouble(double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, 8);
  return Le32(static_cast<uint32_t>(bits)) + Le32(static_cast<uint32_t>(bits >> 32));
}
inline void Put32(std::string& bytes, size_t at, uint32_t v) {
  bytes.replace(at, 4, Le32(v));
}

inline std::string Record(uint16_t type, const std::string& body) {
  return Le16(type) + Le16(static_cast<uint32_t>(body.size())) + body;
}
inline std::string Bof(uint16_t version, uint16_t kind) {
  return Record(0x0809, Le16(version) + Le16(kind) + std::string(12, '\0'));
}
inline std::string Eof() {
  return Record(0x000A, "");
}
// A compressed (one byte per character) BIFF8 string with a 2-byte count.
inline std::string Utf16Short(const std::string& ascii) {
  return Le16(static_cast<uint32_t>(ascii.size())) + std::string(1, '\0') + ascii;
}
inline std::string Number(uint16_t row, uint16_t column, double value) {
  return Record(0x0203, Le16(row) + Le16(column) + Le16(0) + LeDouble(value));
}

// A BIFF8 (or BIFF5: version 0x0500) workbook stream: globals, one BOUNDSHEET per sheet
// (kind 0 worksheet, 2 chart), then the sheet substreams, each wrapped in BOF and EOF.
struct BookSheet {
  std::string records;
  uint8_t kind = 0;
  uint16_t bof_kind = 0x0010;
};
inline std::string WorkbookStream(const std::string& globals, const std::vector<BookSheet>& sheets,
                                  uint16_t version = 0x0600) {
  const std::string head = Bof(version, 0x0005) + globals;
  const auto boundsheet = [](size_t offset, uint8_t kind) {
    std::string body = Le32(static_cast<uint32_t>(offset));
    body += std::string{'\0', static_cast<char>(kind), '\x01', '\0', 'S'};
    return Record(0x0085, body);
  };
  size_t offset = head.size() + sheets.size() * boundsheet(0, 0).size() + Eof().size();
  std::string list, bodies;
  for (const BookSheet& s : sheets) {
    list += boundsheet(offset, s.kind);
    const std::string body = Bof(version, s.bof_kind) + s.records + Eof();
    bodies += body;
    offset += body.size();
  }
  return head + list + Eof() + bodies;
}

// A compound file holding `stream` under `name`, with sectors of `sector` bytes. Streams
// under 4,096 bytes go into the mini stream. `min_sectors` pads the file with free sectors so
// that it needs that many sectors (and FAT sectors beyond the header's 109 need a DIFAT).
struct Compound {
  std::string bytes;
  size_t sector = 512;
  std::vector<uint32_t> fat;  // ids of the FAT sectors
  uint32_t directory = 0;     // first directory sector
  uint32_t stream = 0;        // first sector (or mini sector) of the stream
  uint32_t mini_fat = 0;      // the mini FAT's sector, when the stream is small
  uint32_t difat = 0xFFFFFFFE;

  size_t SectorAt(uint32_t id) const { return (id + 1) * sector; }
  size_t FatEntryAt(uint32_t id) const {
    return SectorAt(fat[id / (sector / 4)]) + 4 * (id % (sector / 4));
  }
  size_t EntryAt(uint32_t entry) const { return SectorAt(directory) + 128 * entry; }
};

inline Compound BuildCompound(const std::string& stream, size_t sector = 512,
                              const std::string& name = "Workbook", size_t min_sectors = 0) {
  Compound c;
  c.sector = sector;
  const bool mini = stream.size() < 4096;
  const auto count = [&](size_t bytes) { return (bytes + sector - 1) / sector; };
  std::vector<std::string> data;  // sector contents, in order
  std::vector<uint32_t> next;     // FAT entries of those
  const auto chain = [&](const std::string& bytes) {
    const uint32_t first = static_cast<uint32_t>(data.size());
    const size_t n = std::max<size_t>(1, count(bytes.size()));
    for (size_t k = 0; k < n; ++k) {
      std::string s = bytes.substr(std::min(bytes.size(), k * sector), sector);
      s.resize(sector, '\0');
      data.push_back(s);
      next.push_back(k + 1 == n ? 0xFFFFFFFE : first + static_cast<uint32_t>(k) + 1);
    }
    return first;
  };
  uint32_t rootStart = 0xFFFFFFFE;
  size_t rootSize = 0;
  if (mini) {
    std::string ministream = stream;
    ministream.resize((stream.size() + 63) / 64 * 64, '\0');
    rootStart = chain(ministream);
    rootSize = ministream.size();
    std::string minifat;
    for (size_t k = 0; k < ministream.size() / 64; ++k)
      minifat += Le32(k + 1 == ministream.size() / 64 ? 0xFFFFFFFE : static_cast<uint32_t>(k) + 1);
    c.mini_fat = chain(minifat);
    c.stream = 0;
  } else {
    c.stream = chain(stream);
  }
  const auto entry = [](const std::string& n, uint8_t type, uint32_t child, uint32_t start,
                        uint32_t size) {
    std::string e(128, '\0');
    for (size_t i = 0; i < n.size(); ++i) e[2 * i] = n[i];
    e.replace(0x40, 2, Le16(static_cast<uint32_t>(2 * (n.size() + 1))));
    e[0x42] = static_cast<char>(type);
    e.replace(0x44, 4, Le32(0xFFFFFFFF));
    e.replace(0x48, 4, Le32(0xFFFFFFFF));
    e.replace(0x4C, 4, Le32(child));
    e.replace(0x74, 4, Le32(start));
    e.replace(0x78, 4, Le32(size));
    return e;
  };
  std::string dir = entry("Root Entry", 5, 1, rootStart, static_cast<uint32_t>(rootSize)) +
                    entry(name, 2, 0xFFFFFFFF, c.stream, static_cast<uint32_t>(stream.size()));
  dir.resize(std::max<size_t>(sector, 512), '\0');
  c.directory = chain(dir);
  while (data.size() < min_sectors) {
    data.emplace_back(sector, '\0');
    next.push_back(0xFFFFFFFF);
  }
  // FAT and DIFAT sectors go last; enough of them to cover every sector, themselves included.
  const size_t perFat = sector / 4, perDifat = sector / 4 - 1;
  size_t fats = 1, difats = 0;
  while (fats * perFat < data.size() + fats + difats) {
    ++fats;
    difats = fats > 109 ? (fats - 109 + perDifat - 1) / perDifat : 0;
  }
  const uint32_t firstFat = static_cast<uint32_t>(data.size());
  for (size_t k = 0; k < fats; ++k) {
    c.fat.push_back(firstFat + static_cast<uint32_t>(k));
    next.push_back(0xFFFFFFFD);
  }
  const uint32_t firstDifat = firstFat + static_cast<uint32_t>(fats);
  for (size_t k = 0; k < difats; ++k) next.push_back(0xFFFFFFFC);
  next.resize(fats * perFat, 0xFFFFFFFF);
  std::string header(sector, '\0');
  header.replace(0, 8, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
  header.replace(0x18, 2, Le16(0x3E));
  header.replace(0x1A, 2, Le16(sector == 512 ? 3 : 4));
  header.replace(0x1C, 2, Le16(0xFFFE));
  header.replace(0x1E, 2, Le16(sector == 512 ? 9 : 12));
  header.replace(0x20, 2, Le16(6));
  header.replace(0x2C, 4, Le32(static_cast<uint32_t>(fats)));
  header.replace(0x30, 4, Le32(c.directory));
  header.replace(0x38, 4, Le32(4096));
  header.replace(0x3C, 4, Le32(mini ? c.mini_fat : 0xFFFFFFFE));
  header.replace(0x40, 4, Le32(mini ? 1 : 0));
  c.difat = difats ? firstDifat : 0xFFFFFFFE;
  header.replace(0x44, 4, Le32(c.difat));
  header.replace(0x48, 4, Le32(static_cast<uint32_t>(difats)));
  for (size_t k = 0; k < 109; ++k)
    header.replace(0x4C + 4 * k, 4, Le32(k < fats ? c.fat[k] : 0xFFFFFFFF));
  c.bytes = header;
  for (const std::string& s : data) c.bytes += s;
  for (size_t k = 0; k < fats; ++k)
    for (size_t i = 0; i < perFat; ++i) c.bytes += Le32(next[k * perFat + i]);
  for (size_t d = 0; d < difats; ++d) {
    std::string s;
    for (size_t i = 0; i < perDifat; ++i) {
      const size_t k = 109 + d * perDifat + i;
      s += Le32(k < fats ? c.fat[k] : 0xFFFFFFFF);
    }
    s += Le32(d + 1 < difats ? firstDifat + static_cast<uint32_t>(d) + 1 : 0xFFFFFFFE);
    c.bytes += s;
  }
  return c;
}

}  // namespace acctsort::workbook::testing
