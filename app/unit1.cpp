/*
 * Builds the main window from its stored form, connects the controls' events to handler methods
 * and keeps the controls in step with what may be done next. The constructor loads the form before
 * it looks up the controls by name, and the other methods rely on those pointers. Each show made
 * by the program puts the session back to its start state. Handlers lock the buttons, do their
 * work and reopen them through RestoreButtons. The buttons' enabled state is also the gate for
 * other input: drops ask the Open button, window closing asks the Close button, and Enter in the
 * sort field asks the Sort button.
 */
#include "unit1.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDropEvent>
#include <QIcon>
#include <QMimeData>
#include <QShowEvent>
#include <QUrl>

#include "import.h"

namespace acctsort::app {
namespace {

template <class T>
T* Control(QWidget* form, const char* name) {
  // Only direct children are searched, and the type must match as well as the name, so a control
  // moved into a panel of the form is not found.
  T* control = form->findChild<T*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
  // A mismatch between form and code stops construction here instead of leaving a null pointer for
  // a later handler.
  if (control == nullptr) throw Exception(std::string("The form has no control ") + name);
  return control;
}

}  // namespace

TForm1::TForm1(std::string output_dir, QWidget* parent)
    : QWidget(parent), output_dir_(std::move(output_dir)) {
  LoadFormInto(this, QStringLiteral(":/unit1.ui"));
  // A fixed dialog-style frame without caption-bar buttons.
  setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                 Qt::WindowTitleHint);
  // Fixes the size that the form has just set, so this must come after LoadFormInto.
  setFixedSize(size());
  setWindowIcon(QIcon(QStringLiteral(":/acctsort.png")));
  // The loader takes only the size of a form's root from the stored geometry.
  move(256, 145);
  BindControls();
  ResetWorkingState();
}

TForm1::~TForm1() = default;

void TForm1::BindControls() {
  ButtonMerge = Control<TButton>(this, "ButtonMerge");
  ButtonDown = Control<TButton>(this, "ButtonDown");
  ButtonSort = Control<TButton>(this, "ButtonSort");
  ButtonImp = Control<TButton>(this, "ButtonImp");
  ButtonClearList = Control<TButton>(this, "ButtonClearList");
  ButtonOpen = Control<TButton>(this, "ButtonOpen");
  ButtonClose = Control<TButton>(this, "ButtonClose");
  StringGrid1 = Control<TColorStringGrid>(this, "StringGrid1");
  EditSF = Control<TEdit>(this, "EditSF");
  Label1 = Control<TLabel>(this, "Label1");
  Label2 = Control<TLabel>(this, "Label2");
  LabelName1 = Control<TLabel>(this, "LabelName1");
  LabelAdd3 = Control<TLabel>(this, "LabelAdd3");
  LabelAdd2 = Control<TLabel>(this, "LabelAdd2");
  LabelAdd1 = Control<TLabel>(this, "LabelAdd1");
  LabelTime1 = Control<TLabel>(this, "LabelTime1");
  LabelDate = Control<TLabel>(this, "LabelDate");
  LabelStart = Control<TLabel>(this, "LabelStart");
  LabelDatnam = Control<TLabel>(this, "LabelDatnam");
  LabelStart1 = Control<TLabel>(this, "LabelStart1");
  LabelEnd = Control<TLabel>(this, "LabelEnd");
  LabelEnd1 = Control<TLabel>(this, "LabelEnd1");
  LabelWait = Control<TLabel>(this, "LabelWait");
  LabelFiles = Control<TLabel>(this, "LabelFiles");
  ListBox1 = Control<TListBox>(this, "ListBox1");
  ListBoxFiles = Control<TListBox>(this, "ListBoxFiles");
  OpenDialog1 = Control<TOpenDialog>(this, "OpenDialog1");
  Panel1 = Control<TPanel>(this, "Panel1");
  RB1 = Control<TRadioButton>(this, "RB1");
  RB2 = Control<TRadioButton>(this, "RB2");
  TreeViewFiles = Control<TTreeView>(this, "TreeViewFiles");
  ProgressBar1 = Control<TProgressBar>(this, "ProgressBar1");

  auto bind = [this](TButton* button, void (TForm1::*handler)(TObject*)) {
    // The inner lambda copies the handler pointer, because it runs long after bind and its
    // parameters are gone.
    button->OnClick = [this, handler](TObject* sender) { (this->*handler)(sender); };
  };
  bind(ButtonMerge, &TForm1::ButtonMergeClick);
  bind(ButtonDown, &TForm1::ButtonDownClick);
  bind(ButtonSort, &TForm1::ButtonSortClick);
  bind(ButtonImp, &TForm1::ButtonImpClick);
  bind(ButtonClearList, &TForm1::ButtonClearListClick);
  bind(ButtonOpen, &TForm1::ButtonOpenClick);
  bind(ButtonClose, &TForm1::ButtonCloseClick);
  StringGrid1->OnDrawCell = [this](TObject* sender, int col, int row, const TRect& rect,
                                   TGridDrawState state) {
    StringGrid1DrawCell(sender, col, row, rect, state);
  };
  // Enter reaches the handler without going through the button, so the button's state has to be
  // checked here.
  connect(EditSF, &QLineEdit::returnPressed, this, [this] {
    if (ButtonSort->Enabled()) ButtonSortClick(ButtonSort);
  });
  TreeViewFiles->setAcceptDrops(true);
  // In a Qt item view the drag and drop events arrive at the viewport, not at the view itself, so
  // the filter sits there.
  TreeViewFiles->viewport()->installEventFilter(this);
  TreeViewFiles->OnCustomDrawItem = [this](TObject* sender, TTreeNode* node, TCustomDrawState state,
                                           bool& default_draw) {
    TreeViewFilesCustomDrawItem(sender, node, state, default_draw);
  };
}

// Clearing files also resets filepath1, filenames1 and zustand1, which are views of that list and
// hold no entries of their own.
void TForm1::ResetWorkingState() {
  anzfiles1 = 0;
  spalten1 = 5;
  zeilen1 = 0;
  startposgrid1 = 0;
  files.Clear();
}

// The commands set their labels and buttons again and again (once per file, too); what did
// not change is not painted again.
void TForm1::SetCaption(TLabel* label, const std::string& caption) {
  if (label->Caption() == caption) return;
  label->SetCaption(caption);
  label->Refresh();
}

// The attribute is the opposite of "on", so unequal values mean there is nothing to change:
// switching off a button that is already off compares true with false and returns.
void TForm1::SetEnabled(TButton* button, bool on) {
  // Its own setting, whatever its parent's.
  if (button->testAttribute(Qt::WA_ForceDisabled) != on) return;
  button->SetEnabled(on);
  button->Refresh();
}

void TForm1::SetSortFieldEditable(bool on) {
  if (EditSF->ReadOnly() == !on) return;
  EditSF->SetReadOnly(!on);
  EditSF->Refresh();
}

void TForm1::LockFileAndSortButtons() {
  for (TButton* b : {ButtonClose, ButtonOpen, ButtonClearList, ButtonImp, ButtonSort})
    SetEnabled(b, false);
  SetSortFieldEditable(false);
}

void TForm1::LockCommandButtons() {
  SetEnabled(ButtonMerge, false);
  SetEnabled(ButtonDown, false);
  LockFileAndSortButtons();
}

// The Impl. button follows anzfiles1, so a caller that changes the selection must update the count
// before calling this.
void TForm1::RestoreButtons(bool sort_on, bool download_on) {
  for (TButton* b : {ButtonClose, ButtonOpen, ButtonClearList}) SetEnabled(b, true);
  SetEnabled(ButtonSort, sort_on);
  SetSortFieldEditable(sort_on);
  SetEnabled(ButtonImp, anzfiles1 > 0);
  SetEnabled(ButtonDown, download_on);
}

void TForm1::EmptyGrid() {
  // The rows are taken out before Clear, so that their cells are left for FreeRows to release.
  std::vector<CellRow> rows = StringGrid1->Table().TakeRows();
  StringGrid1->Clear();
  // The window repaints meanwhile but takes no input, so no handler starts inside this one.
  core::FreeRows(std::move(rows),
                 [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
}

namespace {

// Links that are not local files are skipped without a message; null data gives an empty list.
std::vector<std::string> LocalFiles(const QMimeData* data) {
  std::vector<std::string> paths;
  if (data == nullptr) return paths;
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
  return paths;
}

}  // namespace

// A drop is taken while Open could be clicked, when the dialog would offer one of its files.
bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (watched != TreeViewFiles->viewport()) return QWidget::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      // Qt derives the drag enter and drag move events from QDropEvent, so one cast serves both.
      auto* drag = static_cast<QDropEvent*>(event);
      if (ButtonOpen->Enabled() && OffersAny(LocalFiles(drag->mimeData()))) {
        drag->acceptProposedAction();
      } else {
        drag->ignore();
      }
      // Returning true keeps the event from the tree's own drag handling, which could otherwise
      // change the answer given here.
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      const std::vector<std::string> paths = LocalFiles(drop->mimeData());
      // The conditions are tested again because the Open button may have been locked since the
      // last drag move.
      if (!ButtonOpen->Enabled() || !OffersAny(paths)) {
        drop->ignore();
        return true;
      }
      drop->acceptProposedAction();
      ChooseFiles(paths);
      return true;
    }
    default:
      return QWidget::eventFilter(watched, event);
  }
}

void TForm1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Spontaneous show events come from the window system, for example when a minimized window is
  // restored; running FormShow for them would throw away the selected files.
  if (!event->spontaneous()) FormShow(this);
}

// Closed through the window manager (Alt+F4, the taskbar): the same question as the Close
// button. While a command runs, or the question is already open, the window stays.
void TForm1::closeEvent(QCloseEvent* event) {
  // Ending the program closes its windows, while the Close button is still off.
  if (Application()->Terminated()) {
    QWidget::closeEvent(event);
    return;
  }
  if (busy_ || asking_ || !ButtonClose->Enabled()) {
    event->ignore();
    return;
  }
  // The answer comes back through Terminated(): Yes makes the handler call Terminate(), while No
  // leaves the flag false and the close is ignored below.
  ButtonCloseClick(ButtonClose);
  if (!Application()->Terminated()) {
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
}

// No files are selected at this point, so only Close, Open and Clear List are switched on. The
// commands' buttons stay off until later steps enable them.
void TForm1::FormShow(TObject* /*Sender*/) {
  ResetWorkingState();
  ListBox1->Clear();
  EditSF->SetText("1");
  SetSortFieldEditable(false);
  OpenDialog1->SetFilter("*.xls*");
  SetCaption(LabelDate, DateToStr(Date()));
  LabelWait->SetVisible(false);
  for (TLabel* label : {LabelDatnam, LabelStart1, LabelEnd1, LabelAdd2, LabelAdd3})
    SetCaption(label, "_");
  SetCaption(LabelTime1, "");
  for (TButton* b : {ButtonClose, ButtonOpen, ButtonClearList}) SetEnabled(b, true);
  for (TButton* b : {ButtonImp, ButtonSort, ButtonMerge, ButtonDown}) SetEnabled(b, false);
  Application()->SetTitle("Import and Sort of Account Data");
  ListBoxFiles->Clear();
  TreeViewFiles->Items().Clear();
  RB1->SetChecked(true);
  RB2->SetChecked(false);
}

void TForm1::ButtonCloseClick(TObject* /*Sender*/) {
  // Must be read before the loop below switches the button off, since RestoreButtons needs the
  // earlier state after a No.
  const bool sort_was_on = ButtonSort->Enabled();
  ListBox1->Clear();
  for (TButton* b :
       {ButtonClose, ButtonOpen, ButtonClearList, ButtonImp, ButtonSort, ButtonMerge, ButtonDown})
    SetEnabled(b, false);
  SetSortFieldEditable(false);
  SetCaption(LabelTime1, "");
  SetCaption(LabelAdd2, "_");
  SetCaption(LabelAdd3, "_");
  // Lets the locked state be painted before the question opens. The buttons are already off, so a
  // window close handled in here finds ButtonClose disabled and is ignored.
  ProcessMessages();

  // The message box runs its own event loop, in which closeEvent can be called again; the flag
  // makes it refuse instead of opening a second question.
  asking_ = true;
  ProgressBar1->SetVisible(false);
  const TModalResult answer =
      MessageDlg("Question", "Do you wish to Close the Application?", mtConfirmation, mbYesNo, 0);
  asking_ = false;
  if (answer == mrYes) {
    for (TLabel* label : {LabelDatnam, LabelStart1, LabelEnd1}) SetCaption(label, "_");
    Application()->Terminate();
  }

  // After a No, Merge and Download stay off: RestoreButtons does not touch Merge and is given
  // false for Download. Sort returns to the state saved at the top.
  RestoreButtons(sort_was_on, /*download_on=*/false);
}

void TForm1::Tell(const std::string& text) {
  ProgressBar1->SetVisible(false);
  ShowMessage(text);
}

void TForm1::StringGrid1DrawCell(TObject* /*Sender*/, int32_t /*aCol*/, int32_t /*aRow*/,
                                 const TRect& /*aRect*/, TGridDrawState /*aState*/) {
  // The style is read, changed in one field and written back, so the canvas keeps its other text
  // settings.
  TTextStyle style = StringGrid1->Canvas()->TextStyle();
  style.Alignment = taLeftJustify;
  StringGrid1->Canvas()->SetTextStyle(style);
}

}  // namespace acctsort::app
