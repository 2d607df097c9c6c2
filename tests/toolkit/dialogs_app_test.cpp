/*
 * Checks the toolkit's message boxes, clipboard, date texts and application object. Where a
 * MessageBoxRecorder is in scope it takes each box request and gives a preset answer, so the test
 * runs without a user. One test leaves it out on purpose and clicks a button of the real Qt box
 * instead.
 */
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLocale>
#include <QMessageBox>
#include <QTimer>

#include "grid_test_support.h"
#include "toolkit.h"

namespace acctsort::toolkit {
namespace {

using acctsort::testing::MessageBoxRecorder;

TEST(MessageBoxTest, TheSeamSeesEveryBoxAndAnswersIt) {
  MessageBoxRecorder boxes(mrNo);
  EXPECT_EQ(
      MessageDlg("Question", "Do you wish to Close the Application?", mtConfirmation, mbYesNo, 0),
      mrNo);
  ShowMessage("No Data transfered.");
  // The answer is mrNo although the box offers only OK: it comes from the recorder, not from the
  // buttons. This overload takes no caption, and the request below shows "Warning", which follows
  // from mtWarning.
  EXPECT_EQ(MessageDlg("Choose area for copying...", mtWarning, mbOKOnly, 0), mrNo);
  ASSERT_EQ(boxes.requests.size(), 3u);
  EXPECT_EQ(boxes.requests[0].caption, "Question");
  EXPECT_EQ(boxes.requests[0].kind, mtConfirmation);
  EXPECT_EQ(boxes.requests[0].buttons, mbYesNo);
  EXPECT_EQ(boxes.requests[1].text, "No Data transfered.");
  EXPECT_EQ(boxes.requests[1].buttons, mbOKOnly);
  EXPECT_EQ(boxes.requests[2].caption, "Warning");
}

TEST(MessageBoxTest, RealBoxIsModalAndReportsTheButton) {
  // Without a handler the real box runs; press its Yes button from inside its event loop.
  QTimer::singleShot(0, [] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "Overwrite this data ?");
    box->button(QMessageBox::Yes)->click();
  });
  // The timer has to be queued before this call, which returns only after a button is pressed.
  EXPECT_EQ(MessageDlg("Overwrite this data ?", mtWarning, mbYesNoCancel, 0), mrYes);
}

TEST(ClipboardTest, PlainTextRoundTrip) {
  Clipboard()->SetAsText("a\tb\r\nc\td\r\n");
  EXPECT_TRUE(Clipboard()->HasText());
  EXPECT_EQ(Clipboard()->AsText(), "a\tb\r\nc\td\r\n");
  // Cleared through Qt rather than the toolkit, so a text the toolkit had kept for itself would
  // show up here.
  QGuiApplication::clipboard()->clear();
  EXPECT_FALSE(Clipboard()->HasText());
  EXPECT_EQ(Clipboard()->AsText(), "");
}

TEST(DateTimeTest, ShortDateAndLongTimeWithoutZone) {
  // Minute 5 and second 9 have one digit, so finding "05" and "09" proves the padding and that
  // seconds are shown. The hour is not checked, as a locale may write 14 or 2.
  const QDateTime when(QDate(2026, 12, 18), QTime(14, 5, 9));
  EXPECT_EQ(DateToStr(when),
            QLocale::system().toString(when.date(), QLocale::ShortFormat).toStdString());
  const std::string time = TimeToStr(when);
  EXPECT_NE(time.find("05"), std::string::npos) << time;
  EXPECT_NE(time.find("09"), std::string::npos) << time;
  EXPECT_EQ(time.find("UTC"), std::string::npos) << time;
  EXPECT_EQ(Date().time(), QTime(0, 0));
}

TEST(ApplicationTest, TitleAndTerminate) {
  Application()->SetTitle("Import and Sort of Account Data");
  EXPECT_EQ(Application()->Title(), "Import and Sort of Account Data");
  // Qt appends its display name to every caption ("Question — Import and Sort ..."): the
  // title must not become it.
  EXPECT_EQ(QGuiApplication::applicationDisplayName().toStdString().find("Import and Sort"),
            std::string::npos);
  // In place before ShowException, whose message goes the same way as MessageDlg's.
  MessageBoxRecorder boxes;
  Application()->ShowException(Exception("Invalid option index..."));
  ASSERT_EQ(boxes.requests.size(), 1u);
  EXPECT_EQ(boxes.requests[0].text, "Invalid option index...");
  EXPECT_EQ(boxes.requests[0].kind, mtError);
}

}  // namespace
}  // namespace acctsort::toolkit
