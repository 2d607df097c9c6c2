// Times the main window's commands on real files, as a clerk runs them: Open, Impl./Concatenate,
// Check and Sort, Download, a scroll to the middle with its repaint, and Clear List. The open
// dialog and the message boxes are answered without showing them.
//
//   bench_window [--runs N] [--sort N] FILE...      medians over N runs (default 3)
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "controls.h"
#include "grid_classes.h"
#include "unit1.h"

using namespace acctsort::toolkit;
using acctsort::app::TForm1;

namespace {

using Clock = std::chrono::steady_clock;

// The resident set now, from /proc (0 where there is none).
double ResidentMiB() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return 0;
  char line[256];
  double kib = 0;
  while (std::fgets(line, sizeof line, status))
    if (std::sscanf(line, "VmRSS: %lf", &kib) == 1) break;
  std::fclose(status);
  return kib / 1024.0;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int runs = 3;
  std::string sort_field = "3";
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--runs" && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--sort" && i + 1 < argc) {
      sort_field = argv[++i];
    } else {
      files.push_back(std::filesystem::absolute(arg).string());
    }
  }
  if (files.empty()) {
    std::fprintf(stderr, "usage: bench_window [--runs N] [--sort N] FILE...\n");
    return 2;
  }

  QApplication app(argc, argv);
  acctsort::grids::RegisterGridClasses();
  RegisterControlClasses();
  const std::filesystem::path out =
      std::filesystem::temp_directory_path() / ("bench_window_" + std::to_string(getpid()));
  std::filesystem::create_directories(out);
  SetOpenDialogHandler([&](const OpenDialogRequest&) { return std::optional(files); });
  std::vector<std::string> messages;
  SetMessageBoxHandler([&](const MessageBoxRequest& r) {
    messages.push_back(r.text);
    return mrOK;
  });

  TForm1 form(out.string());
  form.show();
  std::map<std::string, std::vector<double>> times;
  const char* phases[] = {"open", "import", "sort", "download", "scroll", "clear"};
  int rows = 0;
  for (int run = 0; run < runs; ++run) {
    auto timed = [&](const char* phase, auto&& step) {
      const auto start = Clock::now();
      step();
      times[phase].push_back(std::chrono::duration<double>(Clock::now() - start).count());
    };
    timed("open", [&] { form.ButtonOpen->click(); });
    timed("import", [&] { form.ButtonImp->click(); });
    rows = form.StringGrid1->RowCount();
    form.EditSF->SetText(sort_field);
    timed("sort", [&] { form.ButtonSort->click(); });
    timed("download", [&] { form.ButtonDown->click(); });
    timed("scroll", [&] {
      form.StringGrid1->SetTopRow(rows / 2);
      form.StringGrid1->repaint();
    });
    timed("clear", [&] { form.ButtonClearList->click(); });
    std::filesystem::remove_all(out);
    std::filesystem::create_directories(out);
  }

  // What the process holds once Clear List has freed the table (freed on a worker thread).
  for (int i = 0; i < 20; ++i) {
    ProcessMessages();
    usleep(100000);
  }
  const double after_clear = ResidentMiB();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("window: %zu file(s), %d grid rows, median of %d run(s)\n", files.size(), rows, runs);
  for (const char* phase : phases) std::printf("  %-9s %8.3f s\n", phase, Median(times[phase]));
  std::printf("  peak RSS %.0f MiB\n", usage.ru_maxrss / 1024.0);
  std::printf("  RSS after Clear List %.0f MiB\n", after_clear);
  for (const std::string& m : messages) {
    if (m.rfind("Data successfully", 0) != 0) std::printf("  message: %s\n", m.c_str());
  }
  std::filesystem::remove_all(out);
  return 0;
}
