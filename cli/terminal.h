// Progress lines on stderr, shown only when stderr is a terminal.
#pragma once

#include <chrono>
#include <string>

namespace acctsort::cli {

bool StderrIsTerminal();

class ProgressLine {
 public:
  ProgressLine();
  ~ProgressLine() { Finish(); }
  // Replaces the line, at most every 100 ms unless `force`.
  void Show(const std::string& text, bool force = false);
  // Wipes the line.
  void Finish();

 private:
  void Wipe();

  bool enabled_;
  bool escapes_;  // else the line is wiped with blanks
  size_t width_ = 0;
  bool shown_ = false;
  std::chrono::steady_clock::time_point last_{};
};

}  // namespace acctsort::cli
