/*
 * Writes text under a random temporary name, then moves it onto the target with one rename. The
 * constructor opens the stream, the caller fills it, and RenameOnto closes it before renaming.
 * Until `renamed_` is set, the destructor removes the temporary file, also after a failed write or
 * rename.
 */
#include "atomic_file.h"

#include <cerrno>
#include <cstring>
#include <random>
#include <stdexcept>
#include <system_error>

#include "platform.h"

namespace acctsort::core {
namespace fs = std::filesystem;

std::FILE* CreateExclusive(const fs::path& path) {
  return platform::CreateExclusive(path, /*readable=*/false);
}

TempFile::TempFile(const fs::path& folder) {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[40];
    std::snprintf(name, sizeof name, ".acctsort-%016llx.tmp",
                  static_cast<unsigned long long>(random()));
    fs::path candidate = folder / name;
    // Readable too, so that the text can be copied in through shared mappings.
    if (std::FILE* f = platform::CreateExclusive(candidate, /*readable=*/true)) {
      path_ = std::move(candidate);
      stream_ = f;
      return;
    }
    std::error_code ec;
    // Only a taken name, a dangling link included, is worth another random try.
    if (!fs::exists(fs::symlink_status(candidate, ec))) break;  // not a name clash
  }
  throw std::runtime_error(platform::Utf8FromPath(folder) +
                           ": cannot create a file there: " + std::strerror(errno));
}

TempFile::~TempFile() {
  if (stream_) std::fclose(stream_);
  if (!renamed_ && !path_.empty()) {
    std::error_code ec;
    fs::remove(path_, ec);
  }
}

void TempFile::Close() {
  if (!stream_) return;
  // fflush first hands stdio's buffer to the system; ferror catches writes that failed earlier.
  const bool bad = std::fflush(stream_) != 0 || std::ferror(stream_) ||
                   (sync_ && !platform::SyncToDisk(stream_));
  const int err = errno;
  const bool close_failed = std::fclose(stream_) != 0;
  // Cleared before the throw, so the destructor does not close the stream again.
  stream_ = nullptr;
  if (bad || close_failed)
    throw std::runtime_error(platform::Utf8FromPath(path_) +
                             ": write failed: " + std::strerror(err));
}

void TempFile::RenameOnto(const fs::path& target) {
  Close();
  std::error_code ec;
  // symlink_status looks at a link itself, so a link to a folder is not refused here.
  if (fs::is_directory(fs::symlink_status(target, ec)))
    throw std::runtime_error(platform::Utf8FromPath(target) + ": is a folder");
  platform::RenameReplacing(path_, target, ec);
  if (ec) throw std::runtime_error(platform::Utf8FromPath(target) + ": " + ec.message());
  renamed_ = true;
}

}  // namespace acctsort::core
