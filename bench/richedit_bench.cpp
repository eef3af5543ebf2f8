// The rich edit control over 1 MB: streaming in a document of formatted paragraphs as RTF against
// streaming in its plain text with SF_TEXT (goal: 3 or less), and EM_FINDTEXT of a word that is
// only at the end against std::search over the same bytes (goal: 2 or less).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "bench/ratio_reporter.h"
#include "platform/controls/richedit_messages.h"
#include "platform/window/def_window_proc.h"
#include "platform/window/headless_desktop.h"
#include "platform/window/send_message.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"
#include "platform/window/window_styles.h"

namespace {

// Measures a rich edit control on about 1 MB of text: loading it as RTF and as plain text, and
// finding a word at its very end, with std::search as the yardstick for the find. One shared
// Fixture owns the window and both forms of the document. StreamIn hands a document to the
// control, which pulls it through the Read callback piece by piece. Since the benchmarks share the
// control and run in shuffled order, a benchmark that depends on its contents has to load them
// itself. main turns the median times into two ratios.
constexpr std::size_t kSize = 1 << 20;

struct Source {
  const std::string* data;
  std::size_t at;
};

// The stream callback: copies the next piece and advances the position kept in the Source behind
// the cookie. With 10 bytes of data, at = 8 and count = 4096 it delivers 2 bytes; the next call
// delivers 0, which tells the control that the stream has ended.
win::DWORD Read(win::DWORD_PTR cookie, win::BYTE* buffer, win::LONG count, win::LONG* done) {
  auto* s = reinterpret_cast<Source*>(cookie);
  const std::size_t n = std::min(static_cast<std::size_t>(count), s->data->size() - s->at);
  std::memcpy(buffer, s->data->data() + s->at, n);
  s->at += n;
  *done = static_cast<win::LONG>(n);
  // Zero means no error; a nonzero result would abort the streaming.
  return 0;
}

// Paragraphs of words, every few words bold, italic or coloured, and the same text plain.
void MakeDocument(std::string* rtf, std::string* plain) {
  *rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Times New Roman;}}"
         "{\\colortbl ;\\red200\\green0\\blue0;}\\pard\\plain\\f0\\fs20 ";
  plain->clear();
  static const char* const kWords[] = {"alpha", "bravo", "charlie", "delta", "echo", "foxtrot", "golf", "hotel"};
  std::size_t word = 0;
  // Only the plain text is measured against kSize, and whole paragraphs are added, so it ends
  // slightly over 1 MB and the RTF is larger still.
  while (plain->size() < kSize) {
    // word runs on across paragraphs, so the 8 words and the 5 formats drift against each other
    // and repeat after 40 words. Words 0 to 4 come out as alpha plain, bravo bold, charlie plain,
    // delta italic and coloured, echo in the second font.
    for (int w = 0; w < 12; ++w, ++word) {
      const std::string text = kWords[word % 8];
      switch (word % 5) {
        case 1: *rtf += "{\\b " + text + "}"; break;
        case 3: *rtf += "{\\i\\cf1 " + text + "}"; break;
        case 4: *rtf += "{\\f1\\fs24 " + text + "}"; break;
        default: *rtf += text; break;
      }
      *rtf += " ";
      *plain += text + " ";
    }
    *rtf += "\\par\r\n";
    *plain += "\r\n";
  }
  *rtf += "zulu}";
  *plain += "zulu";
}

struct Fixture {
  win::HWND parent = nullptr, rich = nullptr;
  std::string rtf, plain;

  Fixture() {
    platform::headless::ResetDesktop();
    platform::controls::RegisterRichEditClass(true);
    win::WNDCLASS parent_class{};
    parent_class.lpfnWndProc = &win::DefWindowProc;
    parent_class.lpszClassName = "RichBenchParent";
    win::RegisterClass(&parent_class);
    parent = win::CreateWindowEx(0, "RichBenchParent", "", win::WS_POPUP | win::WS_VISIBLE, 0, 0, 640, 480, nullptr,
                                 nullptr, nullptr, nullptr);
    // Without WS_VISIBLE the control stays hidden while text is streamed into it.
    rich = win::CreateWindowEx(0, platform::controls::kRichEdit2ClassName, "", win::WS_CHILD | win::ES_MULTILINE, 0, 0,
                               600, 440, parent, nullptr, nullptr, nullptr);
    MakeDocument(&rtf, &plain);
  }
  ~Fixture() { win::DestroyWindow(parent); }

  void StreamIn(const std::string& data, win::WPARAM format) {
    // The Source can live on the stack because SendMessage returns only after the control has
    // finished reading. A new one per call starts again at byte 0.
    Source source{&data, 0};
    win::EDITSTREAM es{reinterpret_cast<win::DWORD_PTR>(&source), 0, &Read};
    win::SendMessage(rich, win::EM_STREAMIN, format, reinterpret_cast<win::LPARAM>(&es));
  }
};

// Built on first use and never deleted, so the window is not torn down during static destruction
// at exit.
Fixture& Shared() {
  static Fixture* fixture = new Fixture;
  return *fixture;
}

void RichEdit_StreamIn_Rtf(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) f.StreamIn(f.rtf, win::SF_RTF);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(f.rtf.size()));
}

void RichEdit_StreamIn_Text(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) f.StreamIn(f.plain, win::SF_TEXT);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(f.plain.size()));
}

void RichEdit_FindText(benchmark::State& state) {
  Fixture& f = Shared();
  // An RTF run may have been the last to fill the control, so the plain text is loaded again,
  // outside the timed loop.
  f.StreamIn(f.plain, win::SF_TEXT);
  // The range 0 to -1 means the whole text. None of the eight filler words contains a z, so the
  // search has to pass over everything before the final zulu.
  win::FINDTEXTA find{{0, -1}, "zulu"};
  for (auto _ : state) {
    // Matching case keeps the work comparable with std::search, which compares exact bytes.
    const win::LRESULT at = win::SendMessage(f.rich, win::EM_FINDTEXT, win::FR_DOWN | win::FR_MATCHCASE,
                                             reinterpret_cast<win::LPARAM>(&find));
    benchmark::DoNotOptimize(at);
  }
}

void StdSearch(benchmark::State& state) {
  Fixture& f = Shared();
  const std::string what = "zulu";
  for (auto _ : state) {
    auto at = std::search(f.plain.begin(), f.plain.end(), what.begin(), what.end());
    benchmark::DoNotOptimize(at);
  }
}

}  // namespace

BENCHMARK(RichEdit_StreamIn_Rtf)->Unit(benchmark::kMillisecond);
BENCHMARK(RichEdit_StreamIn_Text)->Unit(benchmark::kMillisecond);
BENCHMARK(RichEdit_FindText)->Unit(benchmark::kMicrosecond);
BENCHMARK(StdSearch)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  InitializeAlternating(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const double stream = reporter.Ratio("RichEdit_StreamIn_Rtf", "RichEdit_StreamIn_Text");
  // Ratio gives 0 when one side did not run, for example under a benchmark filter, and the line is
  // then left out.
  if (stream > 0) std::printf("1 MB of RTF / its plain text: %.3f (goal: 3 or less)\n", stream);
  const double find = reporter.Ratio("RichEdit_FindText", "StdSearch");
  if (find > 0) std::printf("FindText over 1 MB / std::search: %.3f (goal: 2 or less)\n", find);
  return 0;
}
