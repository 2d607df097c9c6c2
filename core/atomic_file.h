// Files that appear whole or not at all: the text goes to a temporary file in the target's
// folder, which is then renamed onto the target. A rename replaces a link at the target
// instead of writing through it. Paths made from text come from platform::PathFromUtf8.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

namespace acctsort::core {

// Creates `path` exclusively (fails when anything, a dangling link included, has that name).
// Returns the open stream or nullptr.
std::FILE* CreateExclusive(const std::filesystem::path& path);

class TempFile {
 public:
  // Creates a new temporary file in `folder`; throws std::runtime_error when it cannot.
  explicit TempFile(const std::filesystem::path& folder);
  ~TempFile();  // removes the file unless it was renamed
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  std::FILE* Stream() { return stream_; }
  const std::filesystem::path& Path() const { return path_; }
  // Close syncs the text to the disk first, so the name renamed onto never points at text
  // still on its way there.
  void SyncOnClose() { sync_ = true; }
  // Flushes (and syncs when asked) and closes the stream; throws std::runtime_error on a
  // write error.
  void Close();
  // Closes (when still open) and renames onto `target`, replacing a file there; refuses a
  // folder. Throws std::runtime_error on failure (the temporary file is then removed).
  void RenameOnto(const std::filesystem::path& target);

 private:
  std::filesystem::path path_;
  std::FILE* stream_ = nullptr;
  bool renamed_ = false;
  bool sync_ = false;
};

}  // namespace acctsort::core
