#include "download.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "atomic_file.h"
#include "csv_export.h"

namespace acctsort::core {
namespace fs = std::filesystem;

std::string DefaultOutputDir() {
#ifdef _WIN32
  return "c:\\temp";
#else
  return "/tmp";
#endif
}

namespace {

void WriteInto(const CellTable& table, const fs::path& folder, const fs::path& target) {
  TempFile temp(folder);
  WriteTableCsv(table, ';', temp.Stream());
  temp.RenameOnto(target);
}

fs::path FolderOf(const fs::path& path) {
  fs::path folder = path.parent_path();
  return folder.empty() ? fs::path(".") : folder;
}

}  // namespace

DownloadResult DownloadTable(const CellTable& table, const std::string& dir) {
  DownloadResult result;
  std::error_code ec;
  const fs::path folder(dir);
  if (!fs::is_directory(folder, ec)) {
    result.error = dir + ": no such folder";
    return result;
  }
  for (int k = 1; k <= kMaxListNumber; ++k) {
    const fs::path name = folder / ("list" + std::to_string(k) + ".csv");
    std::FILE* claim = CreateExclusive(name);
    if (!claim) {
      if (fs::exists(fs::symlink_status(name, ec))) continue;  // taken by a file, folder, link
      result.error = name.string() + ": cannot create it";
      return result;
    }
    std::fclose(claim);
    try {
      WriteInto(table, folder, name);
    } catch (const std::exception& e) {
      fs::remove(name, ec);  // the empty claim is ours
      result.error = e.what();
      return result;
    }
    result.ok = true;
    result.path = name.string();
    return result;
  }
  result.error = dir + ": list1.csv to list10000.csv are all taken";
  return result;
}

DownloadResult SaveTableAtomically(const CellTable& table, const std::string& path) {
  DownloadResult result;
  try {
    WriteInto(table, FolderOf(path), path);
    result.ok = true;
    result.path = path;
  } catch (const std::exception& e) {
    result.error = e.what();
  }
  return result;
}

std::string DownloadMessage(const DownloadResult& result) {
  if (!result.ok) return "No Data transfered.";
  return "Data successfully transfered to " + result.path + ".";
}

}  // namespace acctsort::core
