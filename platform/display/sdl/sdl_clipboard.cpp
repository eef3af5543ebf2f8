/*
 * Carries text between other threads and SDL's clipboard through fields guarded by one lock; SDL
 * is called in Service alone, with the lock released.
 */
#include "platform/display/sdl/sdl_clipboard.h"

#include <SDL.h>

namespace platform::display::sdl {

void SdlClipboard::OfferText(const std::string& utf8) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    pending_ = utf8;
    offered_ = utf8;
  }
  // After the lock is released, so the callback may take locks of its own.
  if (wake_) wake_();
}

std::uint64_t SdlClipboard::ChangeCount() {
  std::lock_guard<std::mutex> guard(lock_);
  return changes_;
}

std::string SdlClipboard::Text() {
  std::lock_guard<std::mutex> guard(lock_);
  return text_;
}

void SdlClipboard::NoteUpdate() {
  std::lock_guard<std::mutex> guard(lock_);
  read_ = true;
}

void SdlClipboard::Service() {
  std::optional<std::string> put;
  bool read = false;
  {
    std::lock_guard<std::mutex> guard(lock_);
    put.swap(pending_);
    read = read_;
    read_ = false;
  }
  // Put before reading: a read in the same call then finds the offered text and drops it as an
  // echo.
  if (put) SDL_SetClipboardText(put->c_str());
  if (!read || !SDL_HasClipboardText()) return;
  char* text = SDL_GetClipboardText();
  if (!text) return;
  std::string now(text);
  SDL_free(text);
  std::lock_guard<std::mutex> guard(lock_);
  // Neither our own text nor a repeat counts as a change, so ChangeCount stays.
  if (now == offered_ || now == text_) return;
  text_ = std::move(now);
  ++changes_;
}

}  // namespace platform::display::sdl
