/*
 * Speaks text handed to a COM object and tells the client when speech starts and ends. Speak turns
 * the text into UTF-8 and queues a job; one worker thread synthesises it with eSpeak NG and puts
 * the samples on a playing list, from which the mixer pulls. The worker then looks at what has
 * been mixed and posts messages to a window made by Register, whose procedure calls the client's
 * sink. Register must come before Speak. A shared Site ties these parts together and outlives the
 * COM object while speech for it is still queued.
 */
#include "platform/media/voice_text.h"

#include <espeak-ng/speak_lib.h>

#include "platform/media/exit_park.h"
#include "platform/media/media_libraries.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/audio/mixer.h"
#include "platform/base/event.h"
#include "platform/base/thread.h"
#include "platform/base/virtual_clock.h"
#include "platform/base/wait.h"
#include "platform/window/def_window_proc.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"
#include "platform/window/window_messages.h"
#include "platform/window/window_styles.h"

namespace win {

const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const CLSID CLSID_VTxt = {0xF1DC95A0, 0x0BA7, 0x11CE, {0xA1, 0x66, 0x00, 0xAA, 0x00, 0x4C, 0xD6, 0x5C}};
const IID IID_IVoiceText = {0xC4FE8740, 0xE093, 0x11CD, {0xA1, 0x66, 0x00, 0xAA, 0x00, 0x4C, 0xD6, 0x5C}};
const IID IID_IVTxtAttributes = {0x6A8D6140, 0xE095, 0x11CD, {0xA1, 0x66, 0x00, 0xAA, 0x00, 0x4C, 0xD6, 0x5C}};
const IID IID_IVTxtDialogs = {0xD6469210, 0xE095, 0x11CD, {0xA1, 0x66, 0x00, 0xAA, 0x00, 0x4C, 0xD6, 0x5C}};
const IID IID_IVTxtSecond = {0x1D59DED1, 0xE367, 0x11D1, {0xBE, 0xD7, 0x00, 0x60, 0x08, 0x31, 0x7C, 0xE8}};
const IID IID_IVTxtNotifySink = {0xFD3A2430, 0xE090, 0x11CD, {0xA1, 0x66, 0x00, 0xAA, 0x00, 0x4C, 0xD6, 0x5C}};

namespace {

// Windows-1252 bytes 0x80 to 0x9F (0 where the code page has no character: mapped to themselves).
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Outside 0x80 to 0x9F a Windows-1252 byte equals its Unicode value; inside, the table decides, so
// 0x80 becomes 0x20AC, the euro sign.
char16_t Widen(unsigned char c) { return c >= 0x80 && c < 0xA0 ? kCp1252High[c - 0x80] : c; }

}  // namespace

// Each byte makes exactly one wide character, so the needed length is known without converting.
// Code pages other than CP_ACP give 0, and the flags are ignored.
int MultiByteToWideChar(UINT code_page, DWORD, const char* text, int count, WCHAR* wide, int wide_count) {
  if (code_page != CP_ACP || text == nullptr || wide_count < 0) return 0;
  // A negative count takes the text up to and including its terminator: "abc" gives 4. With a
  // count of 3 the result is 3 and no terminator is written.
  const std::size_t n = count < 0 ? std::strlen(text) + 1 : static_cast<std::size_t>(count);
  if (wide_count == 0) return static_cast<int>(n);
  // A buffer that is too short gets nothing at all, not a cut-off text.
  if (n > static_cast<std::size_t>(wide_count) || wide == nullptr) return 0;
  for (std::size_t i = 0; i < n; ++i) wide[i] = Widen(static_cast<unsigned char>(text[i]));
  return static_cast<int>(n);
}

}  // namespace win

namespace platform::media {
namespace {

constexpr win::UINT kSpeakingStarted = win::WM_USER + 0x51;
constexpr win::UINT kSpeakingDone = win::WM_USER + 0x52;
constexpr const char* kSiteWindowClass = "MarqueeVoiceTextSite";

// One registered site.
struct Site {
  std::string application;
  // Holds the reference that QueryInterface gave in Register; the server's destructor releases it.
  win::IVTxtNotifySink* sink = nullptr;
  win::HWND window = nullptr;
  std::atomic<int> pending{0};  // utterances queued and not wholly mixed
  // Cleared when the server goes. Speech still queued keeps the Site itself in memory, so the
  // worker and the mixer can go on reading this flag.
  std::atomic<bool> alive{true};
};

// Filled by the worker before it is listed, then shared with the mixer under the engine's lock.
// Pull sets started and finished; Run answers them with started_posted and done_posted, after
// which it deletes the utterance.
struct Utterance {
  std::shared_ptr<Site> site;
  std::vector<float> samples;  // mono, at the engine's rate
  std::size_t consumed = 0;
  bool started = false;   // the first sample is mixed (set by the stream)
  bool finished = false;  // the last sample is mixed
  bool started_posted = false;
  bool done_posted = false;
};

struct Job {
  std::shared_ptr<Site> site;
  std::string utf8;
  std::unique_ptr<ClockBusy> busy;  // time waits for the synthesis
};

// Reads up to the terminating zero, so text must not be null. For example 0x20AC takes the
// three-byte branch and becomes E2 82 AC.
std::string Utf8Of(const win::WCHAR* text) {
  std::string out;
  for (; *text != 0; ++text) {
    char32_t c = *text;
    if (c >= 0xD800 && c < 0xE000) c = 0xFFFD;  // the code page makes no surrogates
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// One engine serves all sites of the process. Its lists are touched from three sides: the callers
// of Speak, the mixer in Pull and the worker in Run.
class SpeechEngine final : public win::audio::StreamSource {
 public:
  static SpeechEngine* Get() {
    // Runs once. A failed start is remembered as null and not tried again.
    static SpeechEngine* engine = [] {
      auto* e = new SpeechEngine;
      if (!e->Start()) {
        delete e;
        return static_cast<SpeechEngine*>(nullptr);
      }
      return e;
    }();
    if (engine != nullptr) {
      win::audio::GetMixer().Add(&engine->channel_);
      win::audio::GetMixer().Start(&engine->channel_);
    }
    return engine;
  }

  void Queue(std::shared_ptr<Site> site, std::string utf8) {
    auto job = std::make_unique<Job>();
    job->site = std::move(site);
    job->utf8 = std::move(utf8);
    job->busy = std::make_unique<ClockBusy>();
    // Counted before the worker can see the job, so IsSpeaking answers yes right after Speak and
    // the count cannot drop below zero.
    job->site->pending.fetch_add(1);
    {
      std::lock_guard guard(lock_);
      jobs_.push_back(std::move(job));
    }
    win::SetEvent(wake_);
  }

  // Plays the listed utterances one after another without a gap. If 100 frames are wanted and the
  // first has 30 samples left, the next supplies the other 70. The return value is always the full
  // request, with silence filling what is missing.
  std::size_t Pull(float* out, std::size_t frames) override {
    std::lock_guard guard(lock_);
    std::size_t done = 0;
    for (Utterance* u : playing_) {
      if (done == frames) break;
      if (u->finished) continue;
      if (!u->site->alive.load()) {
        // Speech of a site that has gone is skipped. Both flags are set because the worker retires
        // an utterance after seeing it started as well as finished.
        u->finished = u->started = true;
        u->site->pending.fetch_sub(1);
        continue;
      }
      u->started = true;
      while (done < frames && u->consumed < u->samples.size()) {
        const float v = u->samples[u->consumed++];
        // The mono sample goes to the left and the right channel.
        out[2 * done] = v;
        out[2 * done + 1] = v;
        ++done;
      }
      // An utterance without samples gets here at once, so it still produces its start and end
      // notices.
      if (u->consumed == u->samples.size()) {
        u->finished = true;
        u->site->pending.fetch_sub(1);
      }
    }
    std::memset(out + 2 * done, 0, (frames - done) * 2 * sizeof(float));
    return frames;
  }

 private:
  SpeechEngine() : channel_(this, 22050) {}

  bool Start() {
    if (!LoadEspeak()) return false;
    // In synchronous mode eSpeak plays nothing itself: it hands the samples to the callback and
    // returns when the text is done. The option makes a failed start return an error instead of
    // ending the process.
    const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
    if (rate <= 0) return false;
    rate_ = rate;
    if (espeak_SetVoiceByName("en") != EE_OK) return false;
    espeak_SetSynthCallback(&SynthCallback);
    win::audio::GetMixer();  // made first, so the exit handler runs before it goes
    g_started = this;
    std::atexit(&AtExit);
    // An auto-reset event: a signal set while the worker is busy is kept, but several signals
    // merge into one.
    wake_ = win::CreateEvent(nullptr, win::FALSE, win::FALSE, nullptr);
    return win::_beginthreadex(nullptr, 0, &Worker, this, 0, nullptr) != 0;
  }

  static void AtExit() {
    {
      // Waits until the worker is outside the mixer. The order, exit_lock_ before lock_, is the
      // same as in Run; the reverse could deadlock.
      std::lock_guard exit_guard(g_started->exit_lock_);
      std::lock_guard guard(g_started->lock_);
      g_started->exiting_ = true;
    }
    // An idle worker waits without a timeout and would not notice the mark by itself.
    win::SetEvent(g_started->wake_);
    AwaitParked(g_started->parked_, 1);
  }

  static int SynthCallback(short* wav, int count, espeak_EVENT*) {
    // Scales 16-bit samples to the range from -1 up to just below 1, so 16384 becomes 0.5. eSpeak
    // also calls with a null buffer at the end of the text.
    if (wav != nullptr && count > 0 && g_collecting != nullptr)
      for (int i = 0; i < count; ++i) g_collecting->push_back(wav[i] / 32768.0f);
    // Zero tells eSpeak to carry on with the synthesis.
    return 0;
  }

  static unsigned Worker(void* self) {
    static_cast<SpeechEngine*>(self)->Run();
    return 0;
  }

  // The caller holds lock_. An utterance counts as work until its end notice is posted, not just
  // until its last sample is mixed.
  bool HasWorkLocked() const {
    for (const Utterance* u : playing_)
      if (!u->done_posted) return true;
    return false;
  }

  void Run() {
    for (;;) {
      win::DWORD timeout;
      {
        std::lock_guard guard(lock_);
        // Pull sets its flags without signalling the event, so the worker looks every 10 ms while
        // something plays. With nothing to do it sleeps until the event is set.
        timeout = !exiting_ && (HasWorkLocked() || !jobs_.empty()) ? 10 : win::INFINITE;
      }
      win::WaitForSingleObject(wake_, timeout);
      std::unique_ptr<Job> job;
      {
        std::unique_lock guard(lock_);
        if (exiting_) {
          // Let go before parking, or other threads would wait for a lock this thread no longer
          // gives back.
          guard.unlock();
          ParkForExit(parked_);
        }
        if (!jobs_.empty()) {
          job = std::move(jobs_.front());
          jobs_.pop_front();
        }
      }
      if (job) {
        // The whole utterance, while time waits.
        auto* u = new Utterance;
        u->site = job->site;
        g_collecting = &u->samples;
        // Runs without lock_, so the mixer can go on pulling earlier speech during a long
        // synthesis. The size includes the terminator.
        espeak_Synth(job->utf8.c_str(), job->utf8.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr);
        g_collecting = nullptr;
        std::lock_guard guard(lock_);
        playing_.push_back(u);
        // Released after the utterance is listed; any earlier and time could move on while the
        // speech was not yet ready to play.
        job->busy.reset();
      }
      {
        // Never once the process is ending: the mixer may be gone.
        std::unique_lock exit_guard(exit_lock_);
        bool exiting;
        {
          std::lock_guard guard(lock_);
          exiting = exiting_;
        }
        if (exiting) {
          exit_guard.unlock();
          ParkForExit(parked_);
        }
        // Called with exit_lock_ held but lock_ free, because Pull takes lock_.
        win::audio::GetMixer().SyncToClock();
      }
      std::lock_guard guard(lock_);
      for (Utterance* u : playing_) {
        // Each notice is posted once, and the start before the end, even when a short utterance
        // began and finished between two looks.
        if (u->started && !u->started_posted) {
          u->started_posted = true;
          if (u->site->alive.load()) win::PostMessage(u->site->window, kSpeakingStarted, 0, 0);
        }
        if (u->finished && u->started_posted && !u->done_posted) {
          u->done_posted = true;
          if (u->site->alive.load()) win::PostMessage(u->site->window, kSpeakingDone, 0, 0);
        }
      }
      // Removed from the front only, so the utterances keep their speaking order and none is
      // deleted before both its notices are dealt with.
      while (!playing_.empty() && playing_.front()->done_posted) {
        delete playing_.front();
        playing_.pop_front();
      }
      // One job is taken per round, and signals for several jobs may have merged, so the event is
      // set again for the rest.
      if (!jobs_.empty()) win::SetEvent(wake_);
    }
  }

  static inline std::vector<float>* g_collecting = nullptr;  // the worker's utterance being made
  static inline SpeechEngine* g_started = nullptr;

  std::mutex exit_lock_;  // held around the worker's calls into the mixer, and by the exit mark
  std::atomic<int> parked_{0};
  // Guards jobs_, playing_ and exiting_. Where both locks are needed, exit_lock_ is taken first.
  std::mutex lock_;
  std::deque<std::unique_ptr<Job>> jobs_;
  // Oldest first. The list owns the pointers, and the worker alone deletes them.
  std::deque<Utterance*> playing_;
  win::audio::StreamChannel channel_;
  win::HANDLE wake_ = nullptr;
  int rate_ = 22050;
  bool exiting_ = false;
};

std::mutex g_names_lock;
// Application names in use across the process; a name is free again when its server goes or its
// registration fails.
std::set<std::string> g_names;

// Hands the worker's two messages to the sink, so the client is called from its own message loop
// and not from the worker thread.
win::LRESULT SiteWindowProc(win::HWND window, win::UINT message, win::WPARAM wparam, win::LPARAM lparam) {
  if (message == kSpeakingStarted || message == kSpeakingDone) {
    auto* site = reinterpret_cast<Site*>(win::GetWindowLongPtr(window, win::GWLP_USERDATA));
    // The site is missing until MakeSiteWindow has stored it, and messages may already arrive
    // during creation.
    if (site != nullptr && site->sink != nullptr && site->alive.load()) {
      if (message == kSpeakingStarted) site->sink->SpeakingStarted();
      else site->sink->SpeakingDone();
    }
    return 0;
  }
  return win::DefWindowProc(window, message, wparam, lparam);
}

win::HWND MakeSiteWindow(Site* site) {
  static std::once_flag once;
  std::call_once(once, [] {
    win::WNDCLASS wc{};
    wc.lpfnWndProc = &SiteWindowProc;
    wc.lpszClassName = kSiteWindowClass;
    win::RegisterClass(&wc);
  });
  win::HWND window = win::CreateWindowEx(0, kSiteWindowClass, "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  // A plain pointer, valid because the server destroys the window while it still holds the Site.
  if (window != nullptr) win::SetWindowLongPtr(window, win::GWLP_USERDATA, reinterpret_cast<win::LONG_PTR>(site));
  return window;
}

bool SameIid(const win::IID& a, const win::IID& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The voice-text object with three further interfaces as members. These pass QueryInterface and
// the reference counting on to the owner, so all four live and die by one count.
class VoiceTextServer final : public win::IVoiceText {
 public:
  win::HRESULT QueryInterface(const win::IID& iid, void** out) override {
    if (out == nullptr) return win::E_POINTER;
    *out = nullptr;
    if (SameIid(iid, win::IID_IUnknown) || SameIid(iid, win::IID_IVoiceText)) *out = static_cast<win::IVoiceText*>(this);
    else if (SameIid(iid, win::IID_IVTxtAttributes)) *out = static_cast<win::IVTxtAttributes*>(&attributes_);
    else if (SameIid(iid, win::IID_IVTxtDialogs)) *out = static_cast<win::IVTxtDialogs*>(&dialogs_);
    else if (SameIid(iid, win::IID_IVTxtSecond)) *out = static_cast<win::IUnknown*>(&second_);
    if (*out == nullptr) return win::E_NOINTERFACE;
    AddRef();
    return 0;
  }
  win::ULONG AddRef() override { return ++count_; }
  win::ULONG Release() override {
    const win::ULONG left = --count_;
    if (left == 0) delete this;
    return left;
  }

  win::HRESULT Register(const win::WCHAR*, const win::WCHAR* application, win::IUnknown* sink, win::GUID sink_iid,
                        win::DWORD, void*) override {
    // An object registers once; a second call fails and leaves the first site alone.
    if (site_ != nullptr) return win::E_FAIL;
    if (application == nullptr || sink == nullptr) return win::E_INVALIDARG;
    std::string name = Utf8Of(application);
    {
      std::lock_guard guard(g_names_lock);
      // Inserting tests and reserves the name in one step, so two clients cannot both get it. The
      // failures below give it back.
      if (!g_names.insert(name).second) return win::E_INVALIDARG;
    }
    void* notify = nullptr;
    if (sink->QueryInterface(sink_iid, &notify) != 0 || notify == nullptr) {
      Unname(name);
      return win::E_NOINTERFACE;
    }
    auto site = std::make_shared<Site>();
    site->application = std::move(name);
    // The cast relies on sink_iid being the notify sink's identifier, since the caller chooses
    // which interface is asked for.
    site->sink = static_cast<win::IVTxtNotifySink*>(notify);
    site->window = MakeSiteWindow(site.get());
    if (site->window == nullptr) {
      site->sink->Release();
      Unname(site->application);
      return win::E_FAIL;
    }
    site_ = std::move(site);
    return 0;
  }

  // Returns as soon as the text is queued; progress is reported through the sink. Empty text
  // succeeds without queueing anything, so it brings no notices either.
  win::HRESULT Speak(const win::WCHAR* text, win::DWORD, const win::WCHAR*) override {
    if (site_ == nullptr) return win::E_FAIL;
    if (text == nullptr) return win::E_POINTER;
    if (*text == 0) return 0;
    SpeechEngine* engine = SpeechEngine::Get();
    if (engine == nullptr) return win::E_FAIL;
    engine->Queue(site_, Utf8Of(text));
    return 0;
  }

 private:
  class Attributes final : public win::IVTxtAttributes {
   public:
    explicit Attributes(VoiceTextServer* owner) : owner_(owner) {}
    win::HRESULT QueryInterface(const win::IID& iid, void** out) override { return owner_->QueryInterface(iid, out); }
    win::ULONG AddRef() override { return owner_->AddRef(); }
    win::ULONG Release() override { return owner_->Release(); }
    win::HRESULT IsSpeaking(win::BOOL* speaking) override {
      if (speaking == nullptr) return win::E_POINTER;
      // Lets the mixer catch up with the clock first, so speech that should be over by now is no
      // longer counted in pending.
      win::audio::GetMixer().SyncToClock();
      *speaking = owner_->site_ != nullptr && owner_->site_->pending.load() > 0 ? 1 : 0;
      return 0;
    }

   private:
    VoiceTextServer* owner_;
  };
  class Dialogs final : public win::IVTxtDialogs {
   public:
    explicit Dialogs(VoiceTextServer* owner) : owner_(owner) {}
    win::HRESULT QueryInterface(const win::IID& iid, void** out) override { return owner_->QueryInterface(iid, out); }
    win::ULONG AddRef() override { return owner_->AddRef(); }
    win::ULONG Release() override { return owner_->Release(); }

   private:
    VoiceTextServer* owner_;
  };
  class Second final : public win::IUnknown {
   public:
    explicit Second(VoiceTextServer* owner) : owner_(owner) {}
    win::HRESULT QueryInterface(const win::IID& iid, void** out) override { return owner_->QueryInterface(iid, out); }
    win::ULONG AddRef() override { return owner_->AddRef(); }
    win::ULONG Release() override { return owner_->Release(); }

   private:
    VoiceTextServer* owner_;
  };

  static void Unname(const std::string& name) {
    std::lock_guard guard(g_names_lock);
    g_names.erase(name);
  }

 public:
  ~VoiceTextServer() {
    if (site_ == nullptr) return;
    // Cleared before the rest, so the worker stops posting and the mixer skips this site's speech.
    // The window goes next, as its procedure uses the sink that is released after it.
    site_->alive.store(false);
    win::DestroyWindow(site_->window);
    site_->sink->Release();
    site_->sink = nullptr;
    Unname(site_->application);
  }

 private:
  // Starts at zero, so the creator must take a reference before any other use.
  win::ULONG count_ = 0;
  std::shared_ptr<Site> site_;
  Attributes attributes_{this};
  Dialogs dialogs_{this};
  Second second_{this};
};

}  // namespace

// The first call also starts the engine, with its worker thread.
bool SpeechEngineAvailable() { return SpeechEngine::Get() != nullptr; }

}  // namespace platform::media

namespace win {

HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, DWORD context, const IID& iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  // Aggregation is not supported. An engine that cannot start is reported as an unregistered
  // class, the same answer as for an unknown one.
  if (std::memcmp(&clsid, &CLSID_VTxt, sizeof clsid) != 0 || outer != nullptr ||
      (context & (CLSCTX_LOCAL_SERVER | CLSCTX_INPROC_SERVER)) == 0 || !platform::media::SpeechEngineAvailable())
    return REGDB_E_CLASSNOTREG;
  auto* server = new platform::media::VoiceTextServer;
  // A temporary reference. If the interface is found the count goes 1, 2, 1 and the caller owns
  // the object; if not, the Release below takes it from 1 to 0 and deletes it.
  server->AddRef();
  const HRESULT result = server->QueryInterface(iid, out);
  server->Release();
  return result;
}

}  // namespace win
