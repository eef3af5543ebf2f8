// Shared libraries opened the first time a feature needs them rather than at process start, so a
// run that never plays a movie or a song never pays for relocating the libraries behind them.
//
// A set lists its files in load order by soname (the one the program was built against; never a
// path). Each is opened with RTLD_NOW | RTLD_LOCAL; the environment variable named beside a file
// may name another file to open instead (tests point it at one that does not exist). The set
// loads whole or not at all, and only the first Load tries: later calls give the same answer. A
// failure is reported once on standard error with the loader's reason.
//
// A back-end's source defines each library function it calls, under the library's own name and
// declaration, forwarding through a pointer that its binder fills from the set; the entry points
// of the feature ask Load first and fail with their ordinary error when it answers false. The
// sanitizer and fuzz builds link the libraries as well (marquee_link_at_start in
// cmake/Marquee.cmake); the set then finds them already loaded.
#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <span>

namespace platform {

struct LazyLibraryFile {
  const char* soname;
  const char* setting;  // environment variable naming a file to open instead
};

class LazyLibrarySet {
 public:
  static constexpr std::size_t kMaxFiles = 8;
  // Fills the call pointers once every file is open; false when a symbol is missing.
  using Binder = bool (*)(LazyLibrarySet& set);

  constexpr LazyLibrarySet(std::span<const LazyLibraryFile> files, Binder binder) : files_(files), binder_(binder) {}
  LazyLibrarySet(const LazyLibrarySet&) = delete;
  LazyLibrarySet& operator=(const LazyLibrarySet&) = delete;

  // True once every file is open and every call bound.
  bool Load() {
    if (ready_.load(std::memory_order_acquire)) return true;
    std::call_once(once_, [this] { ready_.store(LoadAll(), std::memory_order_release); });
    return ready_.load(std::memory_order_acquire);
  }

  // Binds slot to the function name of the set's file-th file (for binders).
  template <typename Function>
  bool Bind(std::size_t file, const char* name, Function*& slot) {
    void* symbol = Symbol(file, name);
    slot = reinterpret_cast<Function*>(symbol);
    if (symbol == nullptr && missing_ == nullptr) missing_ = name;
    return symbol != nullptr;
  }

 private:
  bool LoadAll();
  void CloseAll();
  void* Symbol(std::size_t file, const char* name);

  std::span<const LazyLibraryFile> files_;
  Binder binder_;
  void* handles_[kMaxFiles] = {};
  const char* missing_ = nullptr;
  std::once_flag once_;
  std::atomic<bool> ready_{false};
};

}  // namespace platform

// A back-end lists its calls as F(file, result, name, (parameters), (arguments), failed), where
// failed is what the call answers when the set is not loaded, and builds from the list:
//   struct Calls { LIST(MARQUEE_LAZY_SLOT) } g_calls;           the pointers
//   bool Bind(LazyLibrarySet& set) { return true LIST(MARQUEE_LAZY_BIND); }
//   LIST(forward), forward(...) being MARQUEE_LAZY_FORWARD(MARQUEE_LAZY_HIDDEN, set, g_calls, ...)
// Hidden forwarders never stand in for a library's own functions when a program also links the
// library (a benchmark that compares with it); a header that declares its functions with default
// visibility keeps that visibility (pass nothing), and the forwarders still reach the library.
#define MARQUEE_LAZY_HIDDEN __attribute__((visibility("hidden")))
#define MARQUEE_LAZY_SLOT(file, result, name, parameters, arguments, failed) decltype(&::name) name = nullptr;
#define MARQUEE_LAZY_BIND(file, result, name, parameters, arguments, failed) &&set.Bind(file, #name, g_calls.name)
#define MARQUEE_LAZY_FORWARD(visibility, library, calls, result, name, parameters, arguments, failed) \
  extern "C" visibility result name parameters {                                                   \
    if (!(library).Load()) return failed;                                                          \
    return (calls).name arguments;                                                                 \
  }
