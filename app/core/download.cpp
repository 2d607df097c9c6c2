#include "download.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "atomic_file.h"
#include "csv_export.h"
#include "parallel.h"

namespace acctsort::core {
namespace fs = std::filesystem;

std::string DefaultOutputDir() {
#ifdef _WIN32
  return "c:\\temp";
#else
  return "/tmp";
#endif
}

void AppendCsvRows(const CellTable& table, int32_t begin, int32_t end, char delimiter,
                   std::string& out) {
  const int32_t cols = table.ColCount();
  if (cols == 0) return;
  const auto needs_quotes = [delimiter](std::string_view cell) {
    for (const unsigned char c : cell)
      if (c <= 32 || c == '"' || c == static_cast<unsigned char>(delimiter)) return true;
    return false;
  };
  for (int32_t r = begin; r < end; ++r) {
    const CellRow& row = table.Row(r);
    if (cols == 1 && row.Cell(0).empty()) {
      out.append("\"\"\r\n");
      continue;
    }
    for (int32_t c = 0; c < cols; ++c) {
      if (c > 0) out.push_back(delimiter);
      const std::string_view cell = row.Cell(static_cast<uint32_t>(c));
      if (!needs_quotes(cell)) {
        out.append(cell);
        continue;
      }
      out.push_back('"');
      for (size_t pos = 0;;) {
        const size_t quote = cell.find('"', pos);
        if (quote == std::string_view::npos) {
          out.append(cell.substr(pos));
          break;
        }
        out.append(cell.substr(pos, quote + 1 - pos));
        out.push_back('"');
        pos = quote + 1;
      }
      out.push_back('"');
    }
    out.append("\r\n");
  }
}

void WriteTableCsvParallel(const CellTable& table, char delimiter, std::FILE* out,
                           const WriteHooks& hooks) {
  const int32_t rows = table.RowCount();
  if (rows == 0 || table.ColCount() == 0) return;
  constexpr int32_t kSlice = 16384;
  const size_t slices = static_cast<size_t>((rows + kSlice - 1) / kSlice);
  ReadAhead<std::string> formatted(slices, WorkerCount(0, slices), [&](size_t i) {
    std::string text;
    const int32_t begin = static_cast<int32_t>(i) * kSlice;
    AppendCsvRows(table, begin, std::min(rows, begin + kSlice), delimiter, text);
    return text;
  });
  for (size_t i = 0; i < slices; ++i) {
    const std::string text = formatted.Take(i, hooks.pump);
    if (std::fwrite(text.data(), 1, text.size(), out) != text.size())
      throw std::runtime_error(std::string("write failed: ") + std::strerror(errno));
    if (hooks.progress)
      hooks.progress(static_cast<int32_t>(std::min<int64_t>(rows, int64_t(i + 1) * kSlice)), rows);
  }
}

namespace {

void WriteInto(const CellTable& table, const fs::path& folder, const fs::path& target,
               const WriteHooks& hooks) {
  TempFile temp(folder);
  WriteTableCsvParallel(table, ';', temp.Stream(), hooks);
  temp.RenameOnto(target);
}

fs::path FolderOf(const fs::path& path) {
  fs::path folder = path.parent_path();
  return folder.empty() ? fs::path(".") : folder;
}

}  // namespace

DownloadResult DownloadTable(const CellTable& table, const std::string& dir,
                             const WriteHooks& hooks) {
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
      WriteInto(table, folder, name, hooks);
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

DownloadResult SaveTableAtomically(const CellTable& table, const std::string& path,
                                   const WriteHooks& hooks) {
  DownloadResult result;
  try {
    WriteInto(table, FolderOf(path), path, hooks);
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
