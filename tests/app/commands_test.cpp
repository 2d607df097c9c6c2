/*
 * Drives the window's import, sort, download and merge by clicking their buttons, then checks
 * captions, button states, tree texts, grid cells and written files. Each test writes its input
 * files, passes them to Open and clicks; the messages shown are collected with TakeMessages. What
 * is visible only during a command is recorded by a zero-delay timer, which has to be queued
 * before the click.
 */
#include <QTimer>
#include <QWindow>
#include <filesystem>

#include "platform.h"
#include "tables.h"
#include "window_fixture.h"

namespace acctsort::app::testing {
namespace {

// Adds input files in a temporary folder of their own and a snapshot of the window during a
// command. Inputs stay apart from the output folder, whose files the download and merge tests
// check by name.
class CommandTest : public WindowTest {
 protected:
  // A CSV file: a heading row "<p>h1;<p>h2;..." and `rows` data rows "<p>r<i>c<j>".
  std::string Csv(const std::string& name, int rows, int cols, const std::string& p) {
    // One row and two columns with the prefix "a" give "ah1;ah2" and "ar1c1;ar1c2", each line
    // ended by CR LF, so every cell tells its file, row and column.
    std::string text;
    for (int c = 1; c <= cols; ++c) text += (c > 1 ? ";" : "") + p + "h" + std::to_string(c);
    text += "\r\n";
    for (int r = 1; r <= rows; ++r) {
      for (int c = 1; c <= cols; ++c)
        text += (c > 1 ? ";" : "") + p + "r" + std::to_string(r) + "c" + std::to_string(c);
      text += "\r\n";
    }
    const std::string path = in / name;
    WriteFile(path, text);
    return path;
  }
  std::string CsvText(const std::string& name, const std::string& text) {
    const std::string path = in / name;
    WriteFile(path, text);
    return path;
  }
  // What the window shows at the first message processing of the next command.
  void WatchWhileRunning() {
    // The click runs the whole command before it returns, so the timer can fire in time only if
    // the command processes events itself.
    QTimer::singleShot(0, [this] {
      // The parts come in a fixed order: a text ending in " wait bar" says that the label and the
      // bar are shown and that the grid takes no input.
      while_running = Buttons() + (form->LabelWait->isHidden() ? "" : " wait") +
                      (form->ProgressBar1->isHidden() ? "" : " bar") +
                      (form->StringGrid1->isEnabled() ? " grid-input" : "");
    });
  }
  std::vector<std::string> Column(int col) const {
    return acctsort::testing::ColumnOf(form->StringGrid1->Table(), col);
  }
  std::string Out(const std::string& name) const { return out / name; }

  TempDir in;
  std::string while_running;
};

TEST_F(CommandTest, ImportOfTwoFilesConcatenatesAndShowsTheStates) {
  Open({Csv("a.csv", 9, 3, "a"), Csv("b.csv", 4, 3, "b")});
  WatchWhileRunning();
  form->ButtonImp->click();

  EXPECT_EQ(while_running, "0000000 ro wait bar");
  // F counts the data rows of the last file read, C those of all files: 9 + 4 = 13.
  EXPECT_EQ(form->LabelAdd2->Caption(), "F:4");
  EXPECT_EQ(form->LabelAdd3->Caption(), "C:13");
  EXPECT_EQ(form->LabelTime1->Caption(), "Impl./Concatenate");
  EXPECT_NE(form->LabelStart1->Caption(), "_");
  EXPECT_NE(form->LabelEnd1->Caption(), "_");
  EXPECT_EQ(form->LabelDatnam->Caption(), "_");
  EXPECT_TRUE(form->LabelWait->isHidden());
  EXPECT_TRUE(form->ProgressBar1->isHidden());
  EXPECT_TRUE(form->StringGrid1->isEnabled());
  EXPECT_EQ(Buttons(), "1111110 rw");

  TColorStringGrid* grid = form->StringGrid1;
  // Two rows above the headings' row 2, then 9 rows of the first file, a blank row, 4 rows of the
  // second and two blank rows at the end: 3 + 9 + 1 + 4 + 2 = 19.
  EXPECT_EQ(grid->RowCount(), 19);
  EXPECT_EQ(grid->ColCount(), 4);
  EXPECT_EQ(grid->Matrix().Rows(), 19);
  EXPECT_EQ(grid->Cells(1, 1), "1");
  EXPECT_EQ(grid->Cells(3, 1), "3");
  // Cells takes the column first, then the row.
  EXPECT_EQ(grid->Cells(1, 2), "ah1");
  EXPECT_EQ(grid->Cells(3, 11), "ar9c3");
  EXPECT_EQ(grid->Cells(1, 12), "");
  // Row 12 parts the files. The second file's heading equals the first in shape but is not shown;
  // its data starts at row 13.
  EXPECT_EQ(grid->Cells(1, 13), "br1c1");
  EXPECT_EQ(grid->Cells(1, 16), "br4c1");
  EXPECT_EQ(form->spalten1, 3);
  EXPECT_EQ(form->zeilen1, 13);
  EXPECT_EQ(form->startposgrid1, 13);
  EXPECT_EQ(TreeTexts(), (std::vector<std::string>{"a.csv", "> all data added correctly", "b.csv",
                                                   "> all data added correctly"}));
  EXPECT_TRUE(boxes.empty());

  // Pressed again, it gives the same table.
  form->ButtonImp->click();
  EXPECT_EQ(grid->RowCount(), 19);
  EXPECT_EQ(form->LabelAdd3->Caption(), "C:13");
}

TEST_F(CommandTest, UnreadableSecondFileIsMarkedAndAddsNothing) {
  Open({Csv("a.csv", 3, 3, "a"), in / "missing.csv"});
  form->ButtonImp->click();
  EXPECT_EQ(TreeTexts(), (std::vector<std::string>{"a.csv", "> all data added correctly",
                                                   "missing.csv", "> access error"}));
  // The states are indexed from 1, so the second file's stands at 2.
  EXPECT_EQ(form->zustand1[2], "> access error");
  // Three rows down to the heading, three of data and two blank ones; a file that fails adds not
  // even a parting row.
  EXPECT_EQ(form->StringGrid1->RowCount(), 8);
  // F stays at the last file that could be read.
  EXPECT_EQ(form->LabelAdd2->Caption(), "F:3");
  EXPECT_EQ(form->LabelAdd3->Caption(), "C:3");
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(Buttons(), "1111110 rw");
}

TEST_F(CommandTest, ImportCleansTheCells) {
  Open({CsvText("a.csv", "Name;Note\r\n\"M\xC3\xBCller & S\xC3\xB6hne (GmbH)\";a|b\"c\r\n")});
  form->ButtonImp->click();
  // The ampersand goes but the spaces on both sides of it stay, hence two in a row. The two-byte
  // UTF-8 letters come through whole.
  EXPECT_EQ(form->StringGrid1->Cells(1, 3), "M\xC3\xBCller  S\xC3\xB6hne GmbH");
  EXPECT_EQ(form->StringGrid1->Cells(2, 3), "abc");
}

TEST_F(CommandTest, SortWithAnIncorrectSortFieldChangesNothing) {
  Open({CsvText("a.csv", "K;V\r\nb;2\r\na;1\r\n")});
  form->ButtonImp->click();
  const std::vector<std::string> before = Column(1);
  // The table has two columns: 0 and -1 lie below the range, 3 above it, and the other two are no
  // numbers.
  for (const char* field : {"0", "-1", "", "ab", "3"}) {
    form->EditSF->SetText(field);
    WatchWhileRunning();
    form->ButtonSort->click();
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{"No correct Parameters."}) << field;
    EXPECT_EQ(while_running, "0000000 ro") << field;
    // A refused sort sets the end time but leaves the start at "_", which tells it from one that
    // ran.
    EXPECT_EQ(form->LabelStart1->Caption(), "_") << field;
    EXPECT_NE(form->LabelEnd1->Caption(), "_") << field;
    EXPECT_EQ(form->LabelTime1->Caption(), "Sort");
    EXPECT_EQ(Column(1), before) << field;
    EXPECT_EQ(Buttons(), "1111110 rw") << field;
  }
}

TEST_F(CommandTest, SortZeroFillsAndOrdersTheDataRows) {
  Open({CsvText("a.csv", "Key;Name\r\n10;ten\r\n9;nine\r\n100;hundred\r\n")});
  form->ButtonImp->click();
  // Enabled by hand; the last check still expects the same button states as right after an import.
  form->ButtonMerge->SetEnabled(true);
  // A leading zero is accepted: "01" means column 1.
  form->EditSF->SetText("01");
  form->ButtonSort->click();
  EXPECT_TRUE(TakeMessages().empty());
  // As plain text, 10 and 100 would come before 9. Filled to the longest width they sort as
  // numbers, and the grid keeps the filled texts. The two blank rows at the end sort to the front,
  // so the data starts at row 5.
  EXPECT_EQ(Column(1), (std::vector<std::string>{"", "1", "Key", "", "", "009", "010", "100"}));
  EXPECT_EQ(form->StringGrid1->Cells(2, 5), "nine");
  EXPECT_NE(form->LabelStart1->Caption(), "_");
  EXPECT_EQ(Buttons(), "1111110 rw");
}

// A collator that cannot be opened (a locale name ICU refuses) fails the sort out loud.
TEST_F(CommandTest, AFailedSortSaysSoAndKeepsTheRows) {
  Open({CsvText("a.csv", "Key;Name\r\nb;2\r\na;1\r\n")});
  form->ButtonImp->click();
  // Copied into a string before the change, since the pointer from getenv may not outlast it.
  const std::string saved = std::getenv("LC_ALL") ? std::getenv("LC_ALL") : "";
  platform::SetEnvironment("LC_ALL", std::string(300, 'x').c_str());
  form->ButtonSort->click();
  // Put back before the checks, so that nothing after the click sees the bad name.
  platform::SetEnvironment("LC_ALL", saved.c_str());
  EXPECT_EQ(TakeMessages(),
            std::vector<std::string>{
                "The table could not be sorted: collation: U_ILLEGAL_ARGUMENT_ERROR"});
  // The blank rows are still at the end; a sort that went through would have brought them to the
  // front.
  EXPECT_EQ(Column(1), (std::vector<std::string>{"", "1", "Key", "b", "a", "", ""}));
  EXPECT_EQ(Buttons(), "1111110 rw");
}

// Notes and reasons stand as the hint of the file's state in the tree.
TEST_F(CommandTest, TheTreeHintsWhatWasLeftOutAndWhy) {
  std::string wide;
  // Two columns more than the 50 that are kept, so the hint names 51 and 52.
  for (int c = 1; c <= 52; ++c) wide += (c > 1 ? ";" : "") + std::string("h");
  Open({CsvText("w.csv", wide + "\r\n"), CsvText("b.csv", "other\r\nx\r\n"), in / "missing.csv"});
  form->ButtonImp->click();
  TTreeNodes& items = form->TreeViewFiles->Items();
  // Names and states alternate, two items a file. The assertion stops the test before an item that
  // does not exist is read.
  ASSERT_EQ(items.Count(), 6);
  EXPECT_EQ(items.Item(1)->Text(), "> all data added correctly");
  EXPECT_EQ(items.Item(1)->Hint(), "columns 51\u201352 left out");
  EXPECT_EQ(items.Item(3)->Hint(), "heading differs from the first file's");
  EXPECT_EQ(items.Item(5)->Text(), "> access error");
  EXPECT_NE(items.Item(5)->Hint(), "");
  EXPECT_EQ(items.Item(0)->Hint(), "");
}

TEST_F(CommandTest, DownloadWritesTheNextFreeList) {
  Open({CsvText("a.csv", "K;V\r\nx y;1\r\n")});
  form->ButtonImp->click();
  // With the first name taken, the download has to move on to list2.csv and leave this file as it
  // is.
  WriteFile(Out("list1.csv"), "taken");
  WatchWhileRunning();
  form->ButtonDown->click();
  EXPECT_EQ(while_running, "0000000 ro bar");
  EXPECT_EQ(TakeMessages(),
            std::vector<std::string>{"Data successfully transfered to " + Out("list2.csv") + "."});
  // The whole grid is written, number row and blank rows included. Each line starts with ";"
  // because the grid's first column is empty, and a text with a space is quoted.
  EXPECT_EQ(ReadFile(Out("list2.csv")), ";;\r\n;1;2\r\n;K;V\r\n;\"x y\";1\r\n;;\r\n;;\r\n");
  EXPECT_EQ(ReadFile(Out("list1.csv")), "taken");
  EXPECT_EQ(form->LabelTime1->Caption(), "");
  EXPECT_EQ(Buttons(), "1111110 rw");
}

TEST_F(CommandTest, DownloadWithoutTheFolderTransfersNothing) {
  // A new window replaces the fixture's, with an output folder that does not exist; the download
  // must not create it.
  form = std::make_unique<TForm1>(Out("missing"));
  form->show();
  Open({CsvText("a.csv", "K\r\n1\r\n")});
  form->ButtonImp->click();
  form->ButtonDown->click();
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{"No Data transfered."});
  EXPECT_FALSE(std::filesystem::exists(Out("missing")));
  EXPECT_EQ(Buttons(), "1111110 rw");
}

TEST_F(CommandTest, MergeWithOneFileIsRefused) {
  Open({Csv("a.csv", 2, 2, "a")});
  form->ButtonMerge->click();
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{"Merging with one file is not possible."});
  EXPECT_FALSE(std::filesystem::exists(Out("mergefile.txt")));
  EXPECT_EQ(TreeTexts(), std::vector<std::string>{"a.csv"});
  EXPECT_EQ(form->LabelTime1->Caption(), "");
  EXPECT_EQ(Buttons(), "1111000 ro");
}

TEST_F(CommandTest, MergeOfTwoFilesWritesEveryRow) {
  // The unreadable file stands in the middle, to show that the merge goes on to the files after
  // it.
  Open({CsvText("a.csv", "A;B\r\na;b\r\n"), in / "gone.csv", CsvText("c.csv", "x;;z\r\n")});
  WatchWhileRunning();
  form->ButtonMerge->click();
  EXPECT_EQ(while_running, "0000000 ro wait bar");
  EXPECT_EQ(TakeMessages(),
            std::vector<std::string>{"Merging was successful in " + Out("mergefile.txt") + "."});
  // A "|" follows every cell, the last one too, and an empty cell keeps its place. First lines are
  // written like other rows, and rows may differ in length.
  EXPECT_EQ(ReadFile(Out("mergefile.txt")), "A|B|\r\na|b|\r\nx||z|\r\n");
  EXPECT_EQ(TreeTexts(),
            (std::vector<std::string>{"a.csv", "> all data added correctly", "gone.csv",
                                      "> access error", "c.csv", "> all data added correctly"}));
  EXPECT_EQ(form->LabelTime1->Caption(), "Merge");
  EXPECT_EQ(form->LabelDatnam->Caption(), "_");
  EXPECT_TRUE(form->LabelWait->isHidden());
  EXPECT_EQ(Buttons(), "1111000 ro");
}

// No message waits for OK over the progress bar, and no bar stays once the work is done.
TEST_F(CommandTest, TheProgressBarGoesBeforeEveryMessage) {
  Open({Csv("a.csv", 2, 2, "a"), Csv("b.csv", 2, 2, "b")});
  form->ButtonImp->click();
  // The table has two columns, so the sort is refused; with the download and the merge that makes
  // three messages.
  form->EditSF->SetText("9");
  form->ButtonSort->click();
  form->ButtonDown->click();
  form->ButtonMerge->SetEnabled(true);
  form->ButtonMerge->click();
  EXPECT_EQ(TakeMessages().size(), 3u);
  EXPECT_EQ(boxes_over_the_bar, 0);
  EXPECT_TRUE(form->ProgressBar1->isHidden());
}

// While a command runs, a close through the window manager is refused without a question.
TEST_F(CommandTest, ClosingWaitsWhileACommandRuns) {
  Open({Csv("a.csv", 2, 2, "a")});
  // Stays empty if the timer never fires, so the comparison with false also proves that the close
  // was tried during the import.
  std::optional<bool> closed;
  QTimer::singleShot(0, [&] { closed = form->windowHandle()->close(); });
  form->ButtonImp->click();
  EXPECT_EQ(closed, false);
  EXPECT_TRUE(boxes.empty());
  EXPECT_TRUE(form->isVisible());
}

TEST_F(CommandTest, MergeAfterImportLeavesTheGridAndTheSortState) {
  Open({Csv("a.csv", 2, 2, "a"), Csv("b.csv", 2, 2, "b")});
  form->ButtonImp->click();
  const std::vector<std::string> before = Column(1);
  form->ButtonMerge->SetEnabled(true);
  form->ButtonMerge->click();
  EXPECT_EQ(TakeMessages().size(), 1u);
  EXPECT_EQ(Column(1), before);
  // One button fewer is enabled than the "1111110" after an import alone.
  EXPECT_EQ(Buttons(), "1111100 rw");
}

}  // namespace
}  // namespace acctsort::app::testing
