/*
 * Keeps one line of progress text on a terminal's stderr, wiping the old text before each redraw;
 * when stderr is no terminal, nothing is written.
 */
#include "terminal.h"

#include <cstdio>

#include "platform.h"

namespace acctsort::cli {

bool StderrIsTerminal() {
  return platform::IsTerminal(stderr);
}

ProgressLine::ProgressLine()
    : enabled_(StderrIsTerminal()), escapes_(enabled_ && platform::TerminalTakesEscapes(stderr)) {}

void ProgressLine::Show(const std::string& text, bool force) {
  if (!enabled_) return;
  const auto now = std::chrono::steady_clock::now();
  // A text that comes too soon is dropped, not queued, so one that must appear needs `force`; the
  // first one after Finish shows at once.
  if (!force && shown_ && now - last_ < std::chrono::milliseconds(100)) return;
  last_ = now;
  Wipe();
  std::fputs(text.c_str(), stderr);
  width_ = text.size();
  std::fflush(stderr);
  shown_ = true;
}

void ProgressLine::Finish() {
  if (!enabled_ || !shown_) return;
  Wipe();
  std::fflush(stderr);
  shown_ = false;
}

void ProgressLine::Wipe() {
  if (escapes_) {
    std::fputs("\r\033[K", stderr);
  } else {
    // A console without escape codes: blanks over the old text.
    std::fprintf(stderr, "\r%*s\r", static_cast<int>(width_), "");
  }
  width_ = 0;
}

}  // namespace acctsort::cli
