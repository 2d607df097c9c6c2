/*
 * Exercises the platform layer against real files and checks what is on disk afterwards. Tests
 * that need files make their own temporary folder, write through OpenFile, call the function under
 * test and read the result back. Path joining and the locale name are checked without files, and
 * their expected values differ between Windows and other systems.
 */
#include "platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <random>
#include <vector>

namespace acctsort::platform {
namespace {

namespace fs = std::filesystem;

// Owns a temporary folder from construction to destruction. The random number in its name keeps
// runs at the same time apart.
class Folder {
 public:
  Folder() {
    std::random_device rd;
    path_ = fs::temp_directory_path() / ("acctsort-platform-" + std::to_string(rd()));
    fs::create_directories(path_);
  }
  ~Folder() {
    // With an error code, a failed removal is ignored instead of throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  fs::path operator/(std::string_view name) const { return path_ / PathFromUtf8(name); }
  // Sorted by bytes, because a directory is listed in no fixed order; expected lists must be
  // written in that order.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(path_))
      names.push_back(Utf8FromPath(entry.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  fs::path path_;
};

// Binary mode keeps the byte count equal to the text's size. A failed ASSERT leaves this helper,
// not the calling test.
void Write(const fs::path& path, const std::string& text) {
  std::FILE* f = OpenFile(path, "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

std::string Read(const fs::path& path) {
  std::FILE* f = OpenFile(path, "rb");
  // The marker tells a file that cannot be opened from an empty one.
  if (!f) return "<missing>";
  std::string text;
  char buffer[256];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
  std::fclose(f);
  return text;
}

// Text beyond ASCII names the file it says, on disk and back.
TEST(Platform, PathsFromUtf8Text) {
  Folder dir;
  const std::vector<std::string> names{"a b.txt", "jürgen", "mü.txt", "Ωμέγα", "東京.csv"};
  for (const std::string& name : names) {
    EXPECT_EQ(Utf8FromPath(PathFromUtf8(name)), name);
    Write(dir / name, name);
  }
  EXPECT_EQ(dir.Names(), names);
  EXPECT_EQ(Read(dir / "東京.csv"), "東京.csv");
}

TEST(Platform, ExclusiveCreateNeverTouchesAnExistingName) {
  Folder dir;
  Write(dir / "list1.csv", "keep");
  // Cleared first, so that EEXIST must come from the call below.
  errno = 0;
  EXPECT_EQ(CreateExclusive(dir / "list1.csv", false), nullptr);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(CreateExclusive(dir / "list1.csv", true), nullptr);
  EXPECT_EQ(Read(dir / "list1.csv"), "keep");

  std::FILE* f = CreateExclusive(dir / "fresh", true);
  ASSERT_NE(f, nullptr);
  std::fputs("new text", f);
  std::fflush(f);
  EXPECT_TRUE(SyncToDisk(f));
  // A stream open for both needs a reposition between writing and reading.
  std::rewind(f);
  char back[9] = {};
  EXPECT_EQ(std::fread(back, 1, 8, f), 8u);  // readable too
  EXPECT_STREQ(back, "new text");
  std::fclose(f);
}

TEST(Platform, RenameReplacingSwapsInTheWholeFile) {
  Folder dir;
  Write(dir / "new", "new text");
  Write(dir / "target", "old");
  std::error_code ec;
  RenameReplacing(dir / "new", dir / "target", ec);
  EXPECT_FALSE(ec) << ec.message();
  EXPECT_EQ(Read(dir / "target"), "new text");
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"target"});

  RenameReplacing(dir / "target", dir / "no" / "such", ec);
  EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
  EXPECT_EQ(Read(dir / "target"), "new text");
}

TEST(Platform, InputFileKindsSizesAndReadsAtOffsets) {
  Folder dir;
  Write(dir / "data", "0123456789");
  InputFile file(Utf8FromPath(dir / "data"));
  ASSERT_TRUE(file.IsOpen());
  InputFile::Kind kind{};
  uint64_t size = 0;
  ASSERT_TRUE(file.Stat(kind, size));
  EXPECT_EQ(kind, InputFile::Kind::kRegular);
  EXPECT_EQ(size, 10u);
  char part[8] = {};
  // The arguments are buffer, count and offset: 4 bytes from offset 3 give "3456". Asking for 8 at
  // offset 7 returns the 3 that are left, and past the end the result is 0, not an error.
  EXPECT_EQ(file.ReadAt(part, 4, 3), 4);
  EXPECT_EQ(std::string(part, 4), "3456");
  EXPECT_EQ(file.ReadAt(part, 8, 7), 3);  // the end of the file
  EXPECT_EQ(file.ReadAt(part, 8, 20), 0);

  fs::create_directory(dir / "ordner");
  // Opening a folder succeeds; it is Stat that tells it from a file.
  InputFile folder(Utf8FromPath(dir / "ordner"));
  ASSERT_TRUE(folder.IsOpen());
  ASSERT_TRUE(folder.Stat(kind, size));
  EXPECT_EQ(kind, InputFile::Kind::kDirectory);

  InputFile missing(Utf8FromPath(dir / "missing"));
  EXPECT_FALSE(missing.IsOpen());
  EXPECT_EQ(missing.Error(), ENOENT);
}

TEST(Platform, JoinPathFollowsTheFolderText) {
  struct Case {
    const char* folder;
    const char* joined;
  } cases[] = {
      {"", "x.txt"},         {"out/", "out/x.txt"},           {"/tmp/a b", "/tmp/a b/x.txt"},
#ifdef _WIN32
      {"out", "out\\x.txt"}, {"c:\\temp", "c:\\temp\\x.txt"}, {"c:\\temp\\", "c:\\temp\\x.txt"},
      {"c:", "c:x.txt"},     {"out\\a/b", "out\\a/b\\x.txt"},
#else
    {"out", "out/x.txt"},
#endif
  };
  for (const Case& c : cases) EXPECT_EQ(JoinPath(c.folder, "x.txt"), c.joined) << c.folder;
}

TEST(Platform, UserLocaleIsAnIcuName) {
  const std::string locale = UserLocale();
#ifdef _WIN32
  EXPECT_GE(locale.size(), 2u);
  // ICU names join language and region with an underscore, as in de_DE.
  EXPECT_EQ(locale.find('-'), std::string::npos) << locale;
#else
  EXPECT_EQ(locale, "");  // LC_ALL, LC_COLLATE and LANG are the system's say
#endif
}

}  // namespace
}  // namespace acctsort::platform
