/*
 * Applies colours, font styles, captions and limits to Qt widgets while keeping a readable copy of
 * the settings Qt would not give back. A FontColor or FontStyle text is parsed, passed through
 * TControl to TFontSettings, stored there and then pushed into the widget's palette or font. The
 * font change returns to TLabel as an event, which is how an auto-sized label follows its style.
 */
#include "controls.h"

#include <QEvent>
#include <QPalette>
#include <exception>

#include "list_box.h"
#include "open_dialog.h"
#include "set_text.h"
#include "tree_view.h"

namespace acctsort::toolkit {
namespace {

constexpr SetMemberName<TFontStyle> kStyleNames[] = {{"fsBold", fsBold},
                                                     {"fsItalic", fsItalic},
                                                     {"fsUnderline", fsUnderline},
                                                     {"fsStrikeOut", fsStrikeOut}};

}  // namespace

TFontStyles StringToFontStyles(const std::string& text) {
  return SetFromText<TFontStyle>(
      text, kStyleNames, [](const std::string& name) { return "Unknown font style " + name; });
}

std::string FontStylesToString(TFontStyles styles) {
  return SetToText<TFontStyle>(styles, kStyleNames);
}

void TFontSettings::SetColor(QWidget* widget, TColor color) {
  color_ = color;
  QPalette palette = widget->palette();
  const QColor qcolor = ToQColor(color);
  // Labels, edits and buttons draw their text with different roles, so all three are set. The
  // Disabled group is left alone, so a disabled control keeps the palette's own disabled colour.
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    palette.setColor(QPalette::Active, role, qcolor);
    palette.setColor(QPalette::Inactive, role, qcolor);
  }
  widget->setPalette(palette);
}

void TFontSettings::SetStyle(QWidget* widget, TFontStyles style) {
  style_ = style;
  // Starts from the widget's current font so that family and size survive; a flag missing from the
  // set is switched off.
  QFont font = widget->font();
  font.setBold(style.Contains(fsBold));
  font.setItalic(style.Contains(fsItalic));
  font.setUnderline(style.Contains(fsUnderline));
  font.setStrikeOut(style.Contains(fsStrikeOut));
  widget->setFont(font);
}

TLabel::TLabel(QWidget* parent) : QLabel(parent) {
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void TLabel::SetCaption(const std::string& caption) {
  setText(QString::fromStdString(caption));
  if (auto_size_) adjustSize();
}

void TLabel::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  if (event->type() == QEvent::FontChange && auto_size_) adjustSize();
}

void TLabel::SetAutoSize(bool on) {
  auto_size_ = on;
  if (on) adjustSize();
}

void TRadioButton::SetCaption(const std::string& caption) {
  setText(QString::fromStdString(caption));
  adjustSize();
}

TButton::TButton(QWidget* parent) : QPushButton(parent) {
  // In a QDialog, Enter could otherwise press a button that was never made the default.
  setAutoDefault(false);
  // An error that a handler lets through is shown, as the toolkit does for every event,
  // rather than unwinding through Qt's event loop.
  connect(this, &QPushButton::clicked, this, [this] {
    // Read at click time, so a handler may be set or replaced after construction; calling an empty
    // std::function would throw.
    if (!OnClick) return;
    try {
      OnClick(this);
    } catch (const std::exception& e) {
      ShowMessage(e.what());
    }
  });
}

TPanel::TPanel(QWidget* parent) : QFrame(parent) {
  setFrameStyle(QFrame::Panel | QFrame::Raised);
  setAutoFillBackground(true);
}

void TEdit::SetMaxLength(int length) {
  // A negative length counts as 0. For 0 the field holds 0 but Qt gets 32767, its own default; for
  // 10 both hold 10, and Qt cuts longer text already in the edit.
  max_length_ = length < 0 ? 0 : length;
  setMaxLength(max_length_ == 0 ? 32767 : max_length_);
}

void RegisterControlClasses() {
  RegisterClasses({ClassEntry<TLabel>("TLabel"), ClassEntry<TButton>("TButton"),
                   ClassEntry<TRadioButton>("TRadioButton"), ClassEntry<TPanel>("TPanel"),
                   ClassEntry<TEdit>("TEdit"), ClassEntry<TProgressBar>("TProgressBar"),
                   ClassEntry<TListBox>("TListBox"), ClassEntry<TTreeView>("TTreeView"),
                   ClassEntry<TOpenDialog>("TOpenDialog")});
}

}  // namespace acctsort::toolkit
