// The CD audio device over libcdio, on the drive or image that MARQUEE_CDROM names (a device, a
// .cue or a .toc image; without it libcdio's default drive). Positions are disc times with the
// 2-second lead-in, as MCI reports them; PLAY reads CD-DA sectors on a worker into a 44,100 Hz
// stream of the mixer, up to the end of the disc (or the TO position). After PAUSE the device
// reports "stopped", as CD devices do.
#include <cdio/cdio.h>
#include <cdio/logging.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/audio/mixer.h"
#include "platform/base/event.h"
#include "platform/base/kernel_object.h"
#include "platform/base/thread.h"
#include "platform/base/virtual_clock.h"
#include "platform/base/wait.h"
#include "platform/media/exit_park.h"
#include "platform/media/mci_device.h"

namespace platform::media {
namespace {

constexpr std::uint32_t kFramesPerSector = 588;  // 2352 bytes of 16-bit stereo
constexpr std::uint32_t kLeadIn = 150;
constexpr std::uint32_t kReadSectors = 75;       // one second per read
constexpr std::uint32_t kAheadSectors = 150;     // the reader keeps two seconds ready

void SilentLog(cdio_log_level_t, const char*) {}

// The readers stop when the process ends (the mixer and the layer's clock go then).
std::mutex g_exit_lock;
bool g_exiting = false;
std::set<win::HANDLE> g_reader_wakes;
std::atomic<int> g_parked{0};

void MarkExit() {
  int readers;
  {
    std::lock_guard guard(g_exit_lock);
    g_exiting = true;
    for (win::HANDLE wake : g_reader_wakes) win::SetEvent(wake);
    readers = static_cast<int>(g_reader_wakes.size());
  }
  AwaitParked(g_parked, readers);
}

bool EndsWith(const std::string& s, const char* tail) {
  const std::size_t n = std::strlen(tail);
  if (s.size() < n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    char c = s[s.size() - n + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != tail[i]) return false;
  }
  return true;
}

std::uint32_t MsOfSector(std::uint64_t disc_sector) { return static_cast<std::uint32_t>(disc_sector * 1000 / 75); }

class CdAudio final : public MciDevice, public win::audio::StreamSource {
 public:
  CdAudio(CdIo_t* cdio, bool image) : cdio_(cdio), image_(image) {
    first_ = cdio_get_first_track_num(cdio_);
    const track_t count = cdio_get_num_tracks(cdio_);
    tracks_ = count == CDIO_INVALID_TRACK ? 0 : count;
    for (track_t t = 0; t < tracks_; ++t) {
      starts_.push_back(static_cast<std::uint32_t>(cdio_get_track_lsn(cdio_, static_cast<track_t>(first_ + t))));
      audio_.push_back(cdio_get_track_format(cdio_, static_cast<track_t>(first_ + t)) == TRACK_FORMAT_AUDIO);
    }
    leadout_ = static_cast<std::uint32_t>(cdio_get_track_lsn(cdio_, CDIO_CDROM_LEADOUT_TRACK));
    wake_ = win::CreateEvent(nullptr, win::FALSE, win::FALSE, nullptr);
    {
      std::lock_guard guard(g_exit_lock);
      g_reader_wakes.insert(wake_);
    }
    worker_ = reinterpret_cast<win::HANDLE>(win::_beginthreadex(nullptr, 0, &Reader, this, 0, nullptr));
  }

  ~CdAudio() override {
    {
      std::lock_guard guard(lock_);
      quit_ = true;
    }
    win::SetEvent(wake_);
    if (worker_ != nullptr) {
      win::WaitForSingleObject(worker_, win::INFINITE);
      win::CloseHandle(worker_);
    }
    {
      std::lock_guard guard(g_exit_lock);
      g_reader_wakes.erase(wake_);
    }
    if (channel_) win::audio::GetMixer().Remove(channel_.get());
    win::CloseHandle(wake_);
    cdio_destroy(cdio_);
  }

  bool ready() const { return tracks_ > 0 && leadout_ > starts_.front(); }

  // Mixer side: the frames the reader has made, silence when there are none.
  std::size_t Pull(float* out, std::size_t frames) override {
    std::lock_guard guard(lock_);
    std::size_t done = 0;
    if (playing_) {
      const std::size_t have = (buffer_.size() - head_) / 2;
      const std::uint64_t left = play_frames_ - consumed_;
      done = static_cast<std::size_t>(std::min<std::uint64_t>({frames, have, left}));
      for (std::size_t i = 0; i < 2 * done; ++i) out[i] = buffer_[head_ + i] / 32768.0f;
      head_ += 2 * done;
      consumed_ += done;
      if (consumed_ >= play_frames_) {
        playing_ = false;
        position_ = play_end_;
      }
    }
    std::memset(out + 2 * done, 0, (frames - done) * 2 * sizeof(float));
    return frames;
  }

  win::MCIERROR Command(win::UINT message, win::DWORD flags, win::DWORD_PTR params) override {
    win::audio::GetMixer().SyncToClock();
    switch (message) {
      case win::MCI_SET: return Set(flags, reinterpret_cast<const win::MCI_SET_PARMS*>(params));
      case win::MCI_STATUS: return Status(flags, reinterpret_cast<win::MCI_STATUS_PARMS*>(params));
      case win::MCI_PLAY: return Play(flags, reinterpret_cast<const win::MCI_PLAY_PARMS*>(params));
      case win::MCI_PAUSE:
      case win::MCI_STOP: {
        std::lock_guard guard(lock_);
        position_ = CurrentSectorLocked();
        playing_ = false;
        return 0;
      }
      case win::MCI_SEEK: {
        std::lock_guard guard(lock_);
        playing_ = false;
        position_ = (flags & win::MCI_SEEK_TO_END) != 0 ? leadout_ : starts_.front();
        return 0;
      }
      default:
        return win::MCIERR_UNRECOGNIZED_COMMAND;
    }
  }

  bool Running() override { return false; }  // plays end without notification
  PollResult Poll() override { return PollResult::kNothing; }

 private:
  static unsigned Reader(void* self) {
    static_cast<CdAudio*>(self)->Read();
    return 0;
  }

  // Keeps the sectors of the next two seconds ready, a second at a time, holding the clock while
  // it reads, so what is queued at each clock time is the same in every run.
  void Read() {
    std::vector<std::uint8_t> sectors(kReadSectors * 2352);
    for (;;) {
      // Frames due by the clock are mixed first, so the reader sees what the output has taken.
      {
        std::unique_lock exit_guard(g_exit_lock);
        if (g_exiting) {
          exit_guard.unlock();
          ParkForExit(g_parked);
        }
        win::audio::GetMixer().SyncToClock();
      }
      bool want = false;
      {
        std::lock_guard guard(lock_);
        if (quit_) return;
        want = playing_ && next_read_ < play_end_ && (buffer_.size() - head_) / 2 < kAheadSectors * kFramesPerSector;
      }
      if (!want) {
        win::WaitForSingleObject(wake_, PlayingNow() ? 10 : win::INFINITE);
        continue;
      }
      ClockBusy busy;
      std::uint32_t from, count;
      std::uint64_t generation;
      {
        std::lock_guard guard(lock_);
        from = next_read_;
        count = std::min(kReadSectors, play_end_ - next_read_);
        generation = generation_;
      }
      const bool ok = cdio_read_audio_sectors(cdio_, sectors.data(), static_cast<lsn_t>(from), count) == DRIVER_OP_SUCCESS;
      std::lock_guard guard(lock_);
      if (generation != generation_) continue;  // a new play started meanwhile
      if (head_ > 0 && 2 * head_ >= buffer_.size()) {
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(head_));
        head_ = 0;
      }
      const std::size_t values = static_cast<std::size_t>(count) * kFramesPerSector * 2;
      const std::size_t at = buffer_.size();
      buffer_.resize(at + values);
      for (std::size_t i = 0; i < values; ++i)
        buffer_[at + i] = ok ? static_cast<std::int16_t>(sectors[2 * i] | (sectors[2 * i + 1] << 8)) : 0;
      next_read_ += count;
    }
  }

  bool PlayingNow() {
    std::lock_guard guard(lock_);
    return playing_;
  }

  std::uint32_t CurrentSectorLocked() const {
    if (!playing_ && consumed_ == 0) return position_;
    return play_start_ + static_cast<std::uint32_t>(consumed_ / kFramesPerSector);
  }

  std::uint32_t CurrentSector() {
    std::lock_guard guard(lock_);
    return playing_ ? CurrentSectorLocked() : position_;
  }

  // 1-based track holding a sector (0 before the first).
  std::uint32_t TrackAt(std::uint32_t sector) const {
    std::uint32_t track = 0;
    for (std::uint32_t t = 0; t < tracks_; ++t)
      if (sector >= starts_[t]) track = t + 1;
    return track;
  }

  std::uint32_t TrackEnd(std::uint32_t track) const { return track < tracks_ ? starts_[track] : leadout_; }

  bool ValidTrack(std::uint32_t t) const { return t >= 1 && t <= tracks_; }

  win::MCIERROR Set(win::DWORD flags, const win::MCI_SET_PARMS* p) {
    if ((flags & win::MCI_SET_TIME_FORMAT) != 0) {
      if (p->dwTimeFormat != win::MCI_FORMAT_MILLISECONDS && p->dwTimeFormat != win::MCI_FORMAT_TMSF)
        return win::MCIERR_BAD_TIME_FORMAT;
      format_ = p->dwTimeFormat;
    }
    if ((flags & (win::MCI_SET_DOOR_OPEN | win::MCI_SET_DOOR_CLOSED)) != 0) {
      if (image_) return 0;  // an image has no tray
      std::lock_guard guard(lock_);
      playing_ = false;
      if ((flags & win::MCI_SET_DOOR_OPEN) != 0) {
        door_open_ = cdio_eject_media(&cdio_) == DRIVER_OP_SUCCESS || door_open_;
        return cdio_ == nullptr || door_open_ ? 0 : win::MCIERR_HARDWARE;
      }
      door_open_ = false;
      return 0;
    }
    return 0;
  }

  win::DWORD_PTR Time(std::uint32_t sector, std::uint32_t track) const {
    if (format_ == win::MCI_FORMAT_MILLISECONDS) return MsOfSector(sector + kLeadIn);
    const std::uint32_t offset = track >= 1 ? sector - starts_[track - 1] : 0;
    return win::MCI_MAKE_TMSF(track, offset / 4500, (offset / 75) % 60, offset % 75);
  }

  win::DWORD_PTR Length(std::uint32_t sectors) const {
    if (format_ == win::MCI_FORMAT_MILLISECONDS) return MsOfSector(sectors);
    return (sectors / 4500) | (((sectors / 75) % 60) << 8) | ((sectors % 75) << 16);
  }

  win::MCIERROR Status(win::DWORD flags, win::MCI_STATUS_PARMS* p) {
    if ((flags & win::MCI_STATUS_ITEM) == 0) return win::MCIERR_MISSING_PARAMETER;
    const bool track_given = (flags & win::MCI_TRACK) != 0;
    if (track_given && !ValidTrack(p->dwTrack)) return win::MCIERR_OUTOFRANGE;
    switch (p->dwItem) {
      case win::MCI_STATUS_NUMBER_OF_TRACKS:
        p->dwReturn = tracks_;
        return 0;
      case win::MCI_STATUS_LENGTH:
        p->dwReturn = track_given ? Length(TrackEnd(p->dwTrack) - starts_[p->dwTrack - 1]) : Length(leadout_ - starts_.front());
        return 0;
      case win::MCI_STATUS_POSITION: {
        if (track_given) {
          p->dwReturn = Time(starts_[p->dwTrack - 1], p->dwTrack);
          return 0;
        }
        const std::uint32_t sector = CurrentSector();
        p->dwReturn = Time(sector, TrackAt(sector));
        return 0;
      }
      case win::MCI_STATUS_MODE:
        p->dwReturn = door_open_ ? win::MCI_MODE_OPEN : PlayingNow() ? win::MCI_MODE_PLAY : win::MCI_MODE_STOP;
        return 0;
      case win::MCI_STATUS_MEDIA_PRESENT:
        p->dwReturn = door_open_ ? 0 : 1;
        return 0;
      case win::MCI_STATUS_READY:
        p->dwReturn = 1;
        return 0;
      case win::MCI_STATUS_TIME_FORMAT:
        p->dwReturn = format_;
        return 0;
      case win::MCI_STATUS_CURRENT_TRACK:
        p->dwReturn = std::max<std::uint32_t>(1, TrackAt(CurrentSector()));
        return 0;
      case win::MCI_CDA_STATUS_TYPE_TRACK:
        if (!track_given) return win::MCIERR_MISSING_PARAMETER;
        p->dwReturn = audio_[p->dwTrack - 1] ? win::MCI_CDA_TRACK_AUDIO : win::MCI_CDA_TRACK_OTHER;
        return 0;
      default:
        return win::MCIERR_UNSUPPORTED_FUNCTION;
    }
  }

  // A position in the current time format as a sector; false when it is off the disc.
  bool SectorOf(win::DWORD value, std::uint32_t* sector) const {
    std::uint64_t s;
    if (format_ == win::MCI_FORMAT_MILLISECONDS) {
      // Rounded up, so a position read back in ms names the sector it came from.
      const std::uint64_t disc = (std::uint64_t{value} * 75 + 999) / 1000;
      if (disc < kLeadIn) return false;
      s = disc - kLeadIn;
    } else {
      const std::uint32_t t = win::MCI_TMSF_TRACK(value);
      if (!ValidTrack(t)) return false;
      s = std::uint64_t{starts_[t - 1]} + win::MCI_TMSF_MINUTE(value) * 4500u + win::MCI_TMSF_SECOND(value) * 75u +
          win::MCI_TMSF_FRAME(value);
    }
    if (s < starts_.front() || s > leadout_) return false;
    *sector = static_cast<std::uint32_t>(s);
    return true;
  }

  win::MCIERROR Play(win::DWORD flags, const win::MCI_PLAY_PARMS* p) {
    if (door_open_) return win::MCIERR_DEVICE_NOT_READY;
    std::uint32_t from = CurrentSector(), to = leadout_;
    if ((flags & win::MCI_FROM) != 0 && !SectorOf(p->dwFrom, &from)) return win::MCIERR_OUTOFRANGE;
    if ((flags & win::MCI_TO) != 0 && !SectorOf(p->dwTo, &to)) return win::MCIERR_OUTOFRANGE;
    if (to < from || from >= leadout_) return win::MCIERR_OUTOFRANGE;
    // Each play has a channel of its own that starts at the clock's frame, so the first frame of
    // the play is the first of its sector.
    if (channel_) win::audio::GetMixer().Remove(channel_.get());
    channel_.reset();
    {
      std::lock_guard guard(lock_);
      ++generation_;
      buffer_.clear();
      head_ = 0;
      play_start_ = from;
      position_ = from;
      play_end_ = to;
      next_read_ = from;
      play_frames_ = std::uint64_t{to - from} * kFramesPerSector;
      consumed_ = 0;
      playing_ = play_frames_ > 0;
    }
    // The first second is read before the play returns, while time waits.
    ClockBusy busy;
    win::SetEvent(wake_);
    for (;;) {
      std::lock_guard guard(lock_);
      if (!playing_ || next_read_ >= play_end_ || next_read_ >= play_start_ + std::min(kReadSectors, play_end_ - play_start_)) break;
      lock_.unlock();
      win::Sleep(0);
      lock_.lock();
    }
    channel_ = std::make_unique<win::audio::StreamChannel>(this, win::audio::kOutputRate);
    win::audio::GetMixer().Add(channel_.get());
    win::audio::GetMixer().Start(channel_.get());
    return 0;
  }

  CdIo_t* cdio_;
  bool image_;
  track_t first_ = 1;
  std::uint32_t tracks_ = 0;
  std::vector<std::uint32_t> starts_;  // sectors without the lead-in
  std::vector<bool> audio_;
  std::uint32_t leadout_ = 0;
  win::DWORD format_ = win::MCI_FORMAT_MILLISECONDS;
  bool door_open_ = false;

  std::mutex lock_;  // the play state below, shared with the reader and the mixer
  bool playing_ = false;
  bool quit_ = false;
  std::uint64_t generation_ = 0;
  std::uint32_t position_ = 0;    // where a stopped device stands
  std::uint32_t play_start_ = 0;
  std::uint32_t play_end_ = 0;
  std::uint32_t next_read_ = 0;
  std::uint64_t play_frames_ = 0;
  std::uint64_t consumed_ = 0;
  std::vector<std::int16_t> buffer_;
  std::size_t head_ = 0;

  std::unique_ptr<win::audio::StreamChannel> channel_;
  win::HANDLE wake_ = nullptr;
  win::HANDLE worker_ = nullptr;
};

}  // namespace

std::unique_ptr<MciDevice> OpenCdAudio(win::MCIERROR* error) {
  static std::once_flag once;
  std::call_once(once, [] {
    cdio_log_set_handler(&SilentLog);
    win::audio::GetMixer();  // made first, so the exit mark comes before it goes
    std::atexit(&MarkExit);
  });
  const char* setting = std::getenv("MARQUEE_CDROM");
  const std::string source = setting != nullptr ? setting : "";
  CdIo_t* cdio = nullptr;
  bool image = false;
  if (source.empty()) {
    cdio = cdio_open(nullptr, DRIVER_DEVICE);
  } else if (EndsWith(source, ".cue")) {
    cdio = cdio_open_cue(source.c_str());
    image = true;
  } else if (EndsWith(source, ".toc")) {
    cdio = cdio_open_cdrdao(source.c_str());
    image = true;
  } else {
    cdio = cdio_open(source.c_str(), DRIVER_DEVICE);
  }
  if (cdio == nullptr) {
    *error = win::MCIERR_DEVICE_NOT_READY;
    return nullptr;
  }
  auto device = std::make_unique<CdAudio>(cdio, image);
  if (!device->ready()) {
    *error = win::MCIERR_DEVICE_NOT_READY;
    return nullptr;
  }
  return device;
}

}  // namespace platform::media
