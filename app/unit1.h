// The main window: its controls (from unit1.ui), the working state of a session, and the
// handlers of its commands. The handlers lock and restore the controls and hand the work to
// the headless command code in core/.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include <QWidget>

#include "color_string_grid.h"
#include "controls.h"
#include "file_outcome.h"
#include "list_box.h"
#include "open_dialog.h"
#include "tree_view.h"

namespace acctsort::app {

using namespace acctsort::toolkit;
using acctsort::grids::TColorStringGrid;

// One selected file of the session and what the last command made of it.
struct SelectedFile {
  std::string path;
  std::string name;
  std::string state{core::kStateOk};
  // The reason of a failure and the notes of the last command, for the tree's hint.
  std::string details;
};

// The selected files, in the order chosen: one list, at most kMax entries.
class FileSession {
 public:
  static constexpr int32_t kMax = 10000;
  int32_t Count() const { return static_cast<int32_t>(files_.size()); }
  SelectedFile& Add(std::string path, std::string name);
  // Entry i, 1-based; throws std::out_of_range outside 1..Count.
  SelectedFile& operator[](int32_t i);
  const SelectedFile& operator[](int32_t i) const;
  std::vector<std::string> Paths() const;
  // Every state "> all data added correctly" and no details.
  void ResetStates();
  void Clear() { std::vector<SelectedFile>().swap(files_); }

 private:
  std::vector<SelectedFile> files_;
};

// One field of the session's files seen as an array indexed 1..10000, as the window's code
// reads and writes it. An index beyond the files selected reads as a file never selected
// (empty path and name, the state "> all data added correctly"); writing there changes
// nothing.
template <std::string SelectedFile::*Field>
class SessionField {
 public:
  static constexpr int32_t kSize = FileSession::kMax;
  explicit SessionField(FileSession& session) : session_(session) {}
  std::string& operator[](int32_t i) {
    Check(i);
    if (i <= session_.Count()) return session_[i].*Field;
    beyond_ = SelectedFile{};
    return beyond_.*Field;
  }
  const std::string& operator[](int32_t i) const {
    Check(i);
    if (i <= session_.Count()) return session_[i].*Field;
    static const SelectedFile unselected;
    return unselected.*Field;
  }

 private:
  static void Check(int32_t i) {
    if (i < 1 || i > kSize) throw std::out_of_range("index outside 1.." + std::to_string(kSize));
  }
  FileSession& session_;
  SelectedFile beyond_;
};

class TForm1 : public QWidget {
  Q_OBJECT

 public:
  static constexpr int32_t kMaxFiles = FileSession::kMax;

  // `output_dir` receives listN.csv and mergefile.txt.
  explicit TForm1(std::string output_dir, QWidget* parent = nullptr);
  ~TForm1() override;

  // ---- Controls, created from the form.
  TButton* ButtonMerge;
  TButton* ButtonDown;
  TButton* ButtonSort;
  TButton* ButtonImp;
  TButton* ButtonClearList;
  TButton* ButtonOpen;
  TButton* ButtonClose;
  TColorStringGrid* StringGrid1;
  TEdit* EditSF;
  TLabel* Label1;
  TLabel* Label2;
  TLabel* LabelName1;
  TLabel* LabelAdd3;
  TLabel* LabelAdd2;
  TLabel* LabelAdd1;
  TLabel* LabelTime1;
  TLabel* LabelDate;
  TLabel* LabelStart;
  TLabel* LabelDatnam;
  TLabel* LabelStart1;
  TLabel* LabelEnd;
  TLabel* LabelEnd1;
  TLabel* LabelWait;
  TLabel* LabelFiles;
  TListBox* ListBox1;
  TListBox* ListBoxFiles;
  TOpenDialog* OpenDialog1;
  TPanel* Panel1;
  TRadioButton* RB1;
  TRadioButton* RB2;
  TTreeView* TreeViewFiles;
  // Shown while a command works through files or rows.
  TProgressBar* ProgressBar1;

  // ---- Working state. The session's files, and their fields as the 1-based arrays.
  FileSession files;
  SessionField<&SelectedFile::path> filepath1{files};
  SessionField<&SelectedFile::name> filenames1{files};
  SessionField<&SelectedFile::state> zustand1{files};
  int32_t anzfiles1 = 0;
  int32_t spalten1 = 5;
  int32_t zeilen1 = 0;
  int32_t startposgrid1 = 0;

  const std::string& OutputDir() const { return output_dir_; }
  // The merge's output file in the output folder.
  std::string MergeTarget() const;

  // ---- Handlers (unit1.cpp).
  void FormShow(TObject* Sender);
  void ButtonCloseClick(TObject* Sender);
  void StringGrid1DrawCell(TObject* Sender, int32_t aCol, int32_t aRow, const TRect& aRect,
                           TGridDrawState aState);
  // ---- File selection and tree (unit1_files.cpp).
  void ButtonOpenClick(TObject* Sender);
  void ButtonClearListClick(TObject* Sender);
  // Open with these paths in place of the dialog's choice (files dropped on the tree or named
  // on the command line): the kind options' filter applies as in the dialog, and a path it
  // would not offer is left out and named in a message.
  void ChooseFiles(const std::vector<std::string>& paths);
  // The files named on the command line: the kind option of the first file is checked,
  // then they are chosen.
  void StartWith(const std::vector<std::string>& paths);
  void TreeViewfuellen(int32_t anzf);
  // Every file's name followed by its state text.
  void TreeViewNamesWithStates();
  void TreeViewFilesCustomDrawItem(TObject* Sender, TTreeNode* Node, TCustomDrawState State,
                                   bool& DefaultDraw);
  // ---- Commands (unit1_commands.cpp).
  void ButtonImpClick(TObject* Sender);
  void ButtonSortClick(TObject* Sender);
  void ButtonDownClick(TObject* Sender);
  void ButtonMergeClick(TObject* Sender);
  // The steps of the commands, on the grid's table.
  void Korr(int32_t sp1);
  void SortStringGrid(TStringGrid* GenStrGrid, int32_t ThatCol);

 protected:
  void showEvent(QShowEvent* event) override;
  // Files dropped on the tree.
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  friend class CommandFrame;

  void BindControls();
  // Open's steps before and after the dialog.
  void BeginOpen();
  void EndOpen(const std::vector<std::string>& chosen);
  // The dialog's filter for the kind option checked.
  std::string OpenFilter() const;
  bool OffersAny(const std::vector<std::string>& paths) const;
  // Entries of the three file arrays and the counters as after a reset.
  void ResetWorkingState();
  // The label's new text, painted at once.
  static void SetCaption(TLabel* label, const std::string& caption);
  static void SetEnabled(TButton* button, bool on);
  void SetSortFieldEditable(bool on);
  // Close, Open, Clear List, Impl./Concatenate and Check and Sort off; SortField read-only.
  void LockFileAndSortButtons();
  // The same and Merge and Download off: the frame of every command.
  void LockCommandButtons();
  // After a command: Close, Open, Clear List on; Check and Sort and the SortField as given;
  // Impl./Concatenate while files are selected. Merge stays as it is.
  void RestoreButtons(bool sort_on, bool download_on);
  // All rows and columns removed at once; the cells are freed on a worker thread, since two
  // million rows take most of a second to free, and the freed memory goes back to the system.
  void EmptyGrid();
  // A message box; the progress bar goes first, since no work runs while it waits for OK.
  void Tell(const std::string& text);
  // The files' states and the details of the last command (the tree's hints).
  void TakeOutcomes(const std::vector<core::FileOutcome>& outcomes);

  std::string output_dir_;
  // A command is running: the window must not go away under it.
  bool busy_ = false;
  // The Close question is open.
  bool asking_ = false;
};

}  // namespace acctsort::app
