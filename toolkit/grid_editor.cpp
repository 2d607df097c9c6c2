// The in-place editor. It writes the cell on every change, so whoever looks at the cell while
// the user types (SelectCell, DoExit) sees the edited text; Escape puts the old text back.
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include "application.h"
#include "string_grid.h"

namespace acctsort::toolkit {

bool TStringGrid::EditorMode() const {
  return editor_shown_;
}

void TStringGrid::SetEditorMode(bool on) {
  if (on) {
    ShowEditor(true);
  } else {
    HideEditor();
  }
}

QLineEdit* TStringGrid::InplaceEditor() const {
  return editor_shown_ ? editor_ : nullptr;
}

void TStringGrid::ShowEditor(bool select_all) {
  if (!options_.Contains(goEditing) || component_state_.Contains(csDesigning)) return;
  if (col_ < fixed_cols_ || row_ < fixed_rows_ || col_ >= ColCount() || row_ >= RowCount()) {
    return;
  }
  if (editor_ == nullptr) {
    editor_ = new QLineEdit(viewport());
    editor_->setFrame(false);
    editor_->installEventFilter(this);
    // Not a stop of its own in the Tab chain: Tab from the editor goes where it goes from the grid.
    editor_->setFocusPolicy(Qt::ClickFocus);
    // Every user change of the text, whatever made it; not setText from the grid itself.
    connect(editor_, &QLineEdit::textEdited, this, [this](const QString& text) {
      if (!editor_shown_) return;
      try {
        SetCells(col_, row_, text.toStdString());
        EditorTextChanged(typing_);
      } catch (const std::exception& error) {
        Application()->ShowException(error);
      }
      if (editor_shown_) editor_before_ = editor_->text().toStdString();
    });
  }
  editor_original_ = Cells(col_, row_);
  editor_before_ = editor_original_;
  editor_->setText(QString::fromStdString(editor_original_));
  editor_shown_ = true;
  PlaceEditor();
  if (select_all) {
    editor_->selectAll();
  } else {
    editor_->end(false);
  }
  editor_->setFocus(Qt::OtherFocusReason);
}

bool TStringGrid::FinishEditing() {
  HideEditor();
  return true;
}

void TStringGrid::EditorTextChanged(bool) {}

void TStringGrid::HideEditor() {
  if (!editor_shown_) return;
  editor_shown_ = false;
  // The grid takes the focus before the editor hides, or Qt would pass it down the chain.
  if (editor_->hasFocus()) {
    refocusing_ = true;
    setFocus(Qt::OtherFocusReason);
    refocusing_ = false;
  }
  editor_->hide();
  Invalidate();
}

void TStringGrid::PlaceEditor() {
  if (!editor_shown_ || editor_ == nullptr) return;
  const TRect rect = CellRect(col_, row_);
  const int w = grid_line_width_;
  if (rect.Width() <= 2 * w || rect.Height() <= 2 * w) {
    editor_->hide();
    return;
  }
  editor_->setGeometry(rect.Left + w, rect.Top + w, rect.Width() - 2 * w, rect.Height() - 2 * w);
  editor_->show();
}

bool TStringGrid::DeliverTypedText(const QString& text, bool in_editor) {
  if (text.isEmpty()) return false;
  // A key event may carry several characters (a compose sequence, a synthesised string):
  // each is typed as a key of its own, so KeyPress sees every one.
  const QList<uint> chars = text.toUcs4();
  if (chars.size() == 1) return DeliverTypedChar(text, in_editor, false);
  for (const uint c : chars) {
    const char32_t one = c;
    DeliverTypedChar(QString::fromUcs4(&one, 1), in_editor || editor_shown_, true);
  }
  return true;
}

bool TStringGrid::DeliverTypedChar(const QString& text, bool in_editor, bool insert) {
  const std::string utf8 = text.toStdString();
  const char original = utf8[0];
  char key = original;
  const bool was_editing = editor_shown_;
  key_pressed_ = true;
  KeyPress(key);
  if (key == 0) return true;
  const auto code = static_cast<unsigned char>(key);
  if (code < 32 || code == 127 || !editor_shown_) return in_editor && key != original;
  // A key that opened the editor replaces its text; a changed key is typed as changed.
  if (insert || !in_editor || !was_editing || key != original) {
    typing_ = true;
    editor_->insert(key == original ? text : QString(QChar(code)));
    typing_ = false;
    if (editor_shown_) SetCells(col_, row_, editor_->text().toStdString());
    return true;
  }
  return false;
}

bool TStringGrid::HandleEditorKey(QKeyEvent* event) {
  const TShiftState shift = ShiftOf(event->modifiers(), Qt::NoButton);
  switch (event->key()) {
    case Qt::Key_Escape:
      SetCells(col_, row_, editor_original_);
      editor_before_ = editor_original_;
      editor_->setText(QString::fromStdString(editor_original_));
      if (!options_.Contains(goAlwaysShowEditor)) HideEditor();
      return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Tab:
    case Qt::Key_Backtab: {
      const bool tab = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
      if (tab && !options_.Contains(goTabs)) return false;
      int key = event->key();
      KeyDown(key, shift);
      if (key != 0 && tab) DeliverTypedText(QStringLiteral("\t"), true);
      return true;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
      DeliverTypedText(QStringLiteral("\r"), true);
      return true;
    default:
      break;
  }
  if (IsEditingKey(event->key())) return false;
  if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
  return DeliverTypedText(event->text(), true);
}

bool TStringGrid::eventFilter(QObject* watched, QEvent* event) {
  if (editor_ == nullptr || watched != editor_) {
    return QAbstractScrollArea::eventFilter(watched, event);
  }
  if (event->type() == QEvent::KeyPress) {
    bool used = false;
    key_pressed_ = false;
    try {
      used = HandleEditorKey(static_cast<QKeyEvent*>(event));
    } catch (const std::exception& error) {
      used = true;
      Application()->ShowException(error);
    }
    // A key KeyPress saw goes to the editor from here, so its text change counts as typed.
    if (!used && key_pressed_ && editor_shown_) {
      typing_ = true;
      static_cast<QObject*>(editor_)->event(event);
      typing_ = false;
      used = true;
    }
    return used;
  }
  if (event->type() == QEvent::FocusOut) {
    const auto reason = static_cast<QFocusEvent*>(event)->reason();
    QWidget* now = QApplication::focusWidget();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && now != this &&
        now != editor_) {
      try {
        HideEditor();
        DoExit();
      } catch (const std::exception& error) {
        Application()->ShowException(error);
      }
    }
  }
  return false;
}

}  // namespace acctsort::toolkit
