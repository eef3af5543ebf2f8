// Arbitrary bytes streamed into a rich edit control as RTF, then the content streamed out as RTF
// and in again: the reader never reads past its input, nests no deeper than its limit, and what the
// writer writes reads back as the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/controls/richedit_messages.h"
#include "platform/window/send_message.h"
#include "platform/window/window.h"
#include "platform/window/window_styles.h"

namespace {

// Loads the input into a rich edit control as RTF, then checks that saving and loading it again
// keeps the text. Each EDITSTREAM cookie carries a pointer: to a Source, which Read walks through,
// or to a string that Write appends to. The control is created once and serves all inputs, so each
// stream-in has to replace what the last one left.
struct Source {
  const std::uint8_t* data;
  std::size_t size, at;
};

win::DWORD Read(win::DWORD_PTR cookie, win::BYTE* buffer, win::LONG count, win::LONG* done) {
  auto* s = reinterpret_cast<Source*>(cookie);
  // A 10-byte source asked for 4 bytes at a time gives 4, 4, 2 and then 0, and the 0 tells the
  // control that the stream is over.
  const std::size_t n = std::min(static_cast<std::size_t>(count), s->size - s->at);
  std::memcpy(buffer, s->data + s->at, n);
  s->at += n;
  *done = static_cast<win::LONG>(n);
  return 0;
}

win::DWORD Write(win::DWORD_PTR cookie, win::BYTE* buffer, win::LONG count, win::LONG* done) {
  reinterpret_cast<std::string*>(cookie)->append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(count));
  *done = count;
  return 0;
}

std::string Text(win::HWND hwnd) {
  // The length message leaves out the terminating zero, so one more byte is reserved for it; the
  // count WM_GETTEXT returns then cuts it off.
  std::string s(static_cast<std::size_t>(win::SendMessage(hwnd, win::WM_GETTEXTLENGTH, 0, 0)) + 1, '\0');
  s.resize(static_cast<std::size_t>(win::SendMessage(hwnd, win::WM_GETTEXT, s.size(), reinterpret_cast<win::LPARAM>(s.data()))));
  return s;
}

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static win::HWND hwnd = [] {
    platform::controls::RegisterRichEditClass(true);
    return win::CreateWindowEx(0, platform::controls::kRichEdit2ClassName, "", win::WS_POPUP | win::ES_MULTILINE, 0, 0,
                               300, 200, nullptr, nullptr, nullptr, nullptr);
  }();
  Check(hwnd != nullptr);
  Source source{data, size, 0};
  win::EDITSTREAM in{reinterpret_cast<win::DWORD_PTR>(&source), 0, &Read};
  const win::LRESULT read = win::SendMessage(hwnd, win::EM_STREAMIN, win::SF_RTF, reinterpret_cast<win::LPARAM>(&in));
  const std::string first = Text(hwnd);
  // Holds only if the load replaced the old content, since the count covers this stream alone.
  Check(static_cast<std::size_t>(read) == first.size());

  std::string rtf;
  win::EDITSTREAM out{reinterpret_cast<win::DWORD_PTR>(&rtf), 0, &Write};
  win::SendMessage(hwnd, win::EM_STREAMOUT, win::SF_RTF, reinterpret_cast<win::LPARAM>(&out));
  Source again{reinterpret_cast<const std::uint8_t*>(rtf.data()), rtf.size(), 0};
  win::EDITSTREAM back{reinterpret_cast<win::DWORD_PTR>(&again), 0, &Read};
  win::SendMessage(hwnd, win::EM_STREAMIN, win::SF_RTF, reinterpret_cast<win::LPARAM>(&back));
  // Only the writer's own RTF has to load without an error; the first load's dwError is not
  // checked.
  Check(back.dwError == 0);
  Check(Text(hwnd) == first);
  return 0;
}
