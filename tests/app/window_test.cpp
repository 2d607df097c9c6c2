/*
 * Drives the whole main window through its buttons, fields and event handlers, and checks the
 * outcome in its public state, in the controls and in pixels of the painted image. The fixture
 * makes a new form for each test and answers the dialogs, so a test first sets the answers, then
 * clicks, then reads what changed. The application object is shared by all tests of the process,
 * which is why the test that terminates it stands last. The suite names are aliases of one fixture
 * class and merely group the tests.
 */
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QWindow>

#include "window_fixture.h"

namespace acctsort::app::testing {
namespace {

using StartTest = WindowTest;

TEST_F(StartTest, ShowsTheResetWindow) {
  EXPECT_EQ(form->windowTitle().toStdString(), "EXCEL: Import and Sort of Account Data");
  EXPECT_EQ(form->size(), QSize(1287, 663));
  EXPECT_EQ(form->pos(), QPoint(256, 145));
  EXPECT_FALSE(form->windowIcon().isNull());
  // Equal minimum and maximum sizes mean that the user cannot resize the window.
  EXPECT_EQ(form->minimumSize(), form->maximumSize());
  EXPECT_FALSE(form->windowFlags().testFlag(Qt::WindowCloseButtonHint));
  EXPECT_FALSE(form->windowFlags().testFlag(Qt::WindowMinMaxButtonsHint));
  EXPECT_EQ(Application()->Title(), "Import and Sort of Account Data");

  const std::pair<TButton*, const char*> captions[] = {
      {form->ButtonMerge, "Merge"},          {form->ButtonDown, "Download"},
      {form->ButtonSort, "Check and Sort"},  {form->ButtonImp, "Impl./Concatenate"},
      {form->ButtonClearList, "Clear List"}, {form->ButtonOpen, "Open"},
      {form->ButtonClose, "Close"}};
  for (const auto& [button, caption] : captions) EXPECT_EQ(button->Caption(), caption);
  EXPECT_EQ(form->Label1->Caption(), "SortField:");
  EXPECT_EQ(form->LabelWait->Caption(), "PLEASE WAIT...");
  EXPECT_EQ(form->RB1->Caption(), "xls*");
  EXPECT_EQ(form->RB2->Caption(), "csv");

  // Close, Open and Clear List are on, the four working buttons are off, and the sort field is
  // read-only.
  EXPECT_EQ(Buttons(), "1110000 ro");
  EXPECT_EQ(form->EditSF->Text(), "1");
  EXPECT_EQ(form->EditSF->MaxLength(), 2);
  for (TLabel* label :
       {form->LabelDatnam, form->LabelStart1, form->LabelEnd1, form->LabelAdd2, form->LabelAdd3})
    EXPECT_EQ(label->Caption(), "_") << label->objectName().toStdString();
  EXPECT_EQ(form->LabelTime1->Caption(), "");
  EXPECT_EQ(form->LabelDate->Caption(), DateToStr(Date()));
  EXPECT_TRUE(form->LabelWait->isHidden());
  EXPECT_TRUE(form->ListBox1->isHidden());
  EXPECT_TRUE(form->ListBoxFiles->isHidden());
  EXPECT_TRUE(form->ProgressBar1->isHidden());
  EXPECT_EQ(form->TreeViewFiles->Items().Count(), 0);
  EXPECT_TRUE(form->RB1->Checked());
  EXPECT_FALSE(form->RB2->Checked());

  EXPECT_EQ(form->anzfiles1, 0);
  EXPECT_EQ(form->spalten1, 5);
  EXPECT_EQ(form->zeilen1, 0);
  EXPECT_EQ(form->startposgrid1, 0);
  // The arrays are indexed from 1 to 10000. The state texts start out as the success message and
  // the paths start out empty; an index just outside the range throws.
  EXPECT_EQ(form->zustand1[10000], "> all data added correctly");
  EXPECT_EQ(form->filepath1[10000], "");
  EXPECT_THROW(form->filepath1[0], std::out_of_range);
  EXPECT_THROW(form->filepath1[10001], std::out_of_range);
}

// The tab order of the form, as far as the controls take the focus.
TEST_F(StartTest, TabOrderFollowsTheForm) {
  std::vector<std::string> chain;
  QWidget* w = form->ButtonClose;
  // Qt's focus chain is a ring that also holds widgets which take no focus. The walk ends on
  // coming back to ButtonClose, and the limit of 64 stops it if that does not happen.
  do {
    chain.push_back(w->objectName().toStdString());
    w = w->nextInFocusChain();
  } while (w != form->ButtonClose && chain.size() < 64);
  auto at = [&](const char* name) {
    return std::find(chain.begin(), chain.end(), name) - chain.begin();
  };
  const char* order[] = {"ButtonClose",     "RB1",        "RB2",         "ButtonOpen",
                         "ButtonClearList", "ButtonImp",  "ButtonMerge", "StringGrid1",
                         "EditSF",          "ButtonSort", "ButtonDown"};
  // Neighbours in the list are compared by position, so other widgets may stand between them in
  // the chain.
  for (size_t i = 1; i < std::size(order); ++i)
    EXPECT_LT(at(order[i - 1]), at(order[i])) << order[i - 1] << " before " << order[i];
}

TEST_F(StartTest, NoCaptionIsCutAndNoControlsOverlap) {
  for (TLabel* label : form->findChildren<TLabel*>()) {
    EXPECT_GE(label->width(), label->sizeHint().width()) << label->objectName().toStdString();
    EXPECT_LE(label->geometry().right(), form->width()) << label->objectName().toStdString();
  }
  for (TRadioButton* radio : form->findChildren<TRadioButton*>())
    EXPECT_GE(radio->width(), radio->sizeHint().width()) << radio->objectName().toStdString();
  for (TButton* button : form->findChildren<TButton*>()) {
    // The text is measured directly, because a button's size hint includes the style's padding.
    // Four spare pixels are required in all.
    const int text = button->fontMetrics().horizontalAdvance(button->text());
    EXPECT_LE(text + 4, button->width()) << button->objectName().toStdString();
  }
  // Both are hidden at the start. They are shown here so that the overlap check covers them too.
  form->LabelWait->SetVisible(true);
  form->ProgressBar1->SetVisible(true);
  std::vector<QWidget*> shown;
  for (QWidget* w : form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    // Direct children are compared with each other; controls inside a container are not, and
    // Panel1 itself is left out.
    if (!w->isHidden() && w != form->Panel1) shown.push_back(w);
  }
  for (size_t i = 0; i < shown.size(); ++i) {
    for (size_t j = i + 1; j < shown.size(); ++j) {
      // The form stacks Start: and its time 12 pixels apart; their text does not meet.
      const QRect common = shown[i]->geometry().intersected(shown[j]->geometry());
      // An overlap may be as wide as it likes but at most 3 pixels high. Labels 15 pixels high and
      // set 12 apart, for example, share 15 - 12 = 3 rows.
      EXPECT_TRUE(common.isEmpty() || common.height() <= 3)
          << shown[i]->objectName().toStdString() << " and "
          << shown[j]->objectName().toStdString();
    }
  }
}

TEST_F(StartTest, EmptyGridIsStripedByRowParity) {
  TColorStringGrid* grid = form->StringGrid1;
  const QImage image = grid->viewport()->grab().toImage();
  for (int row = 0; row < 5; ++row) {
    // Column 3 is away from the current cell, which has the selection colour.
    const TRect r = grid->CellRect(3, row);
    // The middle of the cell, well away from the grid lines.
    const QColor seen = image.pixelColor((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    // Rows 0, 2 and 4 are green, rows 1 and 3 white.
    const TColor expected = row % 2 == 0 ? clMoneyGreen : clWhite;
    EXPECT_EQ(FromQColor(seen), expected) << "row " << row;
  }
}

using OpenTest = WindowTest;

TEST_F(OpenTest, ThreeFilesFillTheArraysAndTheTree) {
  const std::string long_name = "quarterly_accounts_branch_offices_2024.xlsx";
  // The files need not exist: the handler returns these paths and Open takes them over.
  Open({"/data/in/a.xlsx", "/data/in/b.xls", "/data/in/" + long_name});

  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].filter, "Excel Files|*.xls*");
  EXPECT_TRUE(dialogs[0].options.Contains(ofAllowMultiSelect));
  EXPECT_TRUE(dialogs[0].options.Contains(ofNoChangeDir));

  EXPECT_EQ(form->anzfiles1, 3);
  EXPECT_EQ(form->filepath1[1], "/data/in/a.xlsx");
  EXPECT_EQ(form->filepath1[3], "/data/in/" + long_name);
  EXPECT_EQ(form->filenames1[2], "b.xls");
  EXPECT_EQ(form->filenames1[3], long_name);
  // The entry after the last file stays empty.
  EXPECT_EQ(form->filepath1[4], "");
  EXPECT_EQ(TreeTexts(), (std::vector<std::string>{"a.xlsx", "b.xls", long_name}));
  ASSERT_EQ(form->ListBoxFiles->Count(), 3);
  // The list box counts from 0 and the arrays from 1, so Strings(2) belongs to filepath1[3].
  EXPECT_EQ(form->ListBoxFiles->Strings(0), "...a.xlsx");
  // The entry is the last 30 characters of "..." plus the name. The name has 43 characters, so 46
  // in all, and the cut starts at 43 + 3 - 30 = 16. The dots are lost with the front part, leaving
  // "ounts_branch_offices_2024.xlsx".
  EXPECT_EQ(form->ListBoxFiles->Strings(2), ("..." + long_name).substr(long_name.size() + 3 - 30));
  EXPECT_EQ(form->ListBoxFiles->Strings(2).size(), 30u);
  // A selection turns on Impl./Concatenate and Merge; sorting and download stay off.
  EXPECT_EQ(Buttons(), "1111001 ro");
  EXPECT_TRUE(boxes.empty());
}

TEST_F(OpenTest, NamesAfterBackslashOrDriveColon) {
  // The name starts after the last separator, and a backslash or a drive colon counts as one
  // although Linux treats both as ordinary characters.
  Open({"c:\\temp\\in1.xlsx", "d:in2.xlsx"});
  EXPECT_EQ(form->filenames1[1], "in1.xlsx");
  EXPECT_EQ(form->filenames1[2], "in2.xlsx");
}

TEST_F(OpenTest, CsvOptionOffersOnlyCsvFiles) {
  form->RB2->SetChecked(true);
  EXPECT_FALSE(form->RB1->Checked());
  Open({"/x/a.csv"});
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].filter, "CSV Files|*.csv");
}

TEST_F(OpenTest, CancelAfterASelectionLeavesTheClearedWindow) {
  Open({"/x/a.xlsx", "/x/b.xlsx"});
  // A mark in the grid, to show that Open clears the contents even when the dialog is then
  // cancelled.
  form->StringGrid1->SetCells(2, 2, "left over");
  OpenCancelled();
  EXPECT_EQ(form->anzfiles1, 0);
  EXPECT_EQ(form->filepath1[1], "");
  EXPECT_EQ(form->TreeViewFiles->Items().Count(), 0);
  EXPECT_EQ(form->ListBoxFiles->Count(), 0);
  EXPECT_EQ(form->StringGrid1->ColCount(), 5);
  EXPECT_EQ(form->StringGrid1->RowCount(), 5);
  EXPECT_EQ(form->StringGrid1->Cells(2, 2), "");
  // The matrix behind the grid has to shrink or grow with it, so its size is checked separately.
  EXPECT_EQ(form->StringGrid1->Matrix().Rows(), 5);
  EXPECT_EQ(form->StringGrid1->Matrix().Cols(), 5);
  EXPECT_EQ(Buttons(), "1110000 ro");
  EXPECT_EQ(form->EditSF->Text(), "1");
}

TEST_F(OpenTest, KeepsTheFirstTenThousandFilesAndSaysSo) {
  std::vector<std::string> files;
  // Two more than the arrays hold: f10000 is the last one kept, f10001 and f10002 are left out,
  // and one message names the limit.
  for (int i = 1; i <= 10002; ++i) files.push_back("/x/f" + std::to_string(i) + ".csv");
  Open(files);
  EXPECT_EQ(form->anzfiles1, 10000);
  EXPECT_EQ(form->filepath1[10000], "/x/f10000.csv");
  EXPECT_EQ(form->TreeViewFiles->Items().Count(), 10000);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find("10000"), std::string::npos);
}

TEST_F(OpenTest, ClearListResetsStateButNotTheFileButtons) {
  Open({"/x/a.xlsx"});
  form->EditSF->SetText("3");
  // Set by hand, so that the check below proves the state text is reset to its initial value.
  form->zustand1[1] = "> access error";
  form->ButtonClearList->click();
  EXPECT_EQ(form->anzfiles1, 0);
  EXPECT_EQ(form->zustand1[1], "> all data added correctly");
  EXPECT_EQ(form->EditSF->Text(), "1");
  EXPECT_EQ(Buttons(), "1110000 ro");
}

using TreeTest = WindowTest;

// Pixels of the node's text rectangle in each colour family.
struct Ink {
  // The limits in InkOf exclude each other, so a pixel adds to one count at most.
  int red = 0, green = 0, black = 0;
};
// Blended pixels at the edges of letters may fit no family and are then not counted. A pixel of
// (0, 128, 0) counts as green, one of (0, 0, 0) as black. The right side is limited to the image
// because a text rectangle can reach beyond the visible part of the tree.
Ink InkOf(const QImage& image, const TRect& r) {
  Ink ink;
  for (int y = r.Top; y <= r.Bottom; ++y) {
    for (int x = r.Left; x <= r.Right && x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.red() > 180 && c.green() < 90 && c.blue() < 90) ++ink.red;
      if (c.green() > 90 && c.red() < 70 && c.blue() < 70) ++ink.green;
      if (c.red() < 70 && c.green() < 70 && c.blue() < 70) ++ink.black;
    }
  }
  return ink;
}

TEST_F(TreeTest, NamesWithStatesAreDrawnInTheirColours) {
  Open({"/x/first.csv", "/x/second.csv"});
  form->zustand1[2] = "> access error";
  form->TreeViewNamesWithStates();
  // Each name is followed by its state, so file i is at node 2 * i - 2 and its state at 2 * i - 1.
  // The error set for file 2 is therefore node 3.
  ASSERT_EQ(TreeTexts(), (std::vector<std::string>{"first.csv", "> all data added correctly",
                                                   "second.csv", "> access error"}));
  TTreeView* tree = form->TreeViewFiles;
  // Selects a file name, to show below that the selection changes the background while the text
  // stays black.
  tree->SetSelected(tree->Items().Item(2));
  const QImage image = tree->viewport()->grab().toImage();

  const Ink name = InkOf(image, tree->Items().Item(0)->DisplayRect(true));
  const Ink ok = InkOf(image, tree->Items().Item(1)->DisplayRect(true));
  const Ink selected_name = InkOf(image, tree->Items().Item(2)->DisplayRect(true));
  const Ink error = InkOf(image, tree->Items().Item(3)->DisplayRect(true));
  EXPECT_GT(name.black, 0);
  EXPECT_EQ(name.green + name.red, 0);
  EXPECT_GT(ok.green, 0);
  EXPECT_EQ(ok.red, 0);
  EXPECT_GT(error.red, 0);
  EXPECT_EQ(error.green, 0);
  EXPECT_GT(selected_name.black, 0);

  // Bold state texts are wider than the rectangle of the regular font and still not cut.
  const TRect ok_text = tree->Items().Item(1)->DisplayRect(true);
  // Stays -1 if no green pixel is found. The search runs on to the edge of the image, since the
  // bold text is expected to pass the right side of its rectangle.
  int rightmost = -1;
  for (int y = ok_text.Top; y <= ok_text.Bottom; ++y) {
    for (int x = ok_text.Left; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.green() > 90 && c.red() < 70 && c.blue() < 70) rightmost = std::max(rightmost, x);
    }
  }
  EXPECT_GT(rightmost, ok_text.Right);

  // The background across the whole row.
  auto right_end = [&](int node) {
    // With false the rectangle covers the whole row instead of the text. Two pixels in from its
    // right end there is background and no text.
    const TRect row = tree->Items().Item(node)->DisplayRect(false);
    return FromQColor(image.pixelColor(row.Right - 2, (row.Top + row.Bottom) / 2));
  };
  // The constants are converted to QColor and back so that they have the same form as a colour
  // read from the image.
  EXPECT_EQ(right_end(2), FromQColor(ToQColor(clGradientActiveCaption)));
  EXPECT_EQ(right_end(1), FromQColor(ToQColor(clWindow)));
}

TEST_F(TreeTest, StateTextsAreBoldFileNamesRegular) {
  Open({"/x/a.csv"});
  form->zustand1[1] = "> access error";
  form->TreeViewNamesWithStates();
  struct Case {
    int node;
    TColor color;
    bool bold;
  };
  // Nodes 0 and 1 are the file name and its error. This adds a success text as node 2, so one tree
  // covers all three cases.
  form->TreeViewFiles->Items().Add(nullptr, "> all data added correctly");
  for (const Case c : {Case{0, clBlack, false}, Case{1, clRed, true}, Case{2, clGreen, true}}) {
    // Starts as true, so that the check proves the handler switched the default drawing off.
    bool default_draw = true;
    // Called directly instead of through painting, so the font it chose can still be read from the
    // canvas afterwards.
    form->TreeViewFilesCustomDrawItem(form->TreeViewFiles,
                                      form->TreeViewFiles->Items().Item(c.node), {}, default_draw);
    EXPECT_FALSE(default_draw);
    const TFont& font = form->TreeViewFiles->Canvas()->Font();
    EXPECT_EQ(font.Color(), c.color) << "node " << c.node;
    EXPECT_EQ(font.Style().Contains(fsBold), c.bold) << "node " << c.node;
  }
}

// A node's hint shows when the pointer rests on it, although the tree's ToolTips is off.
TEST_F(TreeTest, TheHintShowsOnHover) {
  ASSERT_FALSE(form->TreeViewFiles->ToolTips());
  Open({"/x/a.csv"});
  // The details of file 1 become the hint of its state line, node 1, and not of its name.
  form->files[1].details = "columns 51\u201360 left out";
  form->TreeViewNamesWithStates();
  QWidget* viewport = form->TreeViewFiles->viewport();
  auto middle = [&](int node) {
    const TRect r = form->TreeViewFiles->Items().Item(node)->DisplayRect(true);
    // Four pixels inside the left edge of the text, so the pointer is on the text however short it
    // is.
    return QPoint(r.Left + 4, (r.Top + r.Bottom) / 2);
  };
  QTest::mouseMove(viewport, middle(1));
  // Qt shows the tip after a delay, so the event loop has to run until it appears.
  EXPECT_TRUE(WaitFor([] { return QToolTip::isVisible(); }));
  EXPECT_EQ(QToolTip::text().toStdString(), "columns 51\u201360 left out");
  // The file's name has no hint: the tip goes.
  QTest::mouseMove(viewport, middle(0));
  EXPECT_TRUE(WaitFor([] { return !QToolTip::isVisible(); }));
}

using CloseTest = WindowTest;

TEST_F(CloseTest, AnsweredNoKeepsTheStateAndLocksMergeAndDownload) {
  Open({"/x/a.xlsx", "/x/b.xlsx"});
  form->StringGrid1->SetCells(1, 1, "kept");
  // Open leaves Sort and Download off and the field read-only. Switching them on by hand makes
  // everything available before the question.
  form->ButtonDown->SetEnabled(true);
  form->ButtonSort->SetEnabled(true);
  form->EditSF->SetReadOnly(false);
  answers = {mrNo};
  form->ButtonClose->click();

  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Question");
  EXPECT_EQ(boxes[0].text, "Do you wish to Close the Application?");
  EXPECT_EQ(boxes[0].kind, mtConfirmation);
  EXPECT_EQ(boxes[0].buttons, mbYesNo);
  EXPECT_FALSE(Application()->Terminated());
  EXPECT_EQ(form->anzfiles1, 2);
  EXPECT_EQ(form->filepath1[2], "/x/b.xlsx");
  EXPECT_EQ(form->StringGrid1->Cells(1, 1), "kept");
  EXPECT_EQ(TreeTexts().size(), 2u);
  // Before the question this was "1111111 rw". After No, Download and Merge are off, while Sort
  // and the editable field come back as they were.
  EXPECT_EQ(Buttons(), "1111100 rw");
}

TEST_F(CloseTest, QuestionLocksEveryButtonWhileOpen) {
  Open({"/x/a.xlsx"});
  std::string while_open;
  // Replaces the fixture's handler for this test. It runs while the question is open, which is the
  // one moment at which the lock can be seen.
  SetMessageBoxHandler([&](const MessageBoxRequest&) {
    while_open = Buttons();
    return mrNo;
  });
  form->ButtonClose->click();
  EXPECT_EQ(while_open, "0000000 ro");
  // Merge was on after Open and is not switched on again after No.
  EXPECT_EQ(Buttons(), "1111000 ro");
}

// Alt+F4 or the taskbar: the window manager asks the window to close.
TEST_F(CloseTest, ClosingThroughTheWindowManagerAsksTheQuestion) {
  Open({"/x/a.xlsx"});
  answers = {mrNo};
  // Closing the native window sends the form a close event, as a window manager would. The result
  // is false because the form refused it.
  EXPECT_FALSE(form->windowHandle()->close());
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{"Do you wish to Close the Application?"});
  EXPECT_TRUE(form->isVisible());
  EXPECT_FALSE(Application()->Terminated());
  EXPECT_EQ(Buttons(), "1111000 ro");
}

// In the running program: ending it closes the window while the Close button is still off.
TEST_F(CloseTest, AnsweredYesEndsTheEventLoop) {
  answers = {mrYes};
  // Waits for the event loop to start, so that the click happens inside Run.
  QTimer::singleShot(0, form.get(), [this] { form->ButtonClose->click(); });
  // If the loop fails to end, this stops it with code 1, so the test fails instead of hanging.
  QTimer::singleShot(5000, [] { QCoreApplication::exit(1); });  // the loop went on
  EXPECT_EQ(Application()->Run(), 0);
  EXPECT_FALSE(form->isVisible());
}

// Last: the application stays terminated for the rest of this process.
TEST_F(CloseTest, AnsweredYesEndsTheApplication) {
  answers = {mrYes};
  // With Yes the close event is accepted, so close() returns true. Tests that expect Terminated()
  // to be false have to run before this one.
  EXPECT_TRUE(form->windowHandle()->close());
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{"Do you wish to Close the Application?"});
  EXPECT_TRUE(Application()->Terminated());
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(form->LabelStart1->Caption(), "_");
}

}  // namespace
}  // namespace acctsort::app::testing
