// Times the phases of one job on real files, each in CPU seconds (all threads) and wall
// seconds: read, clean and place (the import's three steps done one after another through
// the readers' and the cleaning's own interfaces), then the import as the command runs it,
// zero-fill, sort and the CSV write.
//   job_phases [--sort N] OUTPUT FILE...   every phase
//   job_phases --read-only FILE...         the read phase alone
//   job_phases --merge OUTPUT FILE...      the merge
//   job_phases --floor-csv INPUT OUTPUT    read a CSV, split it at ';' and line ends, write it
// Every timed line reads "NAME cpu X s wall Y s", so scripts can pick the figures.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "cleaning.h"
#include "commands.h"
#include "parallel.h"

namespace {

namespace core = acctsort::core;
namespace threads = acctsort::threads;
using acctsort::CellRow;

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

class Phase {
 public:
  explicit Phase(const char* name) : name_(name) {}
  ~Phase() {
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_).count();
    std::printf("%-10s cpu %7.3f s wall %7.3f s%s\n", name_, CpuSeconds() - cpu_, wall,
                note_.c_str());
    std::fflush(stdout);
  }
  std::string note_;

 private:
  const char* name_;
  double cpu_ = CpuSeconds();
  std::chrono::steady_clock::time_point wall_ = std::chrono::steady_clock::now();
};

struct ReadFile {
  int32_t columns = 0;
  std::vector<CellRow> rows;  // sheet rows 1..used+1, cell 0 empty, as the import takes them
};

// The files read side by side, as the import's readers do.
std::vector<ReadFile> ReadAll(const std::vector<std::string>& files) {
  std::vector<ReadFile> read(files.size());
  threads::ParallelFor(
      files.size(), threads::WorkerCount(0, files.size()), [&](size_t b, size_t e) {
        for (size_t i = b; i < e; ++i) {
          auto app = acctsort::workbook::CreateApplication();
          app->Open(files[i]);
          auto& sheet = app->Worksheets(1);
          read[i].columns = std::min(sheet.UsedRangeColumns(), core::kMaxDataColumns);
          const int32_t rows = sheet.UsedRangeRows() + 1;
          read[i].rows.resize(static_cast<size_t>(rows));
          for (int32_t y = 1; y <= rows; ++y)
            read[i].rows[static_cast<size_t>(y - 1)] = sheet.TakeRow(y, read[i].columns, 1);
          app->Close();
        }
      });
  return read;
}

void CleanAll(std::vector<ReadFile>& read) {
  for (ReadFile& file : read) {
    const size_t n = file.rows.size();
    threads::ParallelFor(n, threads::ThreadsForRows(n), [&](size_t b, size_t e) {
      core::CleanRows(std::span(file.rows).subspan(b, e - b), 1);  // as the import does
    });
  }
}

void PlaceAll(std::vector<ReadFile>& read, acctsort::CellTable& table) {
  int32_t rows = 3, cols = 1;
  for (const ReadFile& file : read) {
    rows += static_cast<int32_t>(file.rows.size());
    cols = std::max(cols, file.columns + 1);
  }
  table.SetRowCount(rows);
  table.SetColCount(cols);
  int32_t at = 1;
  for (ReadFile& file : read) {
    const size_t n = file.rows.size();
    threads::ParallelFor(n, threads::ThreadsForRows(n), [&](size_t b, size_t e) {
      for (size_t i = b; i < e; ++i)
        table.SetRow(at + static_cast<int32_t>(i), std::move(file.rows[i]));
    });
    at += static_cast<int32_t>(n);
  }
}

// The least a CSV job must do: read the bytes, find every cell, write the cells out again.
int FloorCsv(const std::string& input, const std::string& output) {
  Phase phase("floor-csv");
  std::FILE* in = std::fopen(input.c_str(), "rb");
  if (!in) return 1;
  std::fseek(in, 0, SEEK_END);
  std::string data(static_cast<size_t>(std::ftell(in)), '\0');
  std::fseek(in, 0, SEEK_SET);
  const size_t got = std::fread(data.data(), 1, data.size(), in);
  std::fclose(in);
  std::FILE* out = std::fopen(output.c_str(), "wb");
  if (!out || got != data.size()) return 1;
  std::string block;
  size_t start = 0, cells = 0;
  for (size_t i = 0; i < data.size(); ++i) {
    if (data[i] != ';' && data[i] != '\n') continue;
    block.append(data, start, i - start);
    block.push_back(data[i]);
    start = i + 1;
    ++cells;
    if (block.size() >= (1u << 20)) {
      std::fwrite(block.data(), 1, block.size(), out);
      block.clear();
    }
  }
  std::fwrite(block.data(), 1, block.size(), out);
  phase.note_ = " (" + std::to_string(cells) + " cells)";
  return std::fclose(out) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  int sort_column = 0;
  bool merge = false, read_only = false, floor_csv = false;
  int i = 1;
  for (; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--sort" && i + 1 < argc) {
      sort_column = std::stoi(argv[++i]);
    } else if (a == "--merge") {
      merge = true;
    } else if (a == "--read-only") {
      read_only = true;
    } else if (a == "--floor-csv") {
      floor_csv = true;
    } else {
      break;
    }
  }
  if (argc - i < (read_only ? 1 : 2)) {
    std::fprintf(stderr,
                 "usage: job_phases [--sort N] OUTPUT FILE... | --read-only FILE... |"
                 " --merge OUTPUT FILE... | --floor-csv INPUT OUTPUT\n");
    return 2;
  }
  if (floor_csv) return FloorCsv(argv[i], argv[i + 1]);
  const std::string output = read_only ? std::string() : argv[i++];
  const std::vector<std::string> files(argv + i, argv + argc);
  try {
    if (merge) {
      Phase phase("merge");
      return acctsort::bench::Merge(files, output) ? 0 : 1;
    }
    std::vector<ReadFile> read;
    {
      Phase phase("read");
      read = ReadAll(files);
    }
    if (read_only) return 0;
    {
      Phase phase("clean");
      CleanAll(read);
    }
    {
      acctsort::CellTable steps;
      {
        Phase phase("place");
        PlaceAll(read, steps);
      }
      read = {};
    }
    acctsort::CellTable table;
    {
      Phase phase("import");
      const int32_t files_read = acctsort::bench::Import(files, table);
      phase.note_ = " (" + std::to_string(files_read) + " files, " +
                    std::to_string(table.RowCount()) + " rows)";
    }
    if (sort_column > 0) {
      {
        Phase phase("zero-fill");
        acctsort::bench::ZeroFill(table, sort_column);
      }
      Phase phase("sort");
      acctsort::bench::Sort(table, sort_column);
    }
    Phase phase("write");
    const core::DownloadResult w = core::SaveTableAtomically(table, output);
    if (!w.ok) phase.note_ = " " + w.error;
    return w.ok ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "job_phases: %s\n", e.what());
    return 1;
  }
}
