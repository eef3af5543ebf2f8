// Segment editing over the edit lists, and the process-wide scrap.
#include <algorithm>
#include <mutex>
#include <new>

#include "platform/base/clock.h"
#include "platform/media/movie_engine.h"
#include "platform/media/movie_model.h"

namespace qt {
namespace {

// The pieces of `track` over [start, start + duration), empty stretches where it has none.
std::vector<Segment> Extract(const TrackRecord* track, TimeValue64 start, TimeValue64 duration) {
  // Walks the edit list with `at` as the running start of each segment, and clips each overlap to
  // the range. One segment of 600 starting at source time 100, asked for [200, 500), gives a piece
  // of 300 starting at source time 300.
  std::vector<Segment> out;
  const TimeValue64 end = start + duration;
  TimeValue64 at = 0;
  TimeValue64 covered = start;
  if (track) {
    for (const Segment& s : track->edits) {
      const TimeValue64 from = std::max(at, start);
      const TimeValue64 to = std::min(at + s.duration, end);
      if (from < to) {
        // An empty stretch keeps source_start 0, since there is no material to offset into.
        const bool filled = s.source || s.media;
        out.push_back(Segment{to - from, s.source, filled ? s.source_start + (from - at) : 0, s.media});
        covered = to;
      }
      at += s.duration;
      if (at >= end) break;
    }
  }
  // Pads whatever the edits did not reach, so the pieces add up to `duration` even for a short or
  // null track. InsertMovieSegment relies on this to shift every track by the same amount. A zero
  // duration yields no pieces.
  if (covered < end) out.push_back(Segment{end - covered, nullptr, 0, nullptr});
  return out;
}

// Drops empty segments of no length and joins neighbours that continue each other.
void Normalise(TrackRecord* track) {
  // Builds a new list rather than erasing in place, so each segment is compared with the last one
  // kept, even across dropped ones.
  std::vector<Segment> out;
  for (const Segment& s : track->edits) {
    if (s.duration <= 0) continue;
    if (!out.empty()) {
      Segment& last = out.back();
      const bool empty = !s.source && !s.media;
      // Two filled segments join only when the second starts in the source where the first stops:
      // 200 from 100 and 400 from 300 become 600 from 100. Two empty ones join whatever their
      // source_start, which SplitAt may have moved.
      const bool joins = last.source == s.source && last.media == s.media &&
                         (empty || last.source_start + last.duration == s.source_start);
      if (joins) {
        last.duration += s.duration;
        continue;
      }
    }
    out.push_back(s);
  }
  track->edits = std::move(out);
}

// SplitAt pads a track that ends before `at`, so the pieces land at the right time. Normalise then
// heals a split that turned out not to be needed.
void Insert(TrackRecord* track, TimeValue64 at, const std::vector<Segment>& pieces) {
  const std::size_t i = track->SplitAt(at);
  track->edits.insert(track->edits.begin() + static_cast<std::ptrdiff_t>(i), pieces.begin(), pieces.end());
  Normalise(track);
}

// Rebuilds the track from what lies before and after the range: taking 200 at 300 out of a track
// of 1000 keeps [0, 300) and [500, 1000), now 800 long. A track that ends at or before `start`
// must be left alone, because Extract would pad it up to `start` with an empty stretch.
void Remove(TrackRecord* track, TimeValue64 start, TimeValue64 duration) {
  const TimeValue64 length = track->Duration();
  if (start >= length) return;
  const TimeValue64 end = std::min(start + duration, length);
  std::vector<Segment> kept = Extract(track, 0, start);
  const std::vector<Segment> tail = Extract(track, end, length - end);
  if (end < length) kept.insert(kept.end(), tail.begin(), tail.end());
  track->edits = std::move(kept);
  Normalise(track);
}

// Guards the record behind Scrap(); hold it for as long as the returned reference is in use.
std::mutex g_scrap_lock;
std::unique_ptr<MovieRecord>& Scrap() {
  // Allocated once and never destroyed, so the scrap stays usable during static destruction.
  static auto* scrap = new std::unique_ptr<MovieRecord>;
  return *scrap;
}

}  // namespace

OSErr InsertMovieSegment(Movie src, Movie dst, TimeValue srcIn, TimeValue srcDuration, TimeValue dstIn) {
  if (!IsLiveMovie(src) || !IsLiveMovie(dst)) {
    SetMoviesError(invalidMovie);
    return invalidMovie;
  }
  const TimeValue64 src_length = src->Duration();
  const TimeValue64 dst_length = dst->Duration();
  if (srcIn < 0 || srcDuration < 0 || dstIn < 0 || srcIn > src_length || dstIn > dst_length) {
    SetMoviesError(paramErr);
    return paramErr;
  }
  // A duration running past the end is cut to what the source has: 500 asked at 800 of a movie of
  // 1000 inserts 200. A start outside either movie has already been refused.
  const TimeValue64 duration = std::min<TimeValue64>(srcDuration, src_length - srcIn);
  if (duration == 0) {
    SetMoviesError(noErr);
    return noErr;
  }
  try {
    // Everything is read from the source before the destination changes (they may be one movie).
    std::vector<std::pair<const TrackRecord*, std::vector<Segment>>> pieces;
    for (const auto& t : src->tracks) pieces.emplace_back(t.get(), Extract(t.get(), srcIn, duration));
    // Marks source tracks already paired, so that two destination tracks of one type take two
    // different source tracks, in order.
    std::vector<bool> used(pieces.size(), false);
    const std::size_t existing = dst->tracks.size();
    for (std::size_t d = 0; d < existing; ++d) {
      TrackRecord* track = dst->tracks[d].get();
      const std::vector<Segment>* from = nullptr;
      for (std::size_t s = 0; s < pieces.size(); ++s) {
        if (!used[s] && pieces[s].first->media_type == track->media_type) {
          used[s] = true;
          from = &pieces[s].second;
          break;
        }
      }
      if (from) {
        // A destination track without a size takes that of the track inserted into it; one with a
        // size keeps it.
        if (track->width == 0 && track->height == 0) {
          const TrackRecord* source = nullptr;
          for (std::size_t s = 0; s < pieces.size(); ++s) {
            if (&pieces[s].second == from) source = pieces[s].first;
          }
          track->width = source->width;
          track->height = source->height;
        }
        Insert(track, dstIn, *from);
      } else {
        // A track with no counterpart gets an empty stretch of the same length, otherwise its
        // later material would run ahead of the other tracks.
        Insert(track, dstIn, {Segment{duration, nullptr, 0, nullptr}});
      }
    }
    // Source tracks left without a partner become new tracks, with an empty lead-in of dstIn so
    // that they start together with the inserted pieces.
    for (std::size_t s = 0; s < pieces.size(); ++s) {
      if (used[s]) continue;
      TrackRecord* track = dst->AddTrack(pieces[s].first->media_type, pieces[s].first->width, pieces[s].first->height);
      track->enabled = pieces[s].first->enabled;
      std::vector<Segment> all;
      if (dstIn > 0) all.push_back(Segment{dstIn, nullptr, 0, nullptr});
      all.insert(all.end(), pieces[s].second.begin(), pieces[s].second.end());
      track->edits = std::move(all);
      Normalise(track);
    }
  } catch (const std::bad_alloc&) {
    SetMoviesError(memFullErr);
    return memFullErr;
  }
  SetMoviesError(noErr);
  return noErr;
}

OSErr DeleteMovieSegment(Movie movie, TimeValue startTime, TimeValue duration) {
  if (!IsLiveMovie(movie)) {
    SetMoviesError(invalidMovie);
    return invalidMovie;
  }
  if (startTime < 0 || duration < 0) {
    SetMoviesError(paramErr);
    return paramErr;
  }
  try {
    if (duration > 0) {
      for (const auto& t : movie->tracks) Remove(t.get(), startTime, duration);
    }
  } catch (const std::bad_alloc&) {
    SetMoviesError(memFullErr);
    return memFullErr;
  }
  // Keeps the current time inside the shortened movie: at 900 of 1000, deleting 300 moves it to
  // 700.
  movie->base_value = std::min(movie->base_value, movie->Duration());
  SetMoviesError(noErr);
  return noErr;
}

Movie CopyMovieSelection(Movie movie) {
  if (!IsLiveMovie(movie)) {
    SetMoviesError(invalidMovie);
    return nullptr;
  }
  try {
    auto copy = std::make_unique<MovieRecord>();
    // The stored selection has no upper limit, so it is cut to the movie here, the start first
    // because the length depends on it.
    const TimeValue64 start = std::min(movie->selection_start, movie->Duration());
    const TimeValue64 duration = std::min(movie->selection_duration, movie->Duration() - start);
    for (const auto& t : movie->tracks) {
      TrackRecord* c = copy->AddTrack(t->media_type, t->width, t->height);
      c->enabled = t->enabled;
      // With no selection the copy still gets its tracks, with type, size and enabled state but no
      // edits.
      if (duration > 0) c->edits = Extract(t.get(), start, duration);
      Normalise(c);
    }
    Movie m = AdoptMovie(std::move(copy));
    SetMoviesError(noErr);
    return m;
  } catch (const std::bad_alloc&) {
    SetMoviesError(memFullErr);
    return nullptr;
  }
}

OSErr PutMovieOnScrap(Movie movie, long) {
  if (!IsLiveMovie(movie)) {
    SetMoviesError(invalidMovie);
    return invalidMovie;
  }
  try {
    // Cloned before the lock is taken and the scrap replaced, so running out of memory leaves the
    // old scrap in place. The scrap's record is never adopted, so it is not a live movie and
    // survives the disposal of `movie`.
    auto copy = CloneMovie(*movie);
    std::lock_guard<std::mutex> hold(g_scrap_lock);
    Scrap() = std::move(copy);
  } catch (const std::bad_alloc&) {
    SetMoviesError(memFullErr);
    return memFullErr;
  }
  SetMoviesError(noErr);
  return noErr;
}

Movie NewMovieFromScrap(long) {
  try {
    std::unique_ptr<MovieRecord> copy;
    {
      std::lock_guard<std::mutex> hold(g_scrap_lock);
      // Each call clones, so editing the result does not alter the scrap. An empty scrap answers
      // null with noErr.
      if (Scrap()) copy = CloneMovie(*Scrap());
    }
    SetMoviesError(noErr);
    return copy ? AdoptMovie(std::move(copy)) : nullptr;
  } catch (const std::bad_alloc&) {
    SetMoviesError(memFullErr);
    return nullptr;
  }
}

}  // namespace qt
