/*
 * Checks how scripted answers stand in for a user at message boxes and other dialogs. Text is
 * parsed into answers, a queue hands them out in order, and a box's answer is then matched to a
 * button that the box really has. A request of the wrong kind still uses up its line and is given
 * a cancel. The installed queue is a local of the test, so it is uninstalled with nullptr before
 * it goes out of scope.
 */
#include "platform/dialogs/responder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/window/headless_desktop.h"
#include "platform/window/window_messages.h"

namespace platform::dialogs {
namespace {

// A parse error fails the test with the parser's message but doesn't stop it; the caller goes on
// with whatever was parsed.
std::vector<DialogAnswer> Parse(const std::string& text) {
  std::vector<DialogAnswer> answers;
  int line = 0;
  std::string message;
  EXPECT_TRUE(ParseDialogAnswers(text, &answers, &line, &message)) << message;
  return answers;
}

DialogAnswer Box(int button) {
  DialogAnswer answer;
  answer.kind = AnswerKind::kBox;
  answer.button = button;
  return answer;
}

// A default-constructed answer is already a cancel, so no field needs setting.
DialogAnswer Cancel() { return DialogAnswer{}; }

TEST(Responder, ButtonsChosenByAnAnswer) {
  using namespace win;
  // A button the box has is taken as it is, and any other gives way to the default. A cancel takes
  // the Cancel button if there is one, else the default: for MB_YESNO with MB_DEFBUTTON2 that is
  // IDNO.
  const struct {
    DialogAnswer answer;
    UINT type;
    int button;
  } cases[] = {
      {Box(IDNO), MB_YESNO, IDNO},
      {Box(IDYES), MB_YESNO | MB_DEFBUTTON2, IDYES},
      {Box(IDOK), MB_YESNO | MB_DEFBUTTON2, IDNO},        // not one of its buttons: the default
      {Box(IDIGNORE), MB_ABORTRETRYIGNORE, IDIGNORE},
      {Box(IDCANCEL), MB_OK, IDOK},
      {Cancel(), MB_OKCANCEL, IDCANCEL},
      {Cancel(), MB_YESNOCANCEL | MB_DEFBUTTON1, IDCANCEL},
      {Cancel(), MB_OK, IDOK},                             // no Cancel: the default
      {Cancel(), MB_YESNO | MB_DEFBUTTON2, IDNO},
      {Cancel(), MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE},
      {Cancel(), MB_YESNO | MB_DEFBUTTON3, IDYES},         // no third button: the first
  };
  for (const auto& c : cases) EXPECT_EQ(ButtonForAnswer(c.answer, c.type), c.button) << c.type;
  // 7 names no button set, so the list is empty and the default is 0, which is no button's id.
  EXPECT_TRUE(ButtonsOf(7).empty());
  EXPECT_EQ(DefaultButtonOf(7), 0);
}

TEST(Responder, AnswersAreTakenInOrderAndOtherKindsCancel) {
  AnswerQueue queue(Parse("box no\ncolor 0x123456\ncancel\nfont \"Arial\" 10\n"), "answers.txt");
  EXPECT_EQ(queue.Left(), 4u);
  std::optional<DialogAnswer> a = queue.Next(AnswerKind::kBox);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->button, win::IDNO);
  a = queue.Next(AnswerKind::kBox);  // a colour line for a box
  ASSERT_TRUE(a);
  EXPECT_EQ(a->kind, AnswerKind::kCancel);
  EXPECT_EQ(a->line, 2);
  // The colour line was used up by the box above, so this request meets the "cancel" line.
  a = queue.Next(AnswerKind::kColor);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->kind, AnswerKind::kCancel);
  a = queue.Next(AnswerKind::kFont);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->kind, AnswerKind::kFont);
  EXPECT_EQ(a->face, "Arial");
  // An empty result means the script has run out, which callers can tell apart from a cancel.
  EXPECT_FALSE(queue.Next(AnswerKind::kBox));
  EXPECT_EQ(queue.Left(), 0u);
}

TEST(Responder, InstalledQueueAnswersMessageBoxesThenTheirDefaults) {
  headless::ResetDesktop();
  // The folder's text ends in a backslash just before the closing quote, and it must parse: a
  // backslash doesn't escape the quote.
  AnswerQueue queue(Parse("box retry\ncancel\nfolder \"C:\\\"\n"), "a");
  InstallAnswerQueue(&queue);
  EXPECT_EQ(win::MessageBox(nullptr, "t", "c", win::MB_RETRYCANCEL | win::MB_DEFBUTTON2), win::IDRETRY);
  EXPECT_EQ(win::MessageBox(nullptr, "t", "c", win::MB_YESNOCANCEL), win::IDCANCEL);
  EXPECT_EQ(win::MessageBox(nullptr, "t", nullptr, win::MB_YESNO | win::MB_DEFBUTTON2), win::IDNO);  // folder: cancel
  EXPECT_EQ(win::MessageBox(nullptr, "t", "c", win::MB_OKCANCEL | win::MB_DEFBUTTON2), win::IDCANCEL);  // none left
  // The queue is still installed but used up; after it is removed below, the result is the same.
  EXPECT_FALSE(TakeDialogAnswer(AnswerKind::kColor));
  const std::vector<MessageBoxRecord> shown = MessageBoxesShown();
  // All four boxes are recorded, including the last, which had no scripted answer.
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[2].caption, "Error");
  EXPECT_EQ(shown[2].answer, win::IDNO);
  InstallAnswerQueue(nullptr);
  EXPECT_FALSE(TakeDialogAnswer(AnswerKind::kColor));
  headless::ResetDesktop();
}

TEST(Responder, DialogsTakeTheirAnswers) {
  AnswerQueue queue(Parse("open \"C:\\a.txt\"\nbox ok\n"), "a");
  InstallAnswerQueue(&queue);
  std::optional<DialogAnswer> a = TakeDialogAnswer(AnswerKind::kOpen);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->texts, std::vector<std::string>{"C:\\a.txt"});
  // The "box ok" line meets a save request and so becomes a cancel.
  a = TakeDialogAnswer(AnswerKind::kSave);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->kind, AnswerKind::kCancel);
  InstallAnswerQueue(nullptr);
}

}  // namespace
}  // namespace platform::dialogs
