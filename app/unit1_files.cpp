// Open, Clear List and the file tree.
#include <QFileInfo>
#include <QSettings>
#include <stdexcept>
#include <string>

#include "import.h"
#include "unit1.h"

namespace acctsort::app {
namespace {

// The folder of the files last chosen in the Open dialog, where it starts next time.
const QString kLastFolderKey = QStringLiteral("OpenDialog/LastFolder");

// The list line of a file: the last 30 bytes of "..." and its name.
std::string ListLine(const std::string& name) {
  // A name of up to 27 bytes keeps all three dots, since 3 + 27 = 30. A name of 40 bytes makes 43,
  // so the first 13 bytes go, dots included, and the end with the extension stays.
  const std::string line = "..." + name;
  return line.size() > 30 ? line.substr(line.size() - 30) : line;
}

}  // namespace

// The count is checked before anything is appended, so a refused file leaves the list as it was.
SelectedFile& FileSession::Add(std::string path, std::string name) {
  if (Count() >= kMax) throw std::out_of_range("more than " + std::to_string(kMax) + " files");
  SelectedFile& file = files_.emplace_back();
  file.path = std::move(path);
  file.name = std::move(name);
  return file;
}

// Files are numbered from 1: file 1 is files_[0], and both 0 and Count() + 1 throw.
SelectedFile& FileSession::operator[](int32_t i) {
  if (i < 1 || i > Count()) throw std::out_of_range("no selected file " + std::to_string(i));
  return files_[static_cast<size_t>(i - 1)];
}

const SelectedFile& FileSession::operator[](int32_t i) const {
  if (i < 1 || i > Count()) throw std::out_of_range("no selected file " + std::to_string(i));
  return files_[static_cast<size_t>(i - 1)];
}

// The order of the list is kept, because TakeOutcomes later matches outcomes to files by position
// alone.
std::vector<std::string> FileSession::Paths() const {
  std::vector<std::string> paths;
  paths.reserve(files_.size());
  for (const SelectedFile& file : files_) paths.push_back(file.path);
  return paths;
}

// Paths and names stay. Import and merge call this before they run, so an error from an earlier
// run does not stay beside a file.
void FileSession::ResetStates() {
  for (SelectedFile& file : files_) {
    file.state = core::kStateOk;
    file.details.clear();
  }
}

// Outcomes count from 0 and files from 1, so outcomes[0] belongs to files[1]. The loop ends with
// the shorter of the two lists.
void TForm1::TakeOutcomes(const std::vector<core::FileOutcome>& outcomes) {
  for (int32_t k = 1; k <= files.Count() && k <= static_cast<int32_t>(outcomes.size()); ++k) {
    const core::FileOutcome& outcome = outcomes[static_cast<size_t>(k - 1)];
    files[k].state = outcome.State();
    files[k].details = outcome.Details();
  }
}

// The old list and table are cleared before the dialog opens, so cancelling leaves the window
// empty and does not bring the former files back.
void TForm1::ButtonOpenClick(TObject* /*Sender*/) {
  BeginOpen();
  QSettings settings;
  OpenDialog1->SetInitialDir(settings.value(kLastFolderKey).toString().toStdString());
  std::vector<std::string> chosen;
  if (OpenDialog1->Execute()) {
    chosen = OpenDialog1->Files();
    const QString folder = QFileInfo(QString::fromStdString(chosen.front())).absolutePath();
    settings.setValue(kLastFolderKey, folder);
  }
  // Also runs with an empty list after a cancel, as it is what turns Close, Open and Clear List on
  // again.
  EndOpen(chosen);
}

// Takes files without showing the dialog. BeginOpen has to come first, as it gives OpenDialog1 the
// filter for the kind now chosen, and Offers is asked after that.
void TForm1::ChooseFiles(const std::vector<std::string>& paths) {
  BeginOpen();
  std::vector<std::string> offered;
  std::string refused;
  for (const std::string& path : paths) {
    if (OpenDialog1->Offers(path)) {
      offered.push_back(path);
    } else {
      refused += (refused.empty() ? "" : ", ") + core::FileNamePart(path);
    }
  }
  // The list, tree and buttons are brought up to date before the message about refused files
  // appears.
  EndOpen(offered);
  if (!refused.empty()) {
    const std::string kind = RB2->Checked() ? RB2->Caption() : RB1->Caption();
    Tell("Not taken, not a file of the kind chosen (" + kind + "): " + refused);
  }
}

// The first path alone picks the kind: for a.csv and b.xlsx the CSV button is set, and ChooseFiles
// then reports b.xlsx as not taken. The buttons must be set before that call, because OpenFilter
// reads them.
void TForm1::StartWith(const std::vector<std::string>& paths) {
  if (paths.empty()) return;
  const bool csv = FilterOffers("CSV Files|*.csv", paths.front());
  RB1->SetChecked(!csv);
  RB2->SetChecked(csv);
  ChooseFiles(paths);
}

// One match with the kind now chosen is enough; an empty list gives false.
bool TForm1::OffersAny(const std::vector<std::string>& paths) const {
  for (const std::string& path : paths)
    if (FilterOffers(OpenFilter(), path)) return true;
  return false;
}

std::string TForm1::OpenFilter() const {
  return RB2->Checked() ? "CSV Files|*.csv" : "Excel Files|*.xls*";
}

// Leaves the window locked with an empty list, so each call has to be followed by EndOpen.
void TForm1::BeginOpen() {
  ListBox1->Clear();
  SetEnabled(ButtonDown, false);
  SetEnabled(ButtonMerge, false);
  ButtonClearListClick(ButtonClearList);
  for (TLabel* label : {LabelDatnam, LabelAdd2, LabelAdd3}) SetCaption(label, "_");
  LockFileAndSortButtons();
  OpenDialog1->SetFilter(OpenFilter());
  // The two options are added to those already set. ofNoChangeDir keeps browsing in the dialog
  // from moving the program's current directory.
  OpenDialog1->SetOptions(OpenDialog1->Options() + ofAllowMultiSelect + ofNoChangeDir);
}

void TForm1::EndOpen(const std::vector<std::string>& chosen) {
  // Cut before the loop, because Add throws once the session is full. With kMaxFiles + 3 paths,
  // the last 3 are left out and the message below counts them.
  const size_t taken = std::min(chosen.size(), static_cast<size_t>(kMaxFiles));
  for (size_t k = 0; k < taken; ++k) {
    const SelectedFile& file = this->files.Add(chosen[k], core::FileNamePart(chosen[k]));
    ListBoxFiles->Add(ListLine(file.name));
  }
  anzfiles1 = static_cast<int32_t>(taken);

  TreeViewFiles->Items().Clear();
  TreeViewfuellen(anzfiles1);
  for (TButton* b : {ButtonClose, ButtonOpen, ButtonClearList}) SetEnabled(b, true);
  // Sort and Download stay off here, as there is no table until an import has run.
  if (anzfiles1 > 0) {
    SetEnabled(ButtonImp, true);
    SetEnabled(ButtonMerge, true);
  }
  if (chosen.size() > taken) {
    Tell("Only the first " + std::to_string(kMaxFiles) + " files are used; the other " +
         std::to_string(chosen.size() - taken) + " were left out.");
  }
}

// Also the first half of every Open, through BeginOpen. It returns the counts, labels, sort field
// and grid to their empty state.
void TForm1::ButtonClearListClick(TObject* /*Sender*/) {
  anzfiles1 = 0;
  spalten1 = 5;
  zeilen1 = 0;
  ListBox1->Clear();
  ListBoxFiles->Clear();
  TreeViewFiles->Items().Clear();
  for (TButton* b : {ButtonMerge, ButtonDown, ButtonImp, ButtonSort}) SetEnabled(b, false);
  SetSortFieldEditable(false);
  EditSF->SetText("1");
  SetCaption(LabelTime1, "");
  for (TLabel* label : {LabelDatnam, LabelStart1, LabelEnd1, LabelAdd2, LabelAdd3})
    SetCaption(label, "_");
  EmptyGrid();
  // An empty table is shown as a blank grid of 5 by 5, in step with spalten1 above.
  StringGrid1->SetColCount(5);
  StringGrid1->SetRowCount(5);
  StringGrid1->Refresh();
  ResetWorkingState();
}

// Names only, for files that no command has read yet; TreeViewNamesWithStates replaces these nodes
// after a run.
void TForm1::TreeViewfuellen(int32_t anzf) {
  for (int32_t i = 1; i <= anzf; ++i) TreeViewFiles->Items().Add(nullptr, filenames1[i]);
  TreeViewFiles->Refresh();
}

// Each file gets two nodes, its name and then its state, so file 3 has the fifth and sixth nodes.
void TForm1::TreeViewNamesWithStates() {
  TreeViewFiles->Items().Clear();
  for (int32_t i = 1; i <= anzfiles1; ++i) {
    TreeViewFiles->Items().Add(nullptr, filenames1[i]);
    TTreeNode* state = TreeViewFiles->Items().Add(nullptr, zustand1[i]);
    // files[i] throws outside its range, so the count is tested first. Without details the node
    // gets no hint.
    if (i <= files.Count() && !files[i].details.empty()) state->SetHint(files[i].details);
  }
  TreeViewFiles->Refresh();
}

void TForm1::TreeViewFilesCustomDrawItem(TObject* /*Sender*/, TTreeNode* Node,
                                         TCustomDrawState State, bool& DefaultDraw) {
  // The item is painted wholly here, so the background and the selection colour have to be drawn
  // as well.
  DefaultDraw = false;
  TCanvas* canvas = TreeViewFiles->Canvas();
  canvas->Brush().SetColor(State.Contains(cdsSelected) ? clGradientActiveCaption
                                                       : TreeViewFiles->Color());
  canvas->FillRect(Node->DisplayRect(false));
  canvas->Font().SetColor(TreeViewFiles->Font().Color());
  canvas->Font().SetStyle(TreeViewFiles->Font().Style());

  const std::string text = Node->Text();
  // State nodes are told from name nodes by their text alone, so the tree must show exactly the
  // core state texts to get the colours.
  if (text == core::kStateError) {
    canvas->Font().SetStyle({fsBold});
    canvas->Font().SetColor(clRed);
  } else if (text == core::kStateOk) {
    canvas->Font().SetStyle({fsBold});
    canvas->Font().SetColor(clGreen);
  } else {
    canvas->Font().SetStyle({});
    canvas->Font().SetColor(clBlack);
  }
  // Written from the corner, not clipped: a bold state text is wider than the rectangle
  // the regular font gives.
  TTextStyle style = canvas->TextStyle();
  style.Clipping = false;
  canvas->SetTextStyle(style);
  const TRect where = Node->DisplayRect(true);
  canvas->TextRect(where, where.Left, where.Top, text);
}

}  // namespace acctsort::app
