// The system clipboard under SDL: the clipboard store's seam, kept on the main thread's side.
// Other threads leave the player's text here and read what the main thread last saw; the main
// thread hands the text to SDL and reads SDL's text again when SDL says it changed.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "platform/system/clipboard.h"

namespace platform::display::sdl {

class SdlClipboard : public clipboard::SystemClipboard {
 public:
  // wake asks the main thread to call Service soon.
  explicit SdlClipboard(std::function<void()> wake) : wake_(std::move(wake)) {}

  // Any thread.
  void OfferText(const std::string& utf8) override;
  std::uint64_t ChangeCount() override;
  std::string Text() override;

  // Main thread: SDL reported a change (SDL_CLIPBOARDUPDATE).
  void NoteUpdate();
  // Main thread: gives SDL the text offered since the last call and reads SDL's after a change.
  void Service();

 private:
  std::function<void()> wake_;
  std::mutex lock_;
  std::optional<std::string> pending_;
  std::string offered_;  // what the player put there last: its own change is not another's
  std::string text_;
  std::uint64_t changes_ = 0;
  bool read_ = true;  // read SDL's text at the first Service: it may hold another program's text
};

}  // namespace platform::display::sdl
