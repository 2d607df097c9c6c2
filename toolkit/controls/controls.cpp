#include "controls.h"

#include <QEvent>
#include <QPalette>
#include <exception>

#include "list_box.h"
#include "open_dialog.h"
#include "tree_view.h"

namespace acctsort::toolkit {
namespace {

struct StyleName {
  const char* name;
  TFontStyle style;
};
constexpr StyleName kStyleNames[] = {{"fsBold", fsBold},
                                     {"fsItalic", fsItalic},
                                     {"fsUnderline", fsUnderline},
                                     {"fsStrikeOut", fsStrikeOut}};

std::string Trimmed(const std::string& s) {
  const size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

}  // namespace

TFontStyles StringToFontStyles(const std::string& text) {
  TFontStyles styles;
  size_t pos = 0;
  while (pos <= text.size()) {
    const size_t end = text.find_first_of(",|", pos);
    const std::string name = Trimmed(text.substr(pos, end == std::string::npos ? end : end - pos));
    if (!name.empty()) {
      bool known = false;
      for (const StyleName& s : kStyleNames) {
        if (name == s.name) {
          styles.Include(s.style);
          known = true;
        }
      }
      if (!known) throw EConvertError("Unknown font style " + name);
    }
    if (end == std::string::npos) break;
    pos = end + 1;
  }
  return styles;
}

std::string FontStylesToString(TFontStyles styles) {
  std::string out;
  for (const StyleName& s : kStyleNames) {
    if (!styles.Contains(s.style)) continue;
    if (!out.empty()) out += ',';
    out += s.name;
  }
  return out;
}

void TFontSettings::SetColor(QWidget* widget, TColor color) {
  color_ = color;
  QPalette palette = widget->palette();
  const QColor qcolor = ToQColor(color);
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    palette.setColor(QPalette::Active, role, qcolor);
    palette.setColor(QPalette::Inactive, role, qcolor);
  }
  widget->setPalette(palette);
}

void TFontSettings::SetStyle(QWidget* widget, TFontStyles style) {
  style_ = style;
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
  setAutoDefault(false);
  // An error that a handler lets through is shown, as the toolkit does for every event,
  // rather than unwinding through Qt's event loop.
  connect(this, &QPushButton::clicked, this, [this] {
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
