// Typing at the end of a multi-line EDIT: a character and a Backspace (so the text stays the same
// size), each followed by its redraw, in a control holding 20,000 lines (1 MB) and in one holding
// 20 lines (1 KB). Line starts and redraw are kept per change, so the large text should cost
// little more than the small one (goal: 2 or less).
#include <cstdio>
#include <string>

#include "bench/ratio_reporter.h"
#include "platform/controls/edit_messages.h"
#include "platform/window/activation.h"
#include "platform/window/headless_desktop.h"
#include "platform/window/painting.h"
#include "platform/window/send_message.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"
#include "platform/window/window_messages.h"
#include "platform/window/window_styles.h"
#include "platform/window/window_text.h"
#include "platform/window/def_window_proc.h"

namespace {

void TypeAtEnd(benchmark::State& state, int lines) {
  platform::headless::ResetDesktop();
  platform::controls::RegisterEditClass();
  win::WNDCLASS parent_class{};
  parent_class.lpfnWndProc = &win::DefWindowProc;
  parent_class.lpszClassName = "EditBenchParent";
  win::RegisterClass(&parent_class);
  win::HWND parent = win::CreateWindowEx(0, "EditBenchParent", "", win::WS_POPUP | win::WS_VISIBLE, 0, 0, 640, 480,
                                         nullptr, nullptr, nullptr, nullptr);
  win::HWND edit = win::CreateWindowEx(0, "EDIT", "", win::WS_CHILD | win::WS_VISIBLE | win::ES_MULTILINE, 0, 0, 600,
                                       440, parent, nullptr, nullptr, nullptr);
  std::string text;
  for (int i = 0; i < lines; ++i) {
    if (i > 0) text += "\r\n";
    text += "line " + std::to_string(i) + std::string(40, 'x');
  }
  win::SendMessage(edit, win::EM_LIMITTEXT, 0, 0);
  win::SetWindowTextA(edit, text.c_str());
  win::SetFocus(edit);
  win::SendMessage(edit, win::EM_SETSEL, text.size(), static_cast<win::LPARAM>(text.size()));
  win::UpdateWindow(edit);
  for (auto _ : state) {
    win::SendMessage(edit, win::WM_CHAR, 'y', 1);
    win::UpdateWindow(edit);
    win::SendMessage(edit, win::WM_CHAR, '\b', 1);
    win::UpdateWindow(edit);
  }
  state.SetItemsProcessed(state.iterations() * 2);
  state.counters["bytes"] = static_cast<double>(text.size());
  win::DestroyWindow(parent);
}

void Edit_TypeAtEnd_1MB(benchmark::State& state) { TypeAtEnd(state, 20000); }
void Edit_TypeAtEnd_1KB(benchmark::State& state) { TypeAtEnd(state, 20); }

}  // namespace

BENCHMARK(Edit_TypeAtEnd_1MB)->Unit(benchmark::kMicrosecond);
BENCHMARK(Edit_TypeAtEnd_1KB)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  InitializeAlternating(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const double ratio = reporter.Ratio("Edit_TypeAtEnd_1MB", "Edit_TypeAtEnd_1KB");
  if (ratio > 0) std::printf("a key at the end of 1 MB / of 1 KB: %.3f (goal: 2 or less)\n", ratio);
  return 0;
}
