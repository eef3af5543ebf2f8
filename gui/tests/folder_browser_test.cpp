// ChooseDirectory's folder browser seen from inside its dialog by an in-process watcher: the OK
// button as the browser's callback leaves it for an existing and a missing start folder, and the
// current directory an existing start folder leaves behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "gui/selector_class.h"
#include "platform/dialogs/common_dialog.h"
#include "platform/dialogs/responder.h"
#include "platform/system/file_operations.h"
#include "platform/system/module.h"
#include "platform/system/path_map.h"
#include "platform/system/scratch_folder.h"
#include "platform/window/headless_desktop.h"
#include "platform/window/window.h"
#include "platform/window/window_messages.h"
#include "platform/window/window_styles.h"

namespace {

namespace fs = std::filesystem;

// Gives each test a fresh desktop and a scratch folder holding photos\2020. The watcher writes
// what it sees in the dialog to ok_, which the tests read after Run.
class FolderBrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::headless::ResetDesktop(640, 480, 32);
    ASSERT_TRUE(scratch_.IsReady());
    win::paths::HostPath host;
    // The folders are made through the host path, while the tests name them by the mapped paths of
    // PathOf. A result of 0 means success.
    ASSERT_EQ(win::paths::ResolveToHost(scratch_.Path(), host), 0u);
    fs::create_directories(host.path + "/photos/2020");
    cwd_ = Current();
    platform::dialogs::SetCommonDialogWatcher([this](win::HWND dialog, platform::dialogs::AnswerKind, const std::string&) {
      for (win::HWND child = win::GetWindow(dialog, win::GW_CHILD); child; child = win::GetWindow(child, win::GW_HWNDNEXT)) {
        // ok_ stays empty unless a child with the id IDOK is found, so has_value() also proves
        // that the watcher saw the dialog.
        if (win::GetWindowLong(child, win::GWL_ID) == win::IDOK)
          ok_ = (win::GetWindowLong(child, win::GWL_STYLE) & static_cast<win::LONG>(win::WS_DISABLED)) == 0;
      }
    });
  }
  void TearDown() override {
    // The watcher captures this, so it must be gone before the fixture is.
    platform::dialogs::SetCommonDialogWatcher(nullptr);
    platform::dialogs::InstallAnswerQueue(nullptr);
    // Members are destroyed after TearDown, so the process has left the scratch folder by the time
    // scratch_ goes.
    ASSERT_TRUE(win::SetCurrentDirectory(cwd_.c_str()));
    platform::headless::ResetDesktop();
  }
  std::string Current() const {
    std::string path;
    win::paths::CurrentDirectory(path);
    return path;
  }

  win::paths::ScratchFolder scratch_;
  std::string cwd_;
  std::optional<bool> ok_;
};

TEST_F(FolderBrowserTest, AnExistingStartFolderIsSelectedAndBecomesTheCurrentDirectory) {
  FolderBrowser browser;
  // The literal adds two backslashes to the path. The current directory expected at the end has
  // none, so they must be dropped on the way.
  browser.Open((scratch_.PathOf("photos") + "\\\\").c_str(), nullptr);
  // Open takes one COM initialization and holds it through Run; Close gives it back.
  EXPECT_EQ(win::CoInitializeCount(), 1);
  EXPECT_EQ(browser.Run("Choose directory"), 2);  // nobody answers: cancelled
  browser.Close();
  EXPECT_EQ(win::CoInitializeCount(), 0);
  ASSERT_TRUE(ok_.has_value());
  EXPECT_TRUE(*ok_);
  // The change of directory outlasts both the cancelled dialog and Close.
  EXPECT_EQ(Current(), scratch_.PathOf("photos"));
}

TEST_F(FolderBrowserTest, AMissingStartFolderOpensWithOkDisabledUntilAFolderIsChosen) {
  std::vector<platform::dialogs::DialogAnswer> answers(1);
  answers[0].kind = platform::dialogs::AnswerKind::kFolder;
  answers[0].texts = {scratch_.PathOf("photos\\2020")};
  platform::dialogs::AnswerQueue queue(answers, "answers");
  platform::dialogs::InstallAnswerQueue(&queue);
  const std::string before = Current();
  FolderBrowser browser;
  browser.Open(scratch_.PathOf("nowhere").c_str(), nullptr);
  // An answered dialog returns 1, a cancelled one 2.
  EXPECT_EQ(browser.Run("Choose directory"), 1);
  browser.Close();
  ASSERT_TRUE(ok_.has_value());
  EXPECT_FALSE(*ok_);  // as the dialog was shown
  // The chosen path is still readable after Close.
  EXPECT_EQ(std::string(browser.Path()), scratch_.PathOf("photos\\2020"));
  // Neither the missing start folder nor the folder picked afterwards moves the current directory.
  EXPECT_EQ(Current(), before);
}

}  // namespace
