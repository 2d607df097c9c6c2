// What a clerk may do besides the buttons: Enter in the sort field, files dropped on the tree
// or named on the command line, and the Open dialog that remembers its folder.
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include "window_fixture.h"

namespace acctsort::app::testing {
namespace {

class ConvenienceTest : public WindowTest {
 protected:
  std::string File(const std::string& name, const std::string& text = "K;V\r\nb;2\r\na;1\r\n") {
    WriteFile(in / name, text);
    return in / name;
  }
  // A drag over the tree and, when it was accepted, the drop; whether it was accepted.
  bool Drop(const std::vector<std::string>& paths) {
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const std::string& p : paths) urls << QUrl::fromLocalFile(QString::fromStdString(p));
    data->setUrls(urls);
    QWidget* viewport = form->TreeViewFiles->viewport();
    const QPoint at(20, 20);
    QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    if (enter.isAccepted()) {
      QDropEvent drop(QPointF(at), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(viewport, &drop);
    }
    delete data;
    return enter.isAccepted();
  }

  TempDir in;
};

TEST_F(ConvenienceTest, EnterInTheSortFieldRunsCheckAndSortWhenItIsEnabled) {
  QTest::keyClick(form->EditSF, Qt::Key_Return);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(form->LabelTime1->Caption(), "");

  Open({File("a.csv")});
  form->ButtonImp->click();
  form->EditSF->SetText("9");
  QTest::keyClick(form->EditSF, Qt::Key_Return);
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{"No correct Parameters."});
  form->EditSF->SetText("1");
  QTest::keyClick(form->EditSF, Qt::Key_Enter);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(form->StringGrid1->Cells(1, 5), "a");
  EXPECT_EQ(form->LabelTime1->Caption(), "Sort");
}

TEST_F(ConvenienceTest, DroppedFilesAreTakenAsIfChosenInOpen) {
  const std::string a = File("a.csv"), b = File("B.CSV"), x = File("x.xlsx"), t = File("t.txt");
  form->RB2->click();
  EXPECT_TRUE(Drop({a, t, b, in / "gone.csv"}));
  EXPECT_EQ(TreeTexts(), (std::vector<std::string>{"a.csv", "B.CSV"}));
  EXPECT_EQ(form->filepath1[2], b);
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{
                                "Not taken, not a file of the kind chosen (csv): t.txt, gone.csv"});
  EXPECT_EQ(Buttons(), "1111001 ro");

  // Nothing the dialog would offer: the drop is refused and the selection stays.
  EXPECT_FALSE(Drop({x, t}));
  EXPECT_EQ(TreeTexts(), (std::vector<std::string>{"a.csv", "B.CSV"}));
  form->RB1->click();
  EXPECT_TRUE(Drop({x}));
  EXPECT_EQ(TreeTexts(), std::vector<std::string>{"x.xlsx"});
  EXPECT_TRUE(boxes.empty());
  EXPECT_TRUE(dialogs.empty());
}

TEST_F(ConvenienceTest, FilesOfTheCommandLineAreChosenUnderTheFirstFilesKind) {
  const std::string a = File("a.csv"), b = File("b.csv"), x = File("x.xlsx");
  form->StartWith({a, b});
  EXPECT_TRUE(form->RB2->Checked());
  EXPECT_EQ(TreeTexts(), (std::vector<std::string>{"a.csv", "b.csv"}));

  form->StartWith({x, a});
  EXPECT_TRUE(form->RB1->Checked());
  EXPECT_FALSE(form->RB2->Checked());
  EXPECT_EQ(TreeTexts(), std::vector<std::string>{"x.xlsx"});
  EXPECT_EQ(TakeMessages(),
            std::vector<std::string>{"Not taken, not a file of the kind chosen (xls*): a.csv"});
}

TEST_F(ConvenienceTest, TheOpenDialogStartsInTheFolderLastUsed) {
  OpenCancelled();
  Open({File("a.csv")});
  // The next run of the program.
  form = std::make_unique<TForm1>(out.Str());
  form->show();
  OpenCancelled();
  ASSERT_EQ(dialogs.size(), 3u);
  EXPECT_EQ(dialogs[0].initial_dir, "");
  EXPECT_EQ(dialogs[2].initial_dir, in.Str());
}

}  // namespace
}  // namespace acctsort::app::testing
