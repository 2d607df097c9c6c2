#include "segmented_scan.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace acctsort::threads {
namespace {

// A small record format with the traps of the real ones. Records end at a line feed outside
// quotes ('"' opens and closes them, so a quoted field may hold line feeds); a record that
// starts with '+' goes on with the record before; one that starts with '!' fails.
struct Scanner {
  std::string_view text;
  size_t pos = 0;
  std::vector<std::string> records;
  bool needs_earlier = false;

  // Scans the records that start before `end`.
  void Scan(size_t end) {
    while (pos < end && pos < text.size()) {
      const size_t begin = pos;
      bool quoted = false;
      while (pos < text.size() && (quoted || text[pos] != '\n')) quoted ^= text[pos++] == '"';
      std::string record(text.substr(begin, pos - begin));
      if (pos < text.size()) ++pos;
      if (record.starts_with('!'))
        throw std::runtime_error("bad record at " + std::to_string(begin));
      if (record.starts_with('+')) {
        if (records.empty()) {
          needs_earlier = true;
          return;
        }
        records.back() += record;
      } else {
        records.push_back(record);
      }
    }
  }
};

struct Outcome {
  std::vector<std::string> records;
  std::string error;
  bool operator==(const Outcome&) const = default;
};

Outcome Sequential(std::string_view text) {
  Scanner scanner{text, 0, {}, false};
  Outcome out;
  try {
    scanner.Scan(text.size());
    out.records = scanner.records;
  } catch (const std::runtime_error& e) {
    out.error = e.what();  // a failure is all a reader reports
  }
  return out;
}

size_t LineStart(std::string_view text, size_t from) {
  const size_t lf = text.find('\n', from == 0 ? 0 : from - 1);
  return lf == std::string_view::npos ? text.size() : lf + 1;
}

Outcome Segmented(std::string_view text, size_t pieces, unsigned in_flight) {
  const std::vector<size_t> cuts = EvenCuts(text, pieces, LineStart);
  std::vector<Scanner> scanners(cuts.size() - 1, Scanner{text, 0, {}, false});
  Outcome out;
  size_t reported = 0;
  try {
    SegmentedScan scan(in_flight);
    scan.OnAccepted([&](size_t count) {
      EXPECT_GT(count, reported);
      reported = count;
    });
    for (size_t k = 0; k + 1 < cuts.size(); ++k) {
      scan.Add([&, k] {
        Scanner& s = scanners[k];
        s.pos = cuts[k];
        s.Scan(cuts[k + 1]);
        return PieceEnd{s.pos == cuts[k + 1], s.needs_earlier};
      });
    }
    const size_t accepted = scan.Finish([&](size_t k) { scanners[k].Scan(text.size()); });
    EXPECT_LE(reported, accepted);
    for (size_t k = 0; k < accepted; ++k)
      out.records.insert(out.records.end(), scanners[k].records.begin(), scanners[k].records.end());
  } catch (const std::runtime_error& e) {
    out.error = e.what();
  }
  return out;
}

std::string Lines(int count, const std::string& prefix = "r") {
  std::string text;
  for (int i = 0; i < count; ++i) text += prefix + std::to_string(i) + "\n";
  return text;
}

// Whatever the cuts and however many pieces run at once, the outcome is that of one scan.
TEST(SegmentedScan, GivesWhatOneScanGives) {
  const std::string quoted_lines = "\"q\n!not an error\n+nor a continuation\n\"\n";
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"plain records", Lines(40)},
      {"cuts inside a quoted field",
       Lines(10) + quoted_lines + Lines(10) + quoted_lines + Lines(5)},
      {"records going on across cuts", Lines(8) + Lines(12, "+c") + Lines(8) + Lines(4, "+d")},
      {"failure in the third of five pieces, and in the fifth",
       Lines(20) + "!third\n" + Lines(19) + "!fifth\n" + Lines(5)},
      {"failure after a quoted false one", Lines(12) + quoted_lines + Lines(12) + "!real\n"},
      {"quote open to the end", Lines(15) + "\"open\n" + Lines(15)},
      {"no line end at all", std::string(200, 'x')},
  };
  for (const auto& c : cases) {
    const Outcome expected = Sequential(c.text);
    for (size_t pieces = 1; pieces <= 9; ++pieces)
      for (unsigned in_flight : {1u, 3u})
        ASSERT_EQ(Segmented(c.text, pieces, in_flight), expected)
            << c.name << ", " << pieces << " pieces, " << in_flight << " at once";
  }
}

TEST(SegmentedScan, FailureInTheThirdOfFivePiecesIsReported) {
  const std::string text = Lines(20) + "!third\n" + Lines(19) + "!fifth\n" + Lines(5);
  ASSERT_EQ(EvenCuts(text, 5, LineStart).size(), 6u);
  EXPECT_EQ(Segmented(text, 5, 5).error, "bad record at " + std::to_string(text.find("!third")));
}

// A failure to cut is reported after the failures of the pieces before it, and only then.
TEST(SegmentedScan, CutErrorComesAfterThePiecesFailures) {
  for (bool piece_fails : {false, true}) {
    SegmentedScan scan(2);
    scan.Add([] { return PieceEnd{}; });
    scan.Add([piece_fails]() -> PieceEnd {
      if (piece_fails) throw std::runtime_error("piece");
      return {};
    });
    try {
      scan.Finish([](size_t) { FAIL() << "no scan again expected"; },
                  std::make_exception_ptr(std::runtime_error("cut")));
      FAIL() << "no error";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), piece_fails ? "piece" : "cut");
    }
  }
}

// Streamed bytes in chunks of any size: the pieces put together are the input, each is long
// enough, and each after the first starts at a record start, also one split between chunks.
TEST(StreamCutter, CutsAtRecordStartsWhateverTheChunks) {
  std::string text;
  for (int i = 0; i < 300; ++i) text += "<row " + std::string(i % 13, 'x');
  auto find = [](std::string_view t, size_t from) { return t.find("<row ", from); };
  for (size_t chunk : {1u, 2u, 3u, 5u, 64u, 1000u}) {
    StreamCutter cutter(100, 5, find);
    std::vector<std::string> pieces;
    std::string piece;
    for (size_t at = 0; at < text.size(); at += chunk)
      if (cutter.Append(std::string_view(text).substr(at, chunk), piece)) pieces.push_back(piece);
    pieces.push_back(cutter.Rest());
    std::string joined;
    for (size_t k = 0; k < pieces.size(); ++k) {
      if (k + 1 < pieces.size()) {
        EXPECT_GE(pieces[k].size(), 100u) << chunk;
      }
      if (k > 0) {
        EXPECT_TRUE(pieces[k].starts_with("<row ")) << chunk << " " << k;
      }
      joined += pieces[k];
    }
    EXPECT_EQ(joined, text) << chunk;
    EXPECT_GT(pieces.size(), 4u) << chunk;
    EXPECT_FALSE(cutter.Overlong());
  }
}

TEST(StreamCutter, RecordLongerThanTwoPiecesIsOverlong) {
  StreamCutter cutter(100, 5,
                      [](std::string_view t, size_t from) { return t.find("<row ", from); });
  std::string piece;
  const std::string text = "<row " + std::string(300, 'x');
  bool cut = false;
  for (size_t at = 0; at < text.size() && !cutter.Overlong(); at += 10)
    cut |= cutter.Append(std::string_view(text).substr(at, 10), piece);
  EXPECT_FALSE(cut);
  EXPECT_TRUE(cutter.Overlong());
  EXPECT_EQ(cutter.Rest(), text.substr(0, 200));
}

}  // namespace
}  // namespace acctsort::threads
