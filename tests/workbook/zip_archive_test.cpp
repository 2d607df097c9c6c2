/*
 * Checks that parts read out of zip archives held in memory come out with the same text, or the
 * same error, as libzip gives. The archives are put together byte by byte from entries, so a CRC
 * or a size can disagree with the data behind it. One helper reads an archive through ZipArchive
 * and another through libzip, and both turn a failure into a string, so text and errors compare
 * alike. The last two tests use parts of several megabytes to watch the pieces handed to a sink.
 */
#include "zip_archive.h"

#include <gtest/gtest.h>
#include <zip.h>
#include <zlib.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "workbook.h"

namespace acctsort::workbook {
namespace {

// One entry as it is written, with its header fields free to lie about the data.
struct Entry {
  std::string name;
  uint16_t method = 8;
  std::string data;  // as stored: deflated or not, per `method`
  uint32_t crc = 0;
  // The uncompressed size the headers claim. The compressed size has no field here: Zip takes it
  // from data.size(), so it fits the stored bytes even after a test cuts them.
  uint32_t size = 0;
};

void Put16(std::string& out, uint32_t v) {
  out += static_cast<char>(v & 0xff);
  out += static_cast<char>((v >> 8) & 0xff);
}

// Zip fields are little-endian, so the low half goes first: 0x04034b50 comes out as the bytes 50
// 4b 03 04.
void Put32(std::string& out, uint32_t v) {
  Put16(out, v & 0xffff);
  Put16(out, v >> 16);
}

std::string Deflate(const std::string& text) {
  z_stream zs{};
  // Window bits of -15 give a raw deflate stream without zlib's header and trailer, the form that
  // method 8 holds in a zip.
  if (deflateInit2(&zs, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  // deflateBound is the worst case for this input, so the single Z_FINISH call has room to end the
  // stream; total_out then trims the rest.
  std::string out(deflateBound(&zs, text.size()), '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  zs.avail_in = static_cast<uInt>(text.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

uint32_t Crc(const std::string& text) {
  return static_cast<uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())));
}

Entry Deflated(const std::string& name, const std::string& text) {
  return {name, 8, Deflate(text), Crc(text), static_cast<uint32_t>(text.size())};
}

Entry Stored(const std::string& name, const std::string& text) {
  return {name, 0, text, Crc(text), static_cast<uint32_t>(text.size())};
}

std::string Zip(const std::vector<Entry>& entries) {
  std::string out, directory;
  for (const Entry& e : entries) {
    // Taken before the local header is appended, because the directory has to point at that
    // header: 0 for the first entry, 30 + name length + data length of the first for the second.
    const auto offset = static_cast<uint32_t>(out.size());
    for (std::string* header : {&out, &directory}) {
      const bool central = header == &directory;
      Put32(*header, central ? 0x02014b50 : 0x04034b50);
      if (central) Put16(*header, 20);
      Put16(*header, 20);
      Put16(*header, 0);
      Put16(*header, e.method);
      Put32(*header, 0x00210000);  // 1980-01-01 00:00
      Put32(*header, e.crc);
      Put32(*header, static_cast<uint32_t>(e.data.size()));
      Put32(*header, e.size);
      Put16(*header, static_cast<uint32_t>(e.name.size()));
      Put16(*header, 0);
      if (central) {
        Put16(*header, 0);
        Put16(*header, 0);
        Put16(*header, 0);
        Put32(*header, 0);
        Put32(*header, offset);
      }
      *header += e.name;
    }
    out += e.data;
  }
  const auto directoryOffset = static_cast<uint32_t>(out.size());
  out += directory;
  Put32(out, 0x06054b50);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, static_cast<uint32_t>(entries.size()));
  Put16(out, static_cast<uint32_t>(entries.size()));
  Put32(out, static_cast<uint32_t>(directory.size()));
  Put32(out, directoryOffset);
  Put16(out, 0);
  return out;
}

// The inflated part, or the reason it could not be read.
std::string Read(const Entry& entry) {
  const std::string zip = Zip({entry});
  try {
    ZipArchive archive(zip.data(), zip.size(), "t.xlsx");
    return archive.ReadAll(entry.name);
  } catch (const WorkbookError& e) {
    return "error: " + e.Reason();
  }
}

// The same read straight through the archive library, as the reference.
std::string LibraryRead(const Entry& entry) {
  const std::string zip = Zip({entry});
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(zip.data(), zip.size(), 0, &error);
  // On success the archive owns the source, and zip_discard releases both; on failure the source
  // is still the caller's, hence the zip_source_free below. The bytes stay with `zip`, which has
  // to outlive the archive.
  zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
  zip_error_fini(&error);
  if (!archive) {
    zip_source_free(source);
    return "error: not a valid zip archive";
  }
  zip_file_t* file = zip_fopen_index(archive, 0, 0);
  std::string out;
  std::string piece(1 << 20, '\0');
  while (file) {
    const zip_int64_t n = zip_fread(file, piece.data(), piece.size());
    if (n < 0) {
      // Replaces the text gathered so far, so a failure yields the error alone, as it does in
      // Read.
      out = "error: " + entry.name + ": damaged zip entry (" +
            zip_error_strerror(zip_file_get_error(file)) + ")";
    }
    if (n <= 0) break;
    out.append(piece.data(), static_cast<size_t>(n));
  }
  if (file) zip_fclose(file);
  zip_discard(archive);
  return out;
}

// Worksheet-like text that deflates into dynamic blocks.
std::string Text(size_t size) {
  std::string text;
  // The fixed seed and unsigned wraparound give the same text on every run, so a failing case can
  // be repeated.
  uint32_t x = 12345;
  while (text.size() < size) {
    x = x * 1103515245 + 12345;
    text += "<row r=\"" + std::to_string(x >> 12) + "\"><c><v>" + std::to_string(x % 977) +
            "</v></c></row>";
  }
  text.resize(size);
  return text;
}

TEST(ZipArchive, ReadsEntriesAsTheLibraryDoes) {
  const std::string text = Text(3000);
  const Entry deflated = Deflated("a.xml", text);
  const Entry stored = Stored("a.xml", text);
  const auto with = [](Entry e, auto change) {
    change(e);
    return e;
  };
  const std::string crc = "error: a.xml: damaged zip entry (CRC error)";
  // Each expectation has to hold for both readers. A wrong claimed size does not matter for
  // deflated data, but stored data shorter than its claim is an error; a stream cut in half shows
  // up through the CRC, not as a deflate error.
  const struct {
    const char* what;
    Entry entry;
    std::string expected;
  } cases[] = {
      {"deflated", deflated, text},
      {"stored", stored, text},
      {"empty", Deflated("a.xml", ""), ""},
      {"wrong CRC", with(deflated, [](Entry& e) { e.crc ^= 1; }), crc},
      {"stored, wrong CRC", with(stored, [](Entry& e) { e.crc ^= 1; }), crc},
      {"cut in half", with(deflated, [](Entry& e) { e.data.resize(e.data.size() / 2); }), crc},
      // The last byte holds only the end of the stream: all the text is there.
      {"last byte cut", with(deflated, [](Entry& e) { e.data.pop_back(); }), text},
      {"not deflate data", with(deflated, [](Entry& e) { e.data.assign(e.data.size(), '\xff'); }),
       "error: a.xml: damaged zip entry (Zlib error: data error)"},
      {"bytes after the stream", with(deflated, [](Entry& e) { e.data += "tail"; }), text},
      {"size said larger", with(deflated, [](Entry& e) { e.size += 10; }), text},
      {"size said smaller", with(deflated, [](Entry& e) { e.size -= 10; }), text},
      {"stored, size said larger", with(stored, [](Entry& e) { e.size += 10; }),
       "error: a.xml: damaged zip entry (Zip archive inconsistent)"},
      {"no data at all", with(deflated, [](Entry& e) { e.data.clear(); }), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Read(c.entry), c.expected);
    EXPECT_EQ(LibraryRead(c.entry), c.expected);
  }
}

TEST(ZipArchive, DamagedDataFailsAsInTheLibrary) {
  const Entry entry = Deflated("a.xml", Text(5000));
  std::vector<Entry> damaged;
  // One case for every possible length short of the whole, from no data to all but the last byte.
  for (size_t cut = 0; cut < entry.data.size(); ++cut) {
    damaged.push_back(entry);
    damaged.back().data.resize(cut);
  }
  uint32_t x = 7;
  for (int i = 0; i < 3000; ++i) {
    x = x * 1103515245 + 12345;
    damaged.push_back(entry);
    // Flips a single bit, with the CRC field left as it was. The first x is 3429651764, so bit 4
    // (mask 0x10) flips in byte 13397077 modulo the data size.
    damaged.back().data[(x >> 8) % entry.data.size()] ^= static_cast<char>(1 << (x % 8));
  }
  int failures = 0;
  for (size_t i = 0; i < damaged.size() && failures < 5; ++i) {
    const std::string expected = LibraryRead(damaged[i]);
    if (Read(damaged[i]) != expected) {
      ADD_FAILURE() << "case " << i << ": expected " << expected.substr(0, 80);
      ++failures;
    }
  }
}

TEST(ZipArchive, StreamsInPiecesAndStopsWhenTold) {
  // 2621440 bytes, two and a half times 1 MiB, so a full read ends with a short piece of 524288
  // bytes.
  const std::string text = Text((5u << 20) / 2);
  Entry entry = Deflated("a.xml", text);
  std::vector<size_t> pieces;
  const auto first = [&](const char*, size_t size) {
    pieces.push_back(size);
    return false;
  };
  // The CRC covers the whole part, also when the sink has had enough before its end.
  for (const Entry& damaged : {Entry{entry.name, 8, entry.data, entry.crc ^ 1, entry.size},
                               Entry{entry.name, 0, text, entry.crc ^ 1, entry.size}}) {
    const std::string zip = Zip({damaged});
    ZipArchive archive(zip.data(), zip.size(), "t.xlsx");
    pieces.clear();
    try {
      // The name differs in case from the stored one: the lookup must still find the entry, and
      // the error repeats the name as asked for.
      archive.Stream("A.XML", first);
      ADD_FAILURE() << "no error, method " << damaged.method;
    } catch (const WorkbookError& e) {
      EXPECT_EQ(e.Reason(), "A.XML: damaged zip entry (CRC error)");
    }
    EXPECT_EQ(pieces, std::vector<size_t>{1u << 20});
  }

  const std::string good = Zip({entry});
  ZipArchive whole(good.data(), good.size(), "t.xlsx");
  pieces.clear();
  // With a matching CRC, a sink that stops early is no error, and it is not called again after
  // returning false.
  whole.Stream("a.xml", first);
  EXPECT_EQ(pieces, std::vector<size_t>{1u << 20});
  pieces.clear();
  std::string out;
  whole.Stream("a.xml", [&](const char* data, size_t size) {
    pieces.push_back(size);
    out.append(data, size);
    return true;
  });
  EXPECT_EQ(pieces, (std::vector<size_t>{1u << 20, 1u << 20, text.size() - (2u << 20)}));
  EXPECT_EQ(out, text);
}

TEST(ZipArchive, DamagedLongPartHandsOnEveryByteOnce) {
  const std::string text = Text(3u << 20);
  Entry entry = Deflated("a.xml", text);
  // Keeps the first nine tenths of the stream, so inflating gets well into the third MiB before
  // the data runs out.
  entry.data.resize(entry.data.size() * 9 / 10);
  const std::string zip = Zip({entry});
  ZipArchive archive(zip.data(), zip.size(), "t.xlsx");
  std::string out;
  try {
    archive.Stream("a.xml", [&](const char* data, size_t size) {
      out.append(data, size);
      return true;
    });
    ADD_FAILURE() << "no error";
  } catch (const WorkbookError& e) {
    EXPECT_EQ(e.Reason(), "a.xml: damaged zip entry (CRC error)");
  }
  // The sink gets its bytes before the CRC error is thrown, including part of the third MiB.
  // Comparing with a prefix of the text catches a piece handed on twice or left out.
  EXPECT_GT(out.size(), 2u << 20);
  EXPECT_EQ(out, text.substr(0, out.size()));
}

}  // namespace
}  // namespace acctsort::workbook
