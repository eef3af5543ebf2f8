// The responder: answers message boxes and common dialogs as they open, from a list of answers
// (marquee-run --dialogs FILE, or a test's own list), in the order they open.
//
// A box takes the next answer when it is a `box` or `cancel` line; a line of another kind counts
// as `cancel` and is reported on standard error as "marquee-run: FILE:LINE: ...". A box with no
// answer left takes its default button. A dialog takes the next line the same way; with no
// answer left it is cancelled.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/dialogs/answer_file.h"
#include "platform/window/message_box.h"

namespace platform::dialogs {

class AnswerQueue {
 public:
  // `source` names the answers in the lines written to standard error (the file's name).
  AnswerQueue(std::vector<DialogAnswer> answers, std::string source);

  // The next answer for a box or dialog of the kind (kBox for a message box): the answer itself,
  // or a cancel for a line of another kind; none when the list is used up.
  std::optional<DialogAnswer> Next(AnswerKind opening);
  // How many answers are left.
  std::size_t Left() const;

 private:
  mutable std::mutex m_mutex;
  std::vector<DialogAnswer> m_answers;
  std::size_t m_next = 0;
  std::string m_source;
};

// The button of a box of `type` (MB_ button set and default) that an answer chooses: the button
// named when the box has it, else its default button; `cancel` is the Cancel button, or the
// default one when the box has none.
int ButtonForAnswer(const DialogAnswer& answer, win::UINT type);
// The default button of a box of `type` (MB_DEFBUTTONn; the first when there is no such button).
int DefaultButtonOf(win::UINT type);
// The buttons of a box of `type` in order; empty for an unknown set.
std::vector<int> ButtonsOf(win::UINT type);

// Installs the queue as the responder of every message box (printed first as
// "MessageBox: <caption>: <text>", as PrintMessageBox does) and of the common dialogs; null
// takes it away, and the message boxes' sink with it. The queue must outlive its installation.
void InstallAnswerQueue(AnswerQueue* queue);
// The next answer for a common dialog of the kind from the installed queue; none when no queue is
// installed or its answers are used up.
std::optional<DialogAnswer> TakeDialogAnswer(AnswerKind kind);

}  // namespace platform::dialogs
