// Modal message boxes, with one seam through which tests answer them and read their texts.
#pragma once

#include <functional>
#include <string>

#include "types.h"

namespace acctsort::toolkit {

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

enum TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel };
using TMsgDlgButtons = TSet<TMsgDlgBtn>;
inline constexpr TMsgDlgButtons mbOKOnly{mbOK};
inline constexpr TMsgDlgButtons mbYesNo{mbYes, mbNo};
inline constexpr TMsgDlgButtons mbYesNoCancel{mbYes, mbNo, mbCancel};

enum TModalResult { mrNone = 0, mrOK = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

struct MessageBoxRequest {
  std::string caption;
  std::string text;
  TMsgDlgType kind = mtCustom;
  TMsgDlgButtons buttons = mbOKOnly;
  int help_context = 0;
};

using MessageBoxHandler = std::function<TModalResult(const MessageBoxRequest&)>;

// Replaces the real boxes; an empty handler restores them. Returns the previous handler.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

// The plain box: the text and one OK button; its caption is the application title.
void ShowMessage(const std::string& text);

// A box of the given kind and buttons. Closing it without a button answers mrCancel when
// Cancel is offered, else mrNo when No is, else mrOK.
TModalResult MessageDlg(const std::string& caption, const std::string& text, TMsgDlgType kind,
                        TMsgDlgButtons buttons, int help_context);
// The same with the kind's own caption ("Warning", "Error", "Information", "Confirmation").
TModalResult MessageDlg(const std::string& text, TMsgDlgType kind, TMsgDlgButtons buttons,
                        int help_context);

}  // namespace acctsort::toolkit
