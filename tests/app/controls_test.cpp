/*
 * Checks the toolkit's controls, the open dialog's filters and options, and the start options
 * through their public calls. The cases that create widgets use the ControlsTest fixture, because
 * a QApplication has to exist before the first widget. Where a dialog or message box would wait
 * for a user, a handler set beforehand gives the answer, and the previous handler is put back
 * afterwards because it is shared by the whole process. Files go to the temporary folder and are
 * removed again.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <QApplication>
#include <filesystem>
#include <fstream>

#include "controls.h"
#include "download.h"
#include "list_box.h"
#include "open_dialog.h"
#include "start_options.h"
#include "tree_view.h"

namespace acctsort::toolkit {
namespace {

class ControlsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so these must
    // outlast this function.
    static int argc = 1;
    static char name[] = "controls_test";
    static char* argv[] = {name, nullptr};
    // Qt allows one application object per process. It is left undeleted so that later tests still
    // find it.
    if (QApplication::instance() == nullptr) new QApplication(argc, argv);
  }
};

TEST(OpenDialogFilter, BecomesQtNameFilters) {
  struct Case {
    std::string filter;
    std::vector<std::string> expected;
  };
  // Descriptions and patterns alternate between the bars, and a semicolon between patterns becomes
  // a blank. A lone part serves as both description and pattern, and an empty filter gives an
  // empty list.
  const Case cases[] = {
      {"Excel Files|*.xls*", {"Excel Files (*.xls*)"}},
      {"CSV Files|*.csv", {"CSV Files (*.csv)"}},
      {"Sheets|*.xlsx;*.xls|All|*.*", {"Sheets (*.xlsx *.xls)", "All (*.*)"}},
      {"*.xls*", {"*.xls* (*.xls*)"}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(QtNameFilters(c.filter), c.expected) << c.filter;
}

// What a dropped or named file must be to be taken as if the dialog had offered it.
TEST(OpenDialogFilter, OffersExistingFilesOfItsPatterns) {
  // The process id keeps test runs at the same time out of each other's folder.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("acctsort-offers-" + std::to_string(::getpid()));
  // A folder whose name fits *.csv, to show that a fitting name is not enough. The call creates
  // dir itself on the way.
  std::filesystem::create_directories(dir / "sub.csv");
  for (const char* name : {"a.xlsx", "B.XLS", "c.csv", "d.txt"}) std::ofstream(dir / name) << "x";
  struct Case {
    std::string filter, name;
    bool offered;
  };
  // B.XLS fits *.xls*, so letter case does not count. gone.csv is not created above and is refused
  // although its name fits.
  const Case cases[] = {
      {"Excel Files|*.xls*", "a.xlsx", true}, {"Excel Files|*.xls*", "B.XLS", true},
      {"Excel Files|*.xls*", "c.csv", false}, {"CSV Files|*.csv", "c.csv", true},
      {"CSV Files|*.csv", "d.txt", false},    {"CSV Files|*.csv", "sub.csv", false},
      {"CSV Files|*.csv", "gone.csv", false}, {"*.xls*", "a.xlsx", true},
      {"Sheets|*.txt;*.csv", "d.txt", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FilterOffers(c.filter, (dir / c.name).string()), c.offered) << c.filter << c.name;
  std::filesystem::remove_all(dir);
}

TEST(OpenDialogOptions, ParseAndRejectUnknownNames) {
  const TOpenOptions options = StringToOpenOptions("ofNoChangeDir, ofAllowMultiSelect");
  EXPECT_TRUE(options.Contains(ofNoChangeDir));
  EXPECT_TRUE(options.Contains(ofAllowMultiSelect));
  EXPECT_FALSE(options.Contains(ofViewDetail));
  // The names come back in a different order from the one parsed, and without the blank after the
  // comma.
  EXPECT_EQ(OpenOptionsToString(options), "ofAllowMultiSelect,ofNoChangeDir");
  EXPECT_THROW(StringToOpenOptions("ofHideReadOnly"), EConvertError);
  // One unknown name rejects the whole text, although fsBold before it is valid.
  EXPECT_THROW(StringToFontStyles("fsBold,fsHeavy"), EConvertError);
  EXPECT_TRUE(StringToFontStyles("fsBold|fsItalic").Contains(fsItalic));
}

TEST_F(ControlsTest, OpenDialogAsksTheSeamAndKeepsOneFileWithoutMultiSelect) {
  TOpenDialog dialog;
  dialog.SetFilter("CSV Files|*.csv");
  // Captured by reference below, so changing it changes the handler's next answer: first two
  // files, later no value, which stands for Cancel.
  std::optional<std::vector<std::string>> answer = std::vector<std::string>{"/a.csv", "/b.csv"};
  std::string seen_filter;
  const OpenDialogHandler previous = SetOpenDialogHandler([&](const OpenDialogRequest& r) {
    seen_filter = r.filter;
    return answer;
  });
  ASSERT_TRUE(dialog.Execute());
  EXPECT_EQ(seen_filter, "CSV Files|*.csv");
  // Without ofAllowMultiSelect the first of the two answered files is kept and /b.csv is dropped.
  EXPECT_EQ(dialog.Files(), (std::vector<std::string>{"/a.csv"}));
  dialog.SetOptions({ofAllowMultiSelect});
  ASSERT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.Files().size(), 2u);
  answer.reset();
  EXPECT_FALSE(dialog.Execute());
  SetOpenDialogHandler(previous);
}

TEST_F(ControlsTest, ListBoxSavesEveryLineWithCrLf) {
  TListBox box;
  box.Add("a|b|");
  box.Add("");
  box.Add("x");
  EXPECT_EQ(box.Count(), 3);
  const std::string path =
      (std::filesystem::temp_directory_path() / "acctsort_listbox.txt").string();
  box.SaveToFile(path);
  // Binary mode, so that the CR LF pairs are compared as they were written.
  std::ifstream in(path, std::ios::binary);
  // The empty second line is a bare CR LF, and the last line is ended like the others.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "a|b|\r\n\r\nx\r\n");
  std::filesystem::remove(path);
  box.Clear();
  EXPECT_EQ(box.Count(), 0);
  EXPECT_THROW(box.SaveToFile("/nonexistent-dir/x.txt"), Exception);
}

TEST_F(ControlsTest, ListBoxShowsLinesAddedWhileHidden) {
  TListBox box;
  box.hide();
  // The lines are added while the box is hidden; once it is shown, the model must hold them all,
  // with the last at row 999.
  for (int i = 0; i < 1000; ++i) box.Add("line " + std::to_string(i));
  box.show();
  EXPECT_EQ(box.model()->rowCount(), 1000);
  EXPECT_EQ(box.model()->index(999, 0).data().toString().toStdString(), "line 999");
  box.Add("more");
  EXPECT_EQ(box.model()->rowCount(), 1001);
}

TEST_F(ControlsTest, LabelTakesTheSizeOfItsCaption) {
  TLabel label;
  label.SetCaption("_");
  const int narrow = label.width();
  label.SetCaption("Impl./Concatenate");
  EXPECT_GT(label.width(), narrow);
  const int regular = label.width();
  label.SetFontStyle({fsBold});
  EXPECT_GT(label.width(), regular);
  // From here on the width belongs to the caller, so a longer caption must leave it at 5.
  label.SetAutoSize(false);
  label.resize(5, 15);
  label.SetCaption("a much longer caption than before");
  EXPECT_EQ(label.width(), 5);
}

TEST_F(ControlsTest, ButtonShowsAnErrorItsHandlerLetThrough) {
  TButton button;
  // The exception must not leave click(): its text is expected in a message box instead.
  button.OnClick = [](TObject*) { throw Exception("Invalid column number..."); };
  std::vector<std::string> shown;
  const MessageBoxHandler previous = SetMessageBoxHandler([&](const MessageBoxRequest& r) {
    shown.push_back(r.text);
    return mrOK;
  });
  button.click();
  button.SetEnabled(false);
  // A disabled button ignores click(), so the list below holds one message and not two.
  button.click();
  SetMessageBoxHandler(previous);
  EXPECT_EQ(shown, std::vector<std::string>{"Invalid column number..."});
}

TEST_F(ControlsTest, EditKeepsItsMaxLength) {
  TEdit edit;
  edit.SetMaxLength(2);
  edit.SetText("123");
  EXPECT_EQ(edit.Text(), "12");
  edit.SetReadOnly(true);
  EXPECT_TRUE(edit.ReadOnly());
}

TEST_F(ControlsTest, TreeNodesKeepTheirOrder) {
  TTreeView tree;
  TTreeNode* first = tree.Items().Add(nullptr, "one");
  TTreeNode* child = tree.Items().AddChild(first, "one.a");
  tree.Items().Add(nullptr, "two");
  // Add makes a sibling of the given node, so this one goes under "one" after "one.a". Item()
  // counts parents before their children, which puts it at index 2 and moves "two" to 3, although
  // "two" was added earlier.
  tree.Items().Add(child, "one.b");
  ASSERT_EQ(tree.Items().Count(), 4);
  std::vector<std::string> texts;
  for (int i = 0; i < 4; ++i) texts.push_back(tree.Items().Item(i)->Text());
  EXPECT_EQ(texts, (std::vector<std::string>{"one", "one.a", "one.b", "two"}));
  // An index equal to the count gives null instead of an exception.
  EXPECT_EQ(tree.Items().Item(4), nullptr);
  tree.Items().Clear();
  EXPECT_EQ(tree.Items().Count(), 0);
}

TEST(StartOptions, OutputDirFromTheCommandLine) {
  const char* plain[] = {"acctsort"};
  const char* spaced[] = {"acctsort", "--output-dir", "/out/a"};
  const char* joined[] = {"acctsort", "--output-dir=/out/b", "-platform", "offscreen"};
  // The option comes last with no value after it, so the default folder applies.
  const char* dangling[] = {"acctsort", "--output-dir"};
  EXPECT_EQ(app::OutputDirOption(1, plain), core::DefaultOutputDir());
  EXPECT_EQ(app::OutputDirOption(3, spaced), "/out/a");
  EXPECT_EQ(app::OutputDirOption(4, joined), "/out/b");
  EXPECT_EQ(app::OutputDirOption(2, dangling), core::DefaultOutputDir());

  // "/out" is the value of the option before it and must not be taken for a file. Relative names
  // are made absolute against the current folder, and "/in/../c.csv" is shortened to "/c.csv".
  const char* files[] = {"acctsort", "/in/a.csv",       "--output-dir", "/out",
                         "b.xlsx",   "--output-dir=/o", "/in/../c.csv"};
  const std::string here = std::filesystem::current_path().string();
  EXPECT_EQ(app::FilesToChoose(7, files),
            (std::vector<std::string>{"/in/a.csv", here + "/b.xlsx", "/c.csv"}));
  EXPECT_TRUE(app::FilesToChoose(3, spaced).empty());
}

}  // namespace
}  // namespace acctsort::toolkit
