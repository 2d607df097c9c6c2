/*
 * Checks the registry that creates widgets from class names and the loader that builds a window
 * from a .ui file with it. Tests register the classes a form needs before they load it, since the
 * loader refuses names it does not know. One test loads a stored form into an existing host and
 * compares the result property by property; another writes small broken forms to a temporary file
 * and compares the error texts. TOrderProbe records its setter calls, which makes the order of
 * loading visible.
 */
#include <gtest/gtest.h>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWidget>

#include "toolkit.h"

namespace acctsort::toolkit {

// Logs the order in which the loader sets its properties.
class TOrderProbe : public QWidget {
  Q_OBJECT
  Q_PROPERTY(int First READ First WRITE SetFirst)
  Q_PROPERTY(int Second READ Second WRITE SetSecond)

 public:
  explicit TOrderProbe(QWidget* parent) : QWidget(parent) {}
  // The getters return a constant because only the setter calls matter here.
  int First() const { return 0; }
  void SetFirst(int v) { log += "First=" + std::to_string(v) + ";"; }
  int Second() const { return 0; }
  void SetSecond(int v) { log += "Second=" + std::to_string(v) + ";"; }
  // One entry for each setter call, such as "Second=2;First=1;", so both the order and repeated
  // calls can be read from it.
  std::string log;
};

namespace {

// The macro must expand to a string literal, as it is joined with the rest of the path at compile
// time.
const QString kForm = QStringLiteral(ACCTSORT_TEST_DATA "/forms/toolkit_probe.ui");

TEST(ClassRegistryTest, RegistersByNameInOrder) {
  RegisterClasses({ClassEntry<TOrderProbe>("TOrderProbe"), ClassEntry<TStringGrid>("TStringGrid")});
  EXPECT_TRUE(IsClassRegistered("TStringGrid"));
  EXPECT_FALSE(IsClassRegistered("TClipboardGrid"));
  const auto names = RegisteredClassNames();
  const auto probe = std::find(names.begin(), names.end(), "TOrderProbe");
  const auto grid = std::find(names.begin(), names.end(), "TStringGrid");
  ASSERT_NE(grid, names.end());
  // This also proves that the probe was found: a missing one would be names.end(), which is not
  // less than grid.
  EXPECT_LT(probe, grid);
  QWidget parent;
  EXPECT_NE(qobject_cast<TStringGrid*>(CreateRegisteredClass("TStringGrid", &parent)), nullptr);
  // An unknown name gives null here, while the loader turns the same case into an Exception.
  EXPECT_EQ(CreateRegisteredClass("TNoSuchGrid", &parent), nullptr);
}

TEST(FormLoaderTest, LoadsIntoTheHostWithRegisteredClassesAndStoredOrder) {
  RegisterClasses({ClassEntry<TOrderProbe>("TOrderProbe"), ClassEntry<TStringGrid>("TStringGrid")});
  QWidget host;
  // A position set beforehand, so that a loader applying the form's own position would be noticed.
  host.move(30, 40);
  LoadFormInto(&host, kForm);
  EXPECT_EQ(host.pos(), QPoint(30, 40));  // the form gives the size only
  EXPECT_EQ(host.windowTitle(), "Probe window");
  EXPECT_EQ(host.objectName(), "ProbeForm");
  EXPECT_EQ(host.size(), QSize(400, 300));

  auto* probe = host.findChild<TOrderProbe*>("Probe1");
  ASSERT_NE(probe, nullptr);
  // Second is set twice and comes first, though First is declared first: the loader neither sorts
  // the properties, nor follows the declaration, nor merges repeated ones.
  EXPECT_EQ(probe->log, "Second=2;First=1;Second=3;");

  auto* grid = host.findChild<TStringGrid*>("Grid1");
  ASSERT_NE(grid, nullptr);
  // The grid hangs directly on the host, with no form widget in between.
  EXPECT_EQ(grid->parentWidget(), &host);
  EXPECT_EQ(grid->geometry(), QRect(10, 20, 200, 100));
  EXPECT_EQ(grid->ColCount(), 7);
  EXPECT_EQ(grid->RowCount(), 9);
  EXPECT_EQ(grid->FixedCols(), 0);
  EXPECT_EQ(grid->FixedRows(), 1);
  // Column 6 is the last of the 7, so the widths can only be applied once the column count is set.
  EXPECT_EQ(grid->ColWidths(6), 40);
  EXPECT_EQ(grid->Options(), (TGridOptions{goVertLine, goEditing}));
  EXPECT_FALSE(grid->AutoEdit());
  EXPECT_EQ(grid->TabAdvance(), aaDown);
  EXPECT_NE(host.findChild<QPushButton*>("ButtonClose"), nullptr);
}

TEST(FormLoaderTest, MissingFileRaises) {
  QWidget host;
  EXPECT_THROW(LoadFormInto(&host, "/nonexistent/form.ui"), Exception);
}

// Each form is refused with its line and what is wrong, and leaves no widget behind.
TEST(FormLoaderTest, RefusesWhatItCannotBuildWithLineAndReason) {
  RegisterClasses({ClassEntry<TStringGrid>("TStringGrid")});
  const struct {
    const char* body;
    const char* error;
    const char* after = "";  // after the root widget
  } cases[] = {
      {"<widget class=\"TNoSuchGrid\" name=\"G\"/>", "line 3: unknown class \"TNoSuchGrid\""},
      {"<widget class=\"TStringGrid\" name=\"G\">\n"
       "<property name=\"ColumnCount\"><number>3</number></property></widget>",
       "line 4: class \"TStringGrid\" has no property \"ColumnCount\""},
      {"<property name=\"windowTitel\"><string>x</string></property>",
       "line 3: class \"QWidget\" has no property \"windowTitel\""},
      {"<widget class=\"TStringGrid\" name=\"G\">\n"
       "<property name=\"ColCount\"><string>five</string></property></widget>",
       "line 4: property ColCount takes no <string>"},
      {"<property name=\"enabled\"><bool>yes</bool></property>",
       "line 3: \"yes\" is neither true nor false"},
      {"<property name=\"geometry\"><rect><x>1</x><left>2</left></rect></property>",
       "line 3: unsupported element <left>"},
      {"<property name=\"enabled\"/>", "line 3: property \"enabled\" has no value"},
      {"<layout class=\"QFormLayout\" name=\"L\"/>",
       "line 3: unknown layout class \"QFormLayout\""},
      {"<spacer name=\"S\"/>", "line 3: unsupported element <spacer>"},
      {"<addaction name=\"actionNone\"/>", "line 3: no action or menu \"actionNone\""},
      {"", "line 6: no widget \"Nobody\"", "<tabstops>\n<tabstop>Nobody</tabstop></tabstops>"},
      {"<widget class=\"QLabel\" name=\"A\">", "Cannot load form"},
  };
  QTemporaryDir dir;
  for (const auto& c : cases) {
    const QString path = dir.filePath("form.ui");
    QFile file(path);
    // Every case reuses this path; truncating keeps the tail of a longer form out of a shorter
    // one.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QByteArray("<ui version=\"4.0\">\n<widget class=\"QWidget\" name=\"Form\">\n") +
               c.body + "\n</widget>\n" + c.after + "</ui>\n");
    // Closing flushes the text, which LoadForm reads by path.
    file.close();
    std::string message;
    try {
      // A form that loads after all is deleted here and leaves the message empty, so both checks
      // below fail.
      delete LoadForm(path);
    } catch (const Exception& e) {
      message = e.what();
    }
    EXPECT_NE(message.find(c.error), std::string::npos) << c.body << "\n" << message;
    // A result of 0 means that the message starts with this prefix, path included.
    EXPECT_EQ(message.rfind("Cannot load form " + path.toStdString() + ": ", 0), 0) << message;
  }
}

}  // namespace
}  // namespace acctsort::toolkit

#include "forms_test.moc"
