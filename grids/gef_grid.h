// TGEFGrid: the editing grid. It keeps a modified flag for the current cell and announces a
// finished edit when the user leaves a modified cell or the grid; a failing finish refuses
// the cell move.
#pragma once

#include <functional>

#include "clipboard_grid.h"

namespace acctsort::grids {

using TGridEditingFinished = std::function<void(TObject* sender, int col, int row)>;
using TGridModified = std::function<void(TObject* sender)>;

class TGEFGrid : public TClipboardGrid {
  Q_OBJECT
  Q_PROPERTY(bool Modified READ Modified WRITE SetModified)

 public:
  explicit TGEFGrid(QWidget* owner = nullptr) : TClipboardGrid(owner) {}

  bool Modified() const { return FModified; }
  // Fires OnGridModified on every true, also when the flag was true already.
  void SetModified(bool amodified);

  TGridEditingFinished OnGridEditingFinished;
  TGridModified OnGridModified;

  void DoExit() override;
  void KeyPress(char& key) override;
  // Finishes a modified cell before the move; a failure shows "Invalid input..." and refuses.
  bool SelectCell(int acol, int arow) override;
  // Finishes a modified cell as leaving it would; a failure shows "Invalid input..." and
  // keeps the editor open.
  bool FinishEditing() override;

  // Runs when editing of the current cell is finished; descendants check and store the value
  // here and call this version last. Here it only calls OnGridEditingFinished.
  virtual void EditingFinished(int acol, int arow);

 protected:
  // Paste, cut, undo or Delete in the editor modify the cell as a typed key does.
  void EditorTextChanged(bool typed) override;

  bool FModified = false;

 private:
  // EditingFinished then SetModified(false) when the cell is modified; false (after the box)
  // when either raised.
  bool FinishModifiedCell();
};

}  // namespace acctsort::grids
