// The movie's sound track through the mixer: each sound segment of the edit list plays its source
// file's sound from the segment's source time, through the movie window's decoder and ring.
#include <algorithm>
#include <memory>
#include <string>

#include "platform/audio/mixer.h"
#include "platform/media/movie_media.h"
#include "platform/media/movie_model.h"

namespace qt {

struct MovieSoundPlayer {
  std::unique_ptr<platform::media::MovieSound> sound;
  std::string host_path;  // the file `sound` decodes
  std::string failed;     // a file whose sound could not be opened (not tried again)
  bool playing = false;
  // The segment playing, and the time base's jump count when it started.
  const platform::media::SourceStream* source = nullptr;
  TimeValue64 segment_start = 0;
  TimeValue64 source_start = 0;
  TimeValue64 segment_duration = 0;
  std::uint64_t jumps = 0;
  std::int16_t volume = 0x100;
};

namespace {

constexpr std::size_t kSoundAhead = win::audio::kOutputRate;  // one second decoded ahead

float GainOf(std::int16_t volume) { return volume <= 0 ? 0.0f : static_cast<float>(volume) / 256.0f; }

const TrackRecord* SoundTrack(const MovieRecord& movie) {
  for (const auto& t : movie.tracks) {
    if (t->enabled && t->media_type == SoundMediaType) return t.get();
  }
  return nullptr;
}

// The sound segment at `time`: its index in the edits and its start in movie time; null in a gap.
const Segment* SegmentAt(const TrackRecord& track, TimeValue64 time, TimeValue64* start) {
  TimeValue64 at = 0;
  for (const Segment& s : track.edits) {
    if (time >= at && time < at + s.duration) {
      *start = at;
      return s.source ? &s : nullptr;
    }
    at += s.duration;
  }
  return nullptr;
}

void Silence(MovieSoundPlayer& p) {
  if (p.playing && p.sound) p.sound->Stop();
  p.playing = false;
}

}  // namespace

void ServiceMovieSound(MovieRecord& movie) {
  const TimeValue64 now = movie.Now();
  const TrackRecord* track = SoundTrack(movie);
  TimeValue64 start = 0;
  const Segment* segment = track && movie.rate == fixed1 ? SegmentAt(*track, now, &start) : nullptr;
  if (!segment || segment->source->Type() != SoundMediaType) {
    if (movie.sound) Silence(*movie.sound);
    return;
  }
  if (!movie.sound) movie.sound = std::make_shared<MovieSoundPlayer>();
  MovieSoundPlayer& p = *movie.sound;
  const bool same = p.playing && p.source == segment->source.get() && p.segment_start == start &&
                    p.source_start == segment->source_start && p.segment_duration == segment->duration &&
                    p.jumps == movie.jumps;
  if (same) {
    if (p.volume != movie.volume) p.sound->SetGain(GainOf(movie.volume));
    p.volume = movie.volume;
    // Under a paced output the mixer takes what the clock has reached first, so that the ring
    // makes room for what comes next.
    win::audio::GetMixer().SyncToClock();
    p.sound->Fill(kSoundAhead);
    return;
  }
  Silence(p);
  const std::string& host = segment->source->HostPath();
  if (!p.sound || p.host_path != host) {
    if (host == p.failed) return;
    p.sound = platform::media::MovieSound::Open(host);
    p.host_path = p.sound ? host : std::string();
    if (!p.sound) {
      p.failed = host;
      return;
    }
  }
  const TimeValue64 source_time = segment->source_start + (now - start);
  p.sound->SetGain(GainOf(movie.volume));
  p.sound->SeekTo(source_time * 1000 / kMovieTimeScale);
  p.sound->Fill(kSoundAhead);
  p.sound->Start();
  p.playing = true;
  p.source = segment->source.get();
  p.segment_start = start;
  p.source_start = segment->source_start;
  p.segment_duration = segment->duration;
  p.jumps = movie.jumps;
  p.volume = movie.volume;
}

}  // namespace qt
