/*
 * Turns typing and untyped editor changes into a modified flag, then settles that flag when the
 * user leaves the cell, closes the editor or leaves the grid. Settling means EditingFinished first
 * and SetModified(false) after it. SelectCell and FinishEditing share FinishModifiedCell, so a
 * cell move and the closing of the editor obey the same refusal.
 */
#include "gef_grid.h"

#include <QLineEdit>
#include <exception>

namespace acctsort::grids {

void TGEFGrid::SetModified(bool amodified) {
  FModified = amodified;
  if (amodified && OnGridModified) OnGridModified(this);
}

void TGEFGrid::EditingFinished(int, int) {
  if (OnGridEditingFinished) OnGridEditingFinished(this, Col(), Row());
}

void TGEFGrid::DoExit() {
  if (FModified) {
    EditingFinished(Col(), Row());
    SetModified(false);
  }
  TClipboardGrid::DoExit();
}

void TGEFGrid::KeyPress(char& key) {
  if (Options().Contains(goEditing)) SetModified(true);
  TClipboardGrid::KeyPress(key);
}

void TGEFGrid::EditorTextChanged(bool typed) {
  if (!typed) SetModified(true);
  TClipboardGrid::EditorTextChanged(typed);
}

bool TGEFGrid::FinishModifiedCell() {
  if (!FModified) return true;
  try {
    EditingFinished(Col(), Row());
    // Reached only when EditingFinished did not throw, so a refused text stays marked as modified.
    SetModified(false);
    return true;
  } catch (...) {
    MessageDlg("Invalid input...", mtError, mbOKOnly, 0);
    // The user goes on editing the refused text; the box may have left the focus elsewhere.
    if (QLineEdit* editor = InplaceEditor()) editor->setFocus(Qt::OtherFocusReason);
    return false;
  }
}

bool TGEFGrid::SelectCell(int acol, int arow) {
  if (!FinishModifiedCell()) return false;
  return TClipboardGrid::SelectCell(acol, arow);
}

bool TGEFGrid::FinishEditing() {
  if (!FinishModifiedCell()) return false;
  return TClipboardGrid::FinishEditing();
}

}  // namespace acctsort::grids
