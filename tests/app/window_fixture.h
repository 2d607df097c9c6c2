// A main window shown off screen, with the open dialog and the message boxes answered by
// the test, and an output folder of its own.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "controls.h"
#include "grid_classes.h"
#include "temp_dir.h"
#include "unit1.h"

namespace acctsort::app::testing {

using acctsort::testing::ReadFile;
using acctsort::testing::TempDir;
using acctsort::testing::WriteFile;

class WindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "window_test";
    static char* argv[] = {name, nullptr};
    if (QApplication::instance() == nullptr) new QApplication(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("acctsort-test"));
    grids::RegisterGridClasses();
    RegisterControlClasses();
  }

  void SetUp() override {
    // What the window remembers across runs stays with the test.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QString::fromStdString(settings_dir.Str()));
    SetMessageBoxHandler([this](const MessageBoxRequest& request) {
      boxes.push_back(request);
      if (form != nullptr && !form->ProgressBar1->isHidden()) ++boxes_over_the_bar;
      if (answers.empty()) return mrOK;
      const TModalResult answer = answers.front();
      answers.pop_front();
      return answer;
    });
    SetOpenDialogHandler([this](const OpenDialogRequest& request) {
      dialogs.push_back(request);
      return chosen;
    });
    form = std::make_unique<TForm1>(out.Str());
    form->show();
  }

  void TearDown() override {
    form.reset();
    SetMessageBoxHandler({});
    SetOpenDialogHandler({});
  }

  // Open with these files chosen in the dialog.
  void Open(std::vector<std::string> files) {
    chosen = std::move(files);
    form->ButtonOpen->click();
  }
  void OpenCancelled() {
    chosen.reset();
    form->ButtonOpen->click();
  }
  // The texts of the message boxes shown so far, and forget them.
  std::vector<std::string> TakeMessages() {
    std::vector<std::string> texts;
    for (const MessageBoxRequest& r : boxes) texts.push_back(r.text);
    boxes.clear();
    return texts;
  }
  std::vector<std::string> TreeTexts() const {
    std::vector<std::string> texts;
    for (int i = 0; i < form->TreeViewFiles->Items().Count(); ++i)
      texts.push_back(form->TreeViewFiles->Items().Item(i)->Text());
    return texts;
  }
  // Close, Open, Clear List, Impl./Concatenate, Check and Sort, Download, Merge; then
  // whether SortField is editable.
  std::string Buttons() const {
    std::string s;
    for (TButton* b : {form->ButtonClose, form->ButtonOpen, form->ButtonClearList, form->ButtonImp,
                       form->ButtonSort, form->ButtonDown, form->ButtonMerge})
      s += b->Enabled() ? '1' : '0';
    s += form->EditSF->ReadOnly() ? " ro" : " rw";
    return s;
  }

  TempDir settings_dir;
  TempDir out;
  std::unique_ptr<TForm1> form;
  std::optional<std::vector<std::string>> chosen;
  std::vector<OpenDialogRequest> dialogs;
  std::vector<MessageBoxRequest> boxes;
  std::deque<TModalResult> answers;
  int boxes_over_the_bar = 0;
};

// Runs the event loop until `done` holds or `ms` milliseconds have passed.
template <class Pred>
bool WaitFor(Pred done, int ms = 5000) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

}  // namespace acctsort::app::testing
