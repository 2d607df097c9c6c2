// Helpers for driving a grid in tests: showing it, answering message boxes, reading pixels.
#pragma once

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <string>
#include <vector>

#include "toolkit.h"

namespace acctsort::testing {

// Records every message box and answers it with `answer`; restores the real boxes on exit.
class MessageBoxRecorder {
 public:
  explicit MessageBoxRecorder(toolkit::TModalResult answer = toolkit::mrOK) : answer_(answer) {
    previous_ = toolkit::SetMessageBoxHandler([this](const toolkit::MessageBoxRequest& request) {
      requests.push_back(request);
      return answer_;
    });
  }
  ~MessageBoxRecorder() { toolkit::SetMessageBoxHandler(std::move(previous_)); }
  void Answer(toolkit::TModalResult answer) { answer_ = answer; }

  std::vector<toolkit::MessageBoxRequest> requests;

 private:
  toolkit::TModalResult answer_;
  toolkit::MessageBoxHandler previous_;
};

// Shows the widget at a fixed size and waits until it can take input.
inline void ShowForTest(QWidget* widget, int width, int height) {
  widget->resize(width, height);
  widget->show();
  widget->activateWindow();
  (void)QTest::qWaitForWindowExposed(widget);
  QApplication::processEvents();
}

// The middle of a cell's rectangle, in viewport pixels: where a test clicks the cell.
inline QPoint CellCentre(const toolkit::TStringGrid& grid, int col, int row) {
  const toolkit::TRect r = grid.CellRect(col, row);
  return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
}

// One mouse event on the grid's viewport: `button` is the one pressed or released (none for
// a move), `held` the buttons down with the event.
inline void SendMouse(toolkit::TStringGrid& grid, QEvent::Type type, QPoint pos,
                      Qt::MouseButton button, Qt::MouseButtons held,
                      Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QWidget* vp = grid.viewport();
  QMouseEvent event(type, pos, vp->mapToGlobal(pos),
                    type == QEvent::MouseMove ? Qt::NoButton : button, held, mods);
  QApplication::sendEvent(vp, &event);
}

// The colour of one pixel of a grab, as $00BBGGRR.
inline toolkit::TColor PixelAt(const QImage& image, int x, int y) {
  return toolkit::FromQColor(image.pixelColor(x, y));
}

}  // namespace acctsort::testing
