// Times the main window's commands on real files, as a clerk runs them: Open, Impl./Concatenate,
// Check and Sort, Download, a scroll to the middle with its repaint, and Clear List. The open
// dialog and the message boxes are answered without showing them.
//
//   bench_window [--runs N] [--sort N] [--csv] [--events] [--stamps] [--output-dir DIR]
//                [--screenshot PNG] FILE...
//   bench_window --command-line [--sort N] [--output-dir DIR] FILE...
//
// Prints, like job_phases, one "NAME cpu X s wall Y s" line per command (medians over N runs,
// default 1; CPU is user + system time of all threads), then the peak resident set. --csv
// picks the CSV radio button before Open; --events times the events the window handled in
// each command and counts every widget's paints; --output-dir keeps the last run's listN.csv there;
// --screenshot saves the window as it shows the sorted table, scrolled to the middle; --stamps
// prints each command's CLOCK_MONOTONIC start and end, for `perf record -k CLOCK_MONOTONIC` and
// `perf report --time START,END` on one command. --command-line runs the command line's
// import, sort and write instead, through the same code without a window, in a fresh process.
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QPixmap>
#include <QScreen>
#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "controls.h"
#include "download.h"
#include "grid_classes.h"
#include "import.h"
#include "sorting.h"
#include "start_options.h"
#include "unit1.h"

using namespace acctsort::toolkit;
using acctsort::app::TForm1;

namespace {

using Clock = std::chrono::steady_clock;

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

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

// Times the events the window handles (outermost deliveries only, so a paint inside an update
// request counts once), and counts the paints of every widget.
class BenchApplication : public QApplication {
 public:
  using QApplication::QApplication;
  bool counting = false;
  long events = 0;
  double event_seconds = 0;
  std::map<std::string, long> paints;
  bool notify(QObject* receiver, QEvent* event) override {
    if (!counting) return QApplication::notify(receiver, event);
    if (event->type() == QEvent::Paint)
      ++paints[receiver->objectName().isEmpty() ? receiver->metaObject()->className()
                                                : receiver->objectName().toStdString()];
    if (depth_ > 0) return QApplication::notify(receiver, event);
    ++events;
    ++depth_;
    const auto start = Clock::now();
    const bool done = QApplication::notify(receiver, event);
    event_seconds += std::chrono::duration<double>(Clock::now() - start).count();
    --depth_;
    return done;
  }

 private:
  int depth_ = 0;
};

// The command line's import in this process, without a window: the same three commands through
// the same headless code, in a fresh process as the window's (a heap that earlier phases warmed
// would make them cheaper). The table is left to the end of the process, as the command does.
int RunCommandLine(const std::vector<std::string>& files, const std::string& sort_field,
                   const std::filesystem::path& out) {
  auto timed = [](const char* phase, auto&& step) {
    const double cpu = CpuSeconds();
    const auto wall = Clock::now();
    step();
    std::printf("%-10s cpu %7.3f s wall %7.3f s\n", phase, CpuSeconds() - cpu,
                std::chrono::duration<double>(Clock::now() - wall).count());
  };
  static acctsort::core::ImportedTable imported;
  acctsort::core::FileObserver quiet;
  timed("import", [&] { imported = acctsort::core::ImportFiles(files, quiet); });
  const auto column = acctsort::core::CheckSortField(sort_field, imported.data_columns);
  if (!column) return 2;
  timed("sort", [&] {
    acctsort::core::ZeroFillColumn(imported.table, *column);
    acctsort::core::SortRows(imported.table, *column);
  });
  bool ok = false;
  timed("download", [&] { ok = acctsort::core::DownloadTable(imported.table, out.string()).ok; });
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int runs = 1;
  bool csv = false, count_events = false, stamps = false, command_line = false;
  std::string sort_field = "3";
  std::filesystem::path kept;
  QString screenshot;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--runs" && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--sort" && i + 1 < argc) {
      sort_field = argv[++i];
    } else if (arg == "--output-dir" && i + 1 < argc) {
      kept = std::filesystem::absolute(argv[++i]);
    } else if (arg == "--screenshot" && i + 1 < argc) {
      screenshot = QString::fromLocal8Bit(argv[++i]);
    } else if (arg == "--csv") {
      csv = true;
    } else if (arg == "--command-line") {
      command_line = true;
    } else if (arg == "--stamps") {
      stamps = true;
    } else if (arg == "--events") {
      count_events = true;
    } else {
      files.push_back(std::filesystem::absolute(arg).string());
    }
  }
  if (files.empty()) {
    std::fprintf(stderr,
                 "usage: bench_window [--runs N] [--sort N] [--csv] [--events] [--stamps] "
                 "[--output-dir DIR] [--screenshot PNG] FILE...\n");
    return 2;
  }

  if (command_line) {
    const std::filesystem::path out = kept.empty() ? std::filesystem::temp_directory_path() /
                                                         ("bench_cli_" + std::to_string(getpid()))
                                                   : kept;
    std::filesystem::create_directories(out);
    const int status = RunCommandLine(files, sort_field, out);
    if (kept.empty()) std::filesystem::remove_all(out);
    return status;
  }
  const double start_cpu = CpuSeconds();
  const auto start_wall = Clock::now();
  acctsort::app::KeepFreedMemoryReturnable();
  BenchApplication app(argc, argv);
  app.counting = count_events;
  std::setlocale(LC_NUMERIC, "C");  // the figures, whatever the session's locale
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
  ProcessMessages();
  std::printf("%-10s cpu %7.3f s wall %7.3f s\n", "start", CpuSeconds() - start_cpu,
              std::chrono::duration<double>(Clock::now() - start_wall).count());
  const double fresh = ResidentMiB();
  std::vector<double> after_rounds;
  struct Times {
    std::vector<double> cpu, wall;
    long events = 0;
    double event_seconds = 0;
    std::map<std::string, long> paints;
  };
  std::map<std::string, Times> times;
  const char* phases[] = {"open", "import", "sort", "download", "scroll", "clear"};
  int rows = 0;
  for (int run = 0; run < runs; ++run) {
    auto timed = [&](const char* phase, auto&& step) {
      const long events = app.events;
      const double event_seconds = app.event_seconds;
      app.paints.clear();
      const double cpu = CpuSeconds();
      const auto wall = Clock::now();
      timespec t0{}, t1{};
      clock_gettime(CLOCK_MONOTONIC, &t0);
      step();
      clock_gettime(CLOCK_MONOTONIC, &t1);
      if (stamps)
        std::printf("stamp %s %ld.%06ld,%ld.%06ld\n", phase, static_cast<long>(t0.tv_sec),
                    t0.tv_nsec / 1000, static_cast<long>(t1.tv_sec), t1.tv_nsec / 1000);
      Times& t = times[phase];
      t.wall.push_back(std::chrono::duration<double>(Clock::now() - wall).count());
      t.cpu.push_back(CpuSeconds() - cpu);
      t.events = app.events - events;
      t.event_seconds = app.event_seconds - event_seconds;
      t.paints = app.paints;
    };
    if (csv) form.RB2->SetChecked(true);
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
    if (run + 1 == runs && !screenshot.isEmpty()) {
      // What the window's backing store holds, as painted by the commands, not painted afresh.
      ProcessMessages();
      form.screen()->grabWindow(form.winId()).save(screenshot);
    }
    if (run + 1 == runs && !kept.empty()) {
      std::filesystem::create_directories(kept);
      for (const auto& entry : std::filesystem::directory_iterator(out))
        std::filesystem::rename(entry.path(), kept / entry.path().filename());
    }
    timed("clear", [&] { form.ButtonClearList->click(); });
    ProcessMessages();
    after_rounds.push_back(ResidentMiB());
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
  for (const char* phase : phases) {
    const Times& t = times[phase];
    std::printf("%-10s cpu %7.3f s wall %7.3f s", phase, Median(t.cpu), Median(t.wall));
    std::printf("\n");
    if (!count_events) continue;
    std::printf("  %ld events handled in %.3f s; paints:", t.events, t.event_seconds);
    for (const auto& [name, count] : t.paints) std::printf(" %s %ld", name.c_str(), count);
    std::printf("\n");
  }
  std::printf("peak RSS %.0f MiB\n", usage.ru_maxrss / 1024.0);
  // Clear List gives the table's memory back: each round ends near the fresh window.
  std::printf("RSS fresh window %.0f MiB; after each round's Clear List:", fresh);
  for (const double rss : after_rounds) std::printf(" %.0f", rss);
  std::printf(" MiB\nRSS after Clear List %.0f MiB (+%.0f over the fresh window)\n", after_clear,
              after_clear - fresh);
  for (const std::string& m : messages) {
    if (m.rfind("Data successfully", 0) != 0) std::printf("message: %s\n", m.c_str());
  }
  std::filesystem::remove_all(out);
  return 0;
}
