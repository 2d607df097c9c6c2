// The application object, the clipboard's plain text, and date and time as text.
#pragma once

#include <QDateTime>
#include <exception>
#include <string>

namespace acctsort::toolkit {

class TApplication {
 public:
  // Dispatches the pending events (repaints included) and returns.
  void ProcessMessages();
  // Ends the message loop once the running handler returns.
  void Terminate();
  bool Terminated() const { return terminated_; }
  // Runs the message loop (needs a QApplication); returns its exit code.
  int Run();
  // What the message loop does with an exception out of an event handler: an error box with
  // its message.
  void ShowException(const std::exception& error);

  // The caption of boxes that name none. Kept here, not as the display name of the Qt
  // application, which Qt would append to every window's caption.
  const std::string& Title() const { return title_; }
  void SetTitle(const std::string& title) { title_ = title; }
  bool Scaled() const { return scaled_; }
  void SetScaled(bool scaled) { scaled_ = scaled; }

 private:
  bool terminated_ = false;
  bool scaled_ = false;
  std::string title_;
};

TApplication* Application();
inline void ProcessMessages() {
  Application()->ProcessMessages();
}

class TClipboard {
 public:
  // UTF-8 text; empty when the clipboard holds no text.
  std::string AsText() const;
  void SetAsText(const std::string& text);
  bool HasText() const;
};

TClipboard* Clipboard();

using TDateTime = QDateTime;
TDateTime Date();  // today, at midnight
TDateTime Time();  // now
TDateTime Now();
// The system locale's short date format, e.g. 18/12/2026.
std::string DateToStr(const TDateTime& when);
// The system locale's long time format without a time zone, e.g. 14:05:09.
std::string TimeToStr(const TDateTime& when);

}  // namespace acctsort::toolkit
