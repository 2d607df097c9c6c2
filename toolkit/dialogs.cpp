/*
 * Turns a message request into a modal answer. ShowMessage and both MessageDlg overloads fill a
 * MessageBoxRequest and pass it to Show, which gives it to the installed handler or, with none,
 * builds a QMessageBox. The handler sits in one process-wide slot that SetMessageBoxHandler swaps,
 * and while it is set no Qt box is created.
 */
#include "dialogs.h"

#include <QApplication>
#include <QMessageBox>

#include "application.h"

namespace acctsort::toolkit {
namespace {

// A function-local static is built on first use, so the slot is ready even if a handler is
// installed during static initialisation.
MessageBoxHandler& Handler() {
  static MessageBoxHandler handler;
  return handler;
}

const char* KindCaption(TMsgDlgType kind) {
  switch (kind) {
    case mtWarning:
      return "Warning";
    case mtError:
      return "Error";
    case mtInformation:
      return "Information";
    case mtConfirmation:
      return "Confirmation";
    case mtCustom:
      break;
  }
  return "";
}

QMessageBox::Icon KindIcon(TMsgDlgType kind) {
  switch (kind) {
    case mtWarning:
      return QMessageBox::Warning;
    case mtError:
      return QMessageBox::Critical;
    case mtInformation:
      return QMessageBox::Information;
    case mtConfirmation:
      return QMessageBox::Question;
    case mtCustom:
      break;
  }
  return QMessageBox::NoIcon;
}

// The answer for mbYesNoCancel is mrCancel, for mbYesNo mrNo; a set with neither Cancel nor No
// gives mrOK.
TModalResult EscapeResult(TMsgDlgButtons buttons) {
  if (buttons.Contains(mbCancel)) return mrCancel;
  if (buttons.Contains(mbNo)) return mrNo;
  return mrOK;
}

TModalResult ShowRealBox(const MessageBoxRequest& request) {
  QMessageBox box(KindIcon(request.kind), QString::fromStdString(request.caption),
                  QString::fromStdString(request.text), QMessageBox::NoButton,
                  QApplication::activeWindow());
  struct Choice {
    TMsgDlgBtn button;
    QMessageBox::StandardButton standard;
    TModalResult result;
  };
  const Choice choices[] = {{mbYes, QMessageBox::Yes, mrYes},
                            {mbNo, QMessageBox::No, mrNo},
                            {mbOK, QMessageBox::Ok, mrOK},
                            {mbCancel, QMessageBox::Cancel, mrCancel}};
  for (const Choice& c : choices) {
    if (request.buttons.Contains(c.button)) box.addButton(c.standard);
  }
  // OK is in the choices table too, so a click on this added button still maps to mrOK.
  if (request.buttons.Empty()) box.addButton(QMessageBox::Ok);
  box.exec();
  // With no clicked button this is NoButton, which matches no row below and falls through to
  // EscapeResult.
  const auto clicked = box.standardButton(box.clickedButton());
  for (const Choice& c : choices) {
    if (clicked == c.standard) return c.result;
  }
  return EscapeResult(request.buttons);
}

TModalResult Show(const MessageBoxRequest& request) {
  if (Handler()) return Handler()(request);
  return ShowRealBox(request);
}

}  // namespace

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
  // The moved-from slot has an unspecified value until the next line assigns it.
  MessageBoxHandler previous = std::move(Handler());
  Handler() = std::move(handler);
  return previous;
}

void ShowMessage(const std::string& text) {
  Show({Application()->Title(), text, mtCustom, mbOKOnly, 0});
}

TModalResult MessageDlg(const std::string& caption, const std::string& text, TMsgDlgType kind,
                        TMsgDlgButtons buttons, int help_context) {
  return Show({caption, text, kind, buttons, help_context});
}

TModalResult MessageDlg(const std::string& text, TMsgDlgType kind, TMsgDlgButtons buttons,
                        int help_context) {
  return Show({KindCaption(kind), text, kind, buttons, help_context});
}

}  // namespace acctsort::toolkit
