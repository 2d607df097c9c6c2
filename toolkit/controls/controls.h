// Standard controls of a form: label, button, radio button, panel, one-line edit, progress
// bar. Each keeps Qt's own behaviour and adds the toolkit's names (Caption, Enabled, Refresh,
// OnClick) and the form properties FontColor ("clRed", "$BBGGRR") and FontStyle ("fsBold").
#pragma once

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <functional>
#include <string>

#include "toolkit.h"

namespace acctsort::toolkit {

using TNotifyEvent = std::function<void(TObject* sender)>;

// The font colour and style of a control, kept apart from Qt's palette so they can be read.
class TFontSettings {
 public:
  TColor Color() const { return color_; }
  TFontStyles Style() const { return style_; }
  // Applies to `widget`: the text colour roles of its palette and its font's flags.
  void SetColor(QWidget* widget, TColor color);
  void SetStyle(QWidget* widget, TFontStyles style);

 private:
  TColor color_ = clWindowText;
  TFontStyles style_;
};

// "fsBold,fsItalic" (',' or '|' between names); throws EConvertError for an unknown name.
TFontStyles StringToFontStyles(const std::string& text);
std::string FontStylesToString(TFontStyles styles);

// What every control here adds to its Qt widget; W is the control's own class.
template <class W>
class TControl {
 public:
  const TFontSettings& Font() const { return font_; }
  void SetFontColor(TColor color) { font_.SetColor(Self(), color); }
  void SetFontStyle(TFontStyles style) { font_.SetStyle(Self(), style); }
  // The control's own flags, whatever its parent's state.
  bool Enabled() const { return !Self()->testAttribute(Qt::WA_Disabled); }
  void SetEnabled(bool on) { Self()->setEnabled(on); }
  bool Visible() const { return !Self()->isHidden(); }
  void SetVisible(bool on) { Self()->setVisible(on); }
  // Repaints now.
  void Refresh() { Self()->repaint(); }

  // For the FontColor and FontStyle form properties.
  QString FontColorText() const { return QString::fromStdString(ColorToString(font_.Color())); }
  void SetFontColorText(const QString& text) { SetFontColor(StringToColor(text.toStdString())); }
  QString FontStyleText() const {
    return QString::fromStdString(FontStylesToString(font_.Style()));
  }
  void SetFontStyleText(const QString& text) {
    SetFontStyle(StringToFontStyles(text.toStdString()));
  }

 private:
  W* Self() { return static_cast<W*>(this); }
  const W* Self() const { return static_cast<const W*>(this); }
  TFontSettings font_;
};

// A label; with AutoSize (the default) it takes the size of its caption on every change.
class TLabel : public QLabel, public TControl<TLabel> {
  Q_OBJECT
  Q_PROPERTY(QString FontColor READ FontColorText WRITE SetFontColorText)
  Q_PROPERTY(QString FontStyle READ FontStyleText WRITE SetFontStyleText)
  Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)
  // The text, through SetCaption so that AutoSize follows it.
  Q_PROPERTY(QString Caption READ CaptionText WRITE SetCaptionText)

 public:
  explicit TLabel(QWidget* parent = nullptr);
  std::string Caption() const { return text().toStdString(); }
  void SetCaption(const std::string& caption);
  bool AutoSize() const { return auto_size_; }
  void SetAutoSize(bool on);

 private:
  QString CaptionText() const { return text(); }
  void SetCaptionText(const QString& text) { SetCaption(text.toStdString()); }
  // A bolder or larger font resizes an auto-sized label too.
  void changeEvent(QEvent* event) override;
  bool auto_size_ = true;
};

class TButton : public QPushButton, public TControl<TButton> {
  Q_OBJECT
  Q_PROPERTY(QString FontColor READ FontColorText WRITE SetFontColorText)
  Q_PROPERTY(QString FontStyle READ FontStyleText WRITE SetFontStyleText)

 public:
  explicit TButton(QWidget* parent = nullptr);
  std::string Caption() const { return text().toStdString(); }
  void SetCaption(const std::string& caption) { setText(QString::fromStdString(caption)); }
  TNotifyEvent OnClick;
};

// Radio buttons with the same parent exclude each other. Like a label, it takes the size of
// its caption.
class TRadioButton : public QRadioButton, public TControl<TRadioButton> {
  Q_OBJECT
  Q_PROPERTY(QString FontColor READ FontColorText WRITE SetFontColorText)
  Q_PROPERTY(QString FontStyle READ FontStyleText WRITE SetFontStyleText)
  Q_PROPERTY(QString Caption READ CaptionText WRITE SetCaptionText)

 public:
  explicit TRadioButton(QWidget* parent = nullptr) : QRadioButton(parent) {}
  std::string Caption() const { return text().toStdString(); }
  void SetCaption(const std::string& caption);
  bool Checked() const { return isChecked(); }
  void SetChecked(bool on) { setChecked(on); }

 private:
  QString CaptionText() const { return text(); }
  void SetCaptionText(const QString& text) { SetCaption(text.toStdString()); }
};

// A raised panel.
class TPanel : public QFrame, public TControl<TPanel> {
  Q_OBJECT
  Q_PROPERTY(QString FontColor READ FontColorText WRITE SetFontColorText)
  Q_PROPERTY(QString FontStyle READ FontStyleText WRITE SetFontStyleText)

 public:
  explicit TPanel(QWidget* parent = nullptr);
};

// A one-line edit; MaxLength 0 means no limit.
class TEdit : public QLineEdit, public TControl<TEdit> {
  Q_OBJECT
  Q_PROPERTY(QString FontColor READ FontColorText WRITE SetFontColorText)
  Q_PROPERTY(QString FontStyle READ FontStyleText WRITE SetFontStyleText)
  Q_PROPERTY(int MaxLength READ MaxLength WRITE SetMaxLength)

 public:
  explicit TEdit(QWidget* parent = nullptr) : QLineEdit(parent) {}
  std::string Text() const { return text().toStdString(); }
  void SetText(const std::string& text_) { setText(QString::fromStdString(text_)); }
  bool ReadOnly() const { return isReadOnly(); }
  void SetReadOnly(bool on) { setReadOnly(on); }
  int MaxLength() const { return max_length_; }
  void SetMaxLength(int length);

 private:
  int max_length_ = 0;
};

class TProgressBar : public QProgressBar, public TControl<TProgressBar> {
  Q_OBJECT
  Q_PROPERTY(QString FontColor READ FontColorText WRITE SetFontColorText)
  Q_PROPERTY(QString FontStyle READ FontStyleText WRITE SetFontStyleText)

 public:
  explicit TProgressBar(QWidget* parent = nullptr) : QProgressBar(parent) {}
  // Min = Max = 0 shows a busy bar with no known end.
  void SetRange(int min, int max) { setRange(min, max); }
  int Position() const { return value(); }
  void SetPosition(int position) { setValue(position); }
};

// Registers the controls here, the tree view, the list box and the open dialog by class name
// ("TLabel", "TTreeView", ...), so a stored form can name them.
void RegisterControlClasses();

}  // namespace acctsort::toolkit
