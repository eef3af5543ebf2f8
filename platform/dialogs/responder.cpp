/*
 * Hands out a fixed list of answers, one for each box or dialog that opens. InstallAnswerQueue
 * publishes the queue in a global pointer and registers AnswerBox as the message box sink; boxes
 * arrive through that sink and common dialogs through TakeDialogAnswer. Both end in
 * AnswerQueue::Next, which advances one shared position under a mutex, so the order of opening
 * decides who gets which answer.
 */
#include "platform/dialogs/responder.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <utility>

#include "platform/window/window_messages.h"

namespace platform::dialogs {
namespace {

// Not owned. Atomic because a box or dialog may read it on a different thread from the one that
// installs it.
std::atomic<AnswerQueue*> g_queue{nullptr};

int AnswerBox(const MessageBoxRecord& box) {
  // Printing comes before the queue is consulted, so a box is printed even when no answer is left.
  // The result 0 means that no button was chosen.
  PrintMessageBox(box);
  AnswerQueue* queue = g_queue.load();
  if (queue == nullptr) return 0;
  const std::optional<DialogAnswer> answer = queue->Next(AnswerKind::kBox);
  return answer ? ButtonForAnswer(*answer, box.type) : 0;
}

}  // namespace

AnswerQueue::AnswerQueue(std::vector<DialogAnswer> answers, std::string source)
    : m_answers(std::move(answers)), m_source(std::move(source)) {}

std::optional<DialogAnswer> AnswerQueue::Next(AnswerKind opening) {
  std::lock_guard guard(m_mutex);
  if (m_next >= m_answers.size()) return std::nullopt;
  // The position moves before the kind is checked, so a mismatched answer is used up and cannot
  // serve a later dialog.
  DialogAnswer answer = m_answers[m_next++];
  if (answer.kind == opening || answer.kind == AnswerKind::kCancel) return answer;
  std::fprintf(stderr, "marquee-run: %s:%d: a %s answer for a %s counts as cancel\n", m_source.c_str(), answer.line,
               AnswerKindName(answer.kind), opening == AnswerKind::kBox ? "message box" : (std::string(AnswerKindName(opening)) + " dialog").c_str());
  std::fflush(stderr);
  DialogAnswer cancel;
  cancel.kind = AnswerKind::kCancel;
  cancel.line = answer.line;
  return cancel;
}

std::size_t AnswerQueue::Left() const {
  std::lock_guard guard(m_mutex);
  return m_answers.size() - m_next;
}

std::vector<int> ButtonsOf(win::UINT type) {
  switch (type & win::MB_TYPEMASK) {
    case win::MB_OK: return {win::IDOK};
    case win::MB_OKCANCEL: return {win::IDOK, win::IDCANCEL};
    case win::MB_ABORTRETRYIGNORE: return {win::IDABORT, win::IDRETRY, win::IDIGNORE};
    case win::MB_YESNOCANCEL: return {win::IDYES, win::IDNO, win::IDCANCEL};
    case win::MB_YESNO: return {win::IDYES, win::IDNO};
    case win::MB_RETRYCANCEL: return {win::IDRETRY, win::IDCANCEL};
    default: return {};
  }
}

int DefaultButtonOf(win::UINT type) {
  const std::vector<int> buttons = ButtonsOf(type);
  if (buttons.empty()) return 0;
  // The MB_DEFBUTTONn bits hold a zero-based index in bits 8 to 11: 0x100 is index 1, which is No
  // for MB_YESNO. Index 2 is past that set's end and falls back to Yes.
  const std::size_t index = (type & win::MB_DEFMASK) >> 8;
  return index < buttons.size() ? buttons[index] : buttons.front();
}

int ButtonForAnswer(const DialogAnswer& answer, win::UINT type) {
  const std::vector<int> buttons = ButtonsOf(type);
  const auto has = [&buttons](int id) { return std::find(buttons.begin(), buttons.end(), id) != buttons.end(); };
  if (answer.kind == AnswerKind::kBox && has(answer.button)) return answer.button;
  if (answer.kind == AnswerKind::kCancel && has(win::IDCANCEL)) return win::IDCANCEL;
  return DefaultButtonOf(type);
}

void InstallAnswerQueue(AnswerQueue* queue) {
  // The pointer is set before the sink, so a box that reaches AnswerBox through the new sink finds
  // the queue.
  g_queue.store(queue);
  SetMessageBoxSink(queue != nullptr ? MessageBoxSink(&AnswerBox) : MessageBoxSink());
}

std::optional<DialogAnswer> TakeDialogAnswer(AnswerKind kind) {
  AnswerQueue* queue = g_queue.load();
  if (queue == nullptr) return std::nullopt;
  return queue->Next(kind);
}

}  // namespace platform::dialogs
