// The four commands: Impl./Concatenate, Check and Sort, Download, Merge. Each locks the
// controls, sets its status labels, runs the headless command and restores the controls.
#include "download.h"
#include "import.h"
#include "merge.h"
#include "sorting.h"
#include "unit1.h"

namespace acctsort::app {
namespace {

std::string TimeText() {
  return TimeToStr(Time());
}

// What LabelDatnam shows for a file name: its last 50 bytes.
std::string LabelName(std::string_view name) {
  return std::string(name.size() <= 50 ? name : name.substr(name.size() - 50));
}

int Permille(int64_t done, int64_t total) {
  return total <= 0 ? 0 : static_cast<int>(done * 1000 / total);
}

}  // namespace

// While a command runs: the window refuses to close, shows the progress bar, and the grid
// takes no input (a key could append a row under the command, which may be reading the
// table on other threads).
class CommandFrame {
 public:
  explicit CommandFrame(TForm1& form, bool known_end, bool work_starts = true)
      : form_(form), known_end_(known_end) {
    form_.busy_ = true;
    form_.StringGrid1->setEnabled(false);
    if (work_starts) WorkStarts();
  }
  void WorkStarts() {
    form_.ProgressBar1->SetRange(0, known_end_ ? 1000 : 0);
    form_.ProgressBar1->SetPosition(0);
    form_.ProgressBar1->SetVisible(true);
  }
  ~CommandFrame() {
    form_.ProgressBar1->SetVisible(false);
    form_.StringGrid1->setEnabled(true);
    form_.busy_ = false;
  }
  CommandFrame(const CommandFrame&) = delete;
  CommandFrame& operator=(const CommandFrame&) = delete;

 private:
  TForm1& form_;
  bool known_end_;
};

namespace {

class ImportProgress final : public core::FileObserver {
 public:
  explicit ImportProgress(TForm1& form, std::function<void()> lock)
      : form_(form), lock_(std::move(lock)) {}
  void FileStarting(int32_t k, std::string_view /*name*/) override {
    ProcessMessages();
    lock_();
    form_.LabelDatnam->SetCaption(LabelName(form_.filenames1[k]));
    form_.LabelDatnam->Refresh();
    ProcessMessages();
  }
  void FileDone(int32_t /*k*/, const core::FileOutcome& outcome) override {
    if (!outcome.ok) return;
    form_.LabelAdd2->SetCaption("F:" + std::to_string(outcome.rows_added));
    form_.LabelAdd3->SetCaption("C:" + std::to_string(outcome.rows_so_far));
    form_.LabelAdd2->Refresh();
    form_.LabelAdd3->Refresh();
  }
  void Pump() override { ProcessMessages(); }
  void Progress(int64_t done, int64_t total) override {
    form_.ProgressBar1->SetPosition(Permille(done, total));
  }

 private:
  TForm1& form_;
  std::function<void()> lock_;
};

class MergeProgress final : public core::FileObserver {
 public:
  explicit MergeProgress(TForm1& form, std::function<void()> lock)
      : form_(form), lock_(std::move(lock)) {}
  void FileStarting(int32_t i, std::string_view /*name*/) override {
    ProcessMessages();
    lock_();
    form_.LabelTime1->SetCaption("Merge");
    form_.LabelDatnam->SetCaption(LabelName(core::TrimPath(form_.filenames1[i])));
    form_.LabelTime1->Refresh();
    form_.LabelDatnam->Refresh();
    file_ = i;
    form_.ProgressBar1->SetPosition(Permille(i - 1, form_.anzfiles1));
  }
  void Pump() override { ProcessMessages(); }
  // Whole files done plus the share of the current one.
  void Progress(int64_t done, int64_t total) override {
    if (total <= 0 || form_.anzfiles1 <= 0) return;
    const int64_t files = form_.anzfiles1;
    form_.ProgressBar1->SetPosition(Permille((file_ - 1) * total + done, files * total));
  }

 private:
  TForm1& form_;
  int32_t file_ = 1;
  std::function<void()> lock_;
};

}  // namespace

void TForm1::ButtonImpClick(TObject* /*Sender*/) {
  CommandFrame frame(*this, true);
  ListBox1->Clear();
  EmptyGrid();  // the old table is gone before the new one is read: the two never add up
  LockCommandButtons();
  SetCaption(LabelTime1, "Impl./Concatenate");
  SetCaption(LabelAdd2, "_");
  SetCaption(LabelAdd3, "_");
  LabelWait->SetVisible(true);
  SetCaption(LabelStart1, "");
  SetCaption(LabelEnd1, "");
  SetCaption(LabelDatnam, "_");
  ProcessMessages();
  SetCaption(LabelStart1, TimeText());

  // A repeated import starts afresh, from the files alone.
  startposgrid1 = 0;
  files.ResetStates();
  ImportProgress progress(*this, [this] {
    SetEnabled(ButtonDown, false);
    LockFileAndSortButtons();
  });
  try {
    core::ImportedTable imported = core::ImportFiles(files.Paths(), progress);
    TakeOutcomes(imported.files);
    spalten1 = imported.data_columns;
    startposgrid1 = imported.data_rows;
    // One call, through the grid's count step, so its colour matrix follows.
    StringGrid1->AssignTable(std::move(imported.table));
  } catch (const std::exception&) {
    // Nothing could be placed (out of memory while placing): the grid stays empty.
    spalten1 = 0;
  }
  // Before the tree: painting the tree at once would paint the whole window, the new grid too.
  StringGrid1->Refresh();
  TreeViewNamesWithStates();
  zeilen1 = startposgrid1;

  SetCaption(LabelEnd1, TimeText());
  LabelWait->SetVisible(false);
  SetCaption(LabelDatnam, "_");
  RestoreButtons(/*sort_on=*/true, /*download_on=*/true);
}

void TForm1::ButtonSortClick(TObject* /*Sender*/) {
  // The bar shows once the sort field has passed its check.
  CommandFrame frame(*this, false, false);
  const bool sort_was_on = ButtonSort->Enabled();
  ListBox1->Clear();
  LockCommandButtons();
  SetCaption(LabelTime1, "Sort");
  for (TLabel* label : {LabelDatnam, LabelStart1, LabelEnd1, LabelAdd2, LabelAdd3})
    SetCaption(label, "_");
  ProcessMessages();

  const std::optional<int32_t> column = core::CheckSortField(EditSF->Text(), spalten1);
  std::string failure;
  if (column) {
    frame.WorkStarts();
    SetCaption(LabelStart1, TimeText());
    try {
      Korr(*column);
      SortStringGrid(StringGrid1, *column);
    } catch (const std::exception& e) {
      failure = e.what();
    }
  }
  SetCaption(LabelEnd1, TimeText());
  if (!column) Tell("No correct Parameters.");
  if (!failure.empty()) Tell("The table could not be sorted: " + failure);
  StringGrid1->Refresh();

  RestoreButtons(sort_was_on, /*download_on=*/true);
}

void TForm1::ButtonDownClick(TObject* /*Sender*/) {
  CommandFrame frame(*this, true);
  const bool sort_was_on = ButtonSort->Enabled();
  LockCommandButtons();
  SetCaption(LabelTime1, "");
  for (TLabel* label : {LabelDatnam, LabelStart1, LabelEnd1, LabelAdd2, LabelAdd3})
    SetCaption(label, "_");
  ProcessMessages();

  core::WriteHooks hooks;
  hooks.pump = [] { ProcessMessages(); };
  hooks.progress = [this](int32_t done, int32_t total) {
    ProgressBar1->SetPosition(Permille(done, total));
  };
  core::DownloadResult result;
  try {
    result = core::DownloadTable(StringGrid1->Table(), output_dir_, hooks);
  } catch (const std::exception& e) {
    result.error = e.what();
  }
  Tell(core::DownloadMessage(result));
  StringGrid1->Refresh();

  RestoreButtons(sort_was_on, /*download_on=*/true);
}

void TForm1::ButtonMergeClick(TObject* /*Sender*/) {
  CommandFrame frame(*this, true);
  files.ResetStates();
  const bool sort_was_on = ButtonSort->Enabled();
  ListBox1->Clear();
  LockCommandButtons();
  LabelWait->SetVisible(true);
  SetCaption(LabelTime1, "");
  SetCaption(LabelAdd2, "_");
  SetCaption(LabelAdd3, "_");
  SetCaption(LabelStart1, TimeText());
  ProcessMessages();

  const std::string target = MergeTarget();
  MergeProgress progress(*this, [this] {
    SetEnabled(ButtonDown, false);
    LockFileAndSortButtons();
  });
  try {
    const core::MergeResult result = core::MergeFiles(files.Paths(), target, progress);
    if (result.outcome != core::MergeOutcome::kRefused) {
      TakeOutcomes(result.files);
      if (anzfiles1 > 0) TreeViewNamesWithStates();
    }
    SetCaption(LabelEnd1, TimeText());
    LabelWait->SetVisible(false);
    SetCaption(LabelDatnam, "_");
    Tell(core::MergeMessage(result.outcome, target));
  } catch (const std::exception&) {
    LabelWait->SetVisible(false);
    SetCaption(LabelDatnam, "_");
  }

  RestoreButtons(sort_was_on, /*download_on=*/false);
  LabelWait->SetVisible(false);
  SetCaption(LabelDatnam, "_");
}

void TForm1::Korr(int32_t sp1) {
  core::ZeroFillColumn(StringGrid1->Table(), sp1);
}

void TForm1::SortStringGrid(TStringGrid* GenStrGrid, int32_t ThatCol) {
  core::SortOptions options;
  options.pump = [] { ProcessMessages(); };
  core::SortRows(GenStrGrid->Table(), ThatCol, options);
}

std::string TForm1::MergeTarget() const {
  return core::MergeTargetIn(output_dir_);
}

}  // namespace acctsort::app
