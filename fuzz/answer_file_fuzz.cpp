// Arbitrary bytes as a --dialogs answer file. A file either reads whole or names a bad line
// within it with a message; every answer read is well formed, and reading the same text again
// gives the same answers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dialogs/answer_file.h"

namespace {

// Aborts rather than using assert, so the checks also hold in builds that define NDEBUG.
void Check(bool condition) {
  if (!condition) std::abort();
}

using platform::dialogs::AnswerKind;
using platform::dialogs::DialogAnswer;

void CheckAnswer(const DialogAnswer& a, int lines) {
  Check(a.line >= 1 && a.line <= lines);
  switch (a.kind) {
    case AnswerKind::kBox: Check(a.button >= 1 && a.button <= 0xFFFF); break;
    case AnswerKind::kColor: Check(a.hasColor && a.color <= 0xFFFFFF); break;
    case AnswerKind::kFont:
      Check(!a.face.empty() && a.face.size() <= 31 && a.size >= 1);
      // A font may leave its colour out, unlike a colour answer, which must have one.
      Check(!a.hasColor || a.color <= 0xFFFFFF);
      break;
    case AnswerKind::kOpen:
    case AnswerKind::kSave:
    case AnswerKind::kFolder:
      Check(!a.texts.empty());
      Check(a.kind != AnswerKind::kFolder || a.texts.size() == 1);
      // Searching for a character rather than a C string finds zero bytes inside the text too.
      for (const std::string& t : a.texts) Check(!t.empty() && t.find('"') == std::string::npos && t.find('\0') == std::string::npos);
      break;
    case AnswerKind::kPrint:
      Check(a.copies >= 1 && a.copies <= 0xFFFF);
      Check(!a.hasRange || (a.from >= 1 && a.from <= a.to && a.to <= 0xFFFF));
      break;
    case AnswerKind::kPrintSetup:
    case AnswerKind::kCancel: break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // Text without a newline is one line, and a final newline opens another: "a\n" counts as 2, so
  // an error may be reported there.
  int lines = 1;
  for (char c : text) lines += c == '\n' ? 1 : 0;
  std::vector<DialogAnswer> answers;
  int line = 0;
  std::string message;
  const bool good = platform::dialogs::ParseDialogAnswers(text, &answers, &line, &message);
  if (!good) Check(line >= 1 && line <= lines && !message.empty());
  int previous = 0;
  for (const DialogAnswer& a : answers) {
    CheckAnswer(a, lines);
    // Lines must strictly rise, so one line gives at most one answer. After a failure, the answers
    // already stored must come from lines before the bad one.
    Check(a.line > previous && (good || a.line < line));
    previous = a.line;
  }
  std::vector<DialogAnswer> again;
  int line2 = 0;
  std::string message2;
  // Both line variables start at 0 and both messages empty, so they compare equal even if a
  // successful parse leaves them unwritten.
  Check(platform::dialogs::ParseDialogAnswers(text, &again, &line2, &message2) == good);
  Check(again.size() == answers.size() && line2 == line && message2 == message);
  return 0;
}
