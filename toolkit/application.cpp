/*
 * Puts Qt's event loop, its clipboard text and the system locale's date and time formats behind
 * plain functions and two objects, each built on first use and shared by all callers.
 */
#include "application.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLocale>
#include <QMimeData>

#include "dialogs.h"

namespace acctsort::toolkit {

void TApplication::ProcessMessages() {
  if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

void TApplication::Terminate() {
  // Qt's quit() has no effect before the loop has started, so the flag is kept too: Run then
  // returns 0 without entering the loop.
  terminated_ = true;
  if (QCoreApplication::instance()) QCoreApplication::quit();
}

int TApplication::Run() {
  if (terminated_) return 0;
  return QApplication::exec();
}

void TApplication::ShowException(const std::exception& error) {
  MessageDlg(error.what(), mtError, mbOKOnly, 0);
}

TApplication* Application() {
  static TApplication application;
  return &application;
}

std::string TClipboard::AsText() const {
  return QGuiApplication::clipboard()->text().toStdString();
}

void TClipboard::SetAsText(const std::string& text) {
  QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

bool TClipboard::HasText() const {
  // A null here counts as no text.
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  return data != nullptr && data->hasText();
}

TClipboard* Clipboard() {
  static TClipboard clipboard;
  return &clipboard;
}

TDateTime Date() {
  return QDateTime(QDate::currentDate(), QTime(0, 0));
}
// The value carries today's date as well, so it is the same as Now(), not a bare time of day.
TDateTime Time() {
  return QDateTime::currentDateTime();
}
TDateTime Now() {
  return QDateTime::currentDateTime();
}

std::string DateToStr(const TDateTime& when) {
  return QLocale::system().toString(when.date(), QLocale::ShortFormat).toStdString();
}

std::string TimeToStr(const TDateTime& when) {
  // The long format may name the time zone ("t"); clerks' time stamps never showed one.
  QString format = QLocale::system().timeFormat(QLocale::LongFormat);
  // "HH:mm:ss t" becomes "HH:mm:ss " here, and the trim below takes off the space left behind.
  format.remove(QLatin1Char('t'));
  return QLocale::system().toString(when.time(), format.trimmed()).toStdString();
}

}  // namespace acctsort::toolkit
