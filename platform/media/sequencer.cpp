// The MIDI sequencer device: a file element checked for its structure, then played by a FluidSynth
// player on the process's one synth.
#include <fluidsynth.h>

#include <cstring>
#include <string>
#include <utility>

#include "platform/audio/mixer.h"
#include "platform/media/mci_device.h"
#include "platform/media/midi_file.h"
#include "platform/media/synth_engine.h"
#include "platform/base/kernel_object.h"
#include "platform/system/file_api.h"

namespace platform::media {
namespace {

bool ReadWholeFile(const char* name, std::string& bytes) {
  win::HANDLE file = win::CreateFile(name, win::GENERIC_READ, win::FILE_SHARE_READ, nullptr, win::OPEN_EXISTING,
                                     win::FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == win::INVALID_HANDLE_VALUE) return false;
  win::DWORD high = 0;
  const win::DWORD size = win::GetFileSize(file, &high);
  bool ok = high == 0 && size != 0xFFFFFFFFu && size <= (64u << 20);
  if (ok) {
    bytes.resize(size);
    win::DWORD got = 0;
    ok = size == 0 || (win::ReadFile(file, bytes.data(), size, &got, nullptr) && got == size);
  }
  win::CloseHandle(file);
  return ok;
}

class Sequencer final : public MciDevice {
 public:
  Sequencer(SynthEngine* engine, std::string smf) : engine_(engine), smf_(std::move(smf)) {}
  ~Sequencer() override {
    std::lock_guard guard(engine_->lock());
    if (player_ == nullptr) return;
    fluid_player_stop(player_);
    delete_fluid_player(player_);
    fluid_synth_all_sounds_off(engine_->synth(), -1);
  }

  win::MCIERROR Command(win::UINT message, win::DWORD flags, win::DWORD_PTR params) override {
    // Commands act at the frame the clock has reached, so a run under a virtual clock is the same
    // every time.
    win::audio::GetMixer().SyncToClock();
    std::lock_guard guard(engine_->lock());
    switch (message) {
      case win::MCI_PLAY: {
        const auto* p = reinterpret_cast<const win::MCI_PLAY_PARMS*>(params);
        if ((flags & win::MCI_TO) != 0) return win::MCIERR_UNSUPPORTED_FUNCTION;
        if ((flags & win::MCI_FROM) != 0 && p->dwFrom != 0) return win::MCIERR_OUTOFRANGE;
        // From the start (asked for, or after an end or a stop) is a fresh player; a pause
        // resumes the one it stopped.
        if ((flags & win::MCI_FROM) != 0 || (!paused_ && !playing_) || player_ == nullptr) {
          if (!Rewind()) return win::MCIERR_OUT_OF_MEMORY;
        }
        if (fluid_player_play(player_) != FLUID_OK) return win::MCIERR_INTERNAL;
        playing_ = true;
        paused_ = false;
        return 0;
      }
      case win::MCI_PAUSE:
      case win::MCI_STOP:
        if (playing_) {
          fluid_player_stop(player_);
          fluid_synth_all_notes_off(engine_->synth(), -1);
        }
        playing_ = false;
        paused_ = message == win::MCI_PAUSE;
        return 0;
      case win::MCI_SEEK:
        if (playing_) {
          fluid_player_stop(player_);
          fluid_synth_all_notes_off(engine_->synth(), -1);
        }
        playing_ = false;
        paused_ = false;
        if ((flags & win::MCI_SEEK_TO_START) != 0 ||
            ((flags & win::MCI_TO) != 0 && reinterpret_cast<const win::MCI_SEEK_PARMS*>(params)->dwTo == 0))
          return Rewind() ? 0 : win::MCIERR_OUT_OF_MEMORY;
        return win::MCIERR_UNSUPPORTED_FUNCTION;
      case win::MCI_SET: {
        const auto* p = reinterpret_cast<const win::MCI_SET_PARMS*>(params);
        if ((flags & win::MCI_SET_TIME_FORMAT) != 0 && p->dwTimeFormat != win::MCI_FORMAT_MILLISECONDS)
          return win::MCIERR_BAD_TIME_FORMAT;
        return 0;
      }
      case win::MCI_STATUS: {
        auto* p = reinterpret_cast<win::MCI_STATUS_PARMS*>(params);
        if ((flags & win::MCI_STATUS_ITEM) == 0) return win::MCIERR_MISSING_PARAMETER;
        switch (p->dwItem) {
          case win::MCI_STATUS_MODE:
            p->dwReturn = playing_ ? win::MCI_MODE_PLAY : paused_ ? win::MCI_MODE_PAUSE : win::MCI_MODE_STOP;
            return 0;
          case win::MCI_STATUS_READY:
          case win::MCI_STATUS_MEDIA_PRESENT:
            p->dwReturn = 1;
            return 0;
          case win::MCI_STATUS_TIME_FORMAT:
            p->dwReturn = win::MCI_FORMAT_MILLISECONDS;
            return 0;
          default:
            return win::MCIERR_UNSUPPORTED_FUNCTION;
        }
      }
      default:
        return win::MCIERR_UNRECOGNIZED_COMMAND;
    }
  }

  bool Running() override { return playing_; }

  PollResult Poll() override {
    std::lock_guard guard(engine_->lock());
    if (!playing_) return PollResult::kNothing;
    // The song ends with its last event; the player itself only reports the end some time later.
    const int total = fluid_player_get_total_ticks(player_);
    const bool done = fluid_player_get_status(player_) == FLUID_PLAYER_DONE ||
                      (total > 0 && fluid_player_get_current_tick(player_) >= total);
    if (!done) return PollResult::kNothing;
    fluid_player_stop(player_);
    playing_ = false;
    return PollResult::kEnded;
  }

 private:
  // A new player at the start of the song (a seek is only seen by the player's next callback).
  bool Rewind() {
    if (player_ != nullptr) {
      fluid_player_stop(player_);
      delete_fluid_player(player_);
      player_ = nullptr;
      fluid_synth_all_notes_off(engine_->synth(), -1);
    }
    player_ = new_fluid_player(engine_->synth());
    if (player_ == nullptr) return false;
    if (fluid_player_add_mem(player_, smf_.data(), smf_.size()) != FLUID_OK) {
      delete_fluid_player(player_);
      player_ = nullptr;
      return false;
    }
    return true;
  }

  SynthEngine* engine_;
  std::string smf_;
  fluid_player_t* player_ = nullptr;
  bool playing_ = false;
  bool paused_ = false;
};

}  // namespace

std::unique_ptr<MciDevice> OpenSequencer(const char* element, win::MCIERROR* error) {
  std::string bytes;
  if (!ReadWholeFile(element, bytes)) {
    *error = win::MCIERR_FILE_NOT_FOUND;
    return nullptr;
  }
  MidiBytes smf;
  if (!FindStandardMidi(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), &smf)) {
    *error = win::MCIERR_INVALID_FILE;
    return nullptr;
  }
  SynthEngine* engine = SynthEngine::Get();
  if (engine == nullptr) {
    *error = win::MCIERR_SEQ_NOMIDIPRESENT;
    return nullptr;
  }
  return std::make_unique<Sequencer>(engine, std::string(reinterpret_cast<const char*>(smf.data), smf.size));
}

}  // namespace platform::media
