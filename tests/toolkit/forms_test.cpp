#include <gtest/gtest.h>
#include <QPushButton>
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
  int First() const { return 0; }
  void SetFirst(int v) { log += "First=" + std::to_string(v) + ";"; }
  int Second() const { return 0; }
  void SetSecond(int v) { log += "Second=" + std::to_string(v) + ";"; }
  std::string log;
};

namespace {

const QString kForm = QStringLiteral(ACCTSORT_TEST_DATA "/forms/toolkit_probe.ui");

TEST(ClassRegistryTest, RegistersByNameInOrder) {
  RegisterClasses({ClassEntry<TOrderProbe>("TOrderProbe"), ClassEntry<TStringGrid>("TStringGrid")});
  EXPECT_TRUE(IsClassRegistered("TStringGrid"));
  EXPECT_FALSE(IsClassRegistered("TClipboardGrid"));
  const auto names = RegisteredClassNames();
  const auto probe = std::find(names.begin(), names.end(), "TOrderProbe");
  const auto grid = std::find(names.begin(), names.end(), "TStringGrid");
  ASSERT_NE(grid, names.end());
  EXPECT_LT(probe, grid);
  QWidget parent;
  EXPECT_NE(qobject_cast<TStringGrid*>(CreateRegisteredClass("TStringGrid", &parent)), nullptr);
  EXPECT_EQ(CreateRegisteredClass("TNoSuchGrid", &parent), nullptr);
}

TEST(FormLoaderTest, LoadsIntoTheHostWithRegisteredClassesAndStoredOrder) {
  RegisterClasses({ClassEntry<TOrderProbe>("TOrderProbe"), ClassEntry<TStringGrid>("TStringGrid")});
  QWidget host;
  LoadFormInto(&host, kForm);
  EXPECT_EQ(host.windowTitle(), "Probe window");
  EXPECT_EQ(host.objectName(), "ProbeForm");
  EXPECT_EQ(host.size(), QSize(400, 300));

  auto* probe = host.findChild<TOrderProbe*>("Probe1");
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(probe->log, "Second=2;First=1;Second=3;");

  auto* grid = host.findChild<TStringGrid*>("Grid1");
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->parentWidget(), &host);
  EXPECT_EQ(grid->geometry(), QRect(10, 20, 200, 100));
  EXPECT_EQ(grid->ColCount(), 7);
  EXPECT_EQ(grid->RowCount(), 9);
  EXPECT_EQ(grid->FixedCols(), 0);
  EXPECT_EQ(grid->FixedRows(), 1);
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

}  // namespace
}  // namespace acctsort::toolkit

#include "forms_test.moc"
