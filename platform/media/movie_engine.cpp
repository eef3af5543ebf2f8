/*
 * Keeps movies as tracks of edit segments, opens them from files, answers queries about them and
 * runs their clock. Movies become live through AdoptMovie and end in DisposeMovie; the public
 * calls check a handle against the live set before using it and report through one process-wide
 * error. Time is not ticked: a movie stores a base time and the clock reading at which it held,
 * and MovieRecord::Now derives the current time from these and the rate. Calls that change the
 * rate, selection or looping must therefore first fold the elapsed time into the base.
 */
#include "platform/media/movie_engine.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <string>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/mathematics.h>
}

#include "platform/base/clock.h"
#include "platform/media/media_libraries.h"
#include "platform/media/movie_compress.h"
#include "platform/media/movie_model.h"
#include "platform/system/path_map.h"

namespace qt {
namespace {

// Shared by all threads, each call overwriting the last result. Relaxed order is enough because no
// other data is published through it.
std::atomic<OSErr> g_error{noErr};

// `lock` guards every field here, but not the contents of the movies. It is not recursive, so
// IsLiveMovie and AdoptMovie must not be called while it is held.
struct EngineState {
  std::mutex lock;
  bool qtml = false;
  bool movies = false;
  std::set<Movie> live;
  std::map<std::int16_t, std::string> open_files;  // reference number -> host path
  std::int16_t next_file = 1;
};

EngineState& State() {
  static EngineState* state = new EngineState;  // lives for the process: movies may outlive statics
  return *state;
}

// The first byte is the length and the text follows without a terminator: 3, 'a', 'b', 'c' gives
// "abc".
std::string SpecName(const unsigned char* name) { return std::string(reinterpret_cast<const char*>(name + 1), name[0]); }

// The host path of a Windows name; empty with fnfErr when the name cannot be resolved.
std::string HostOf(const std::string& name, OSErr* error) {
  // A name that resolves to a file that does not exist gives its path together with fnfErr, so
  // callers must look at the error and not just at the path.
  win::paths::HostPath host;
  if (name.empty() || win::paths::ResolveToHost(name, host) != 0) {
    *error = fnfErr;
    return {};
  }
  *error = host.exists ? noErr : fnfErr;
  return host.path;
}

// Saturates rather than wraps, so a time too long for 32 bits does not turn negative.
TimeValue ClampTime(TimeValue64 t) {
  return static_cast<TimeValue>(std::clamp<TimeValue64>(t, INT32_MIN, INT32_MAX));
}

}  // namespace

void SetMoviesError(OSErr error) { g_error.store(error, std::memory_order_relaxed); }
OSErr GetMoviesError() { return g_error.load(std::memory_order_relaxed); }

// Looks the pointer up without dereferencing it, so a disposed handle can be asked about. The
// answer does not keep the movie alive after the lock is released.
bool IsLiveMovie(Movie movie) {
  if (!movie) return false;
  std::lock_guard<std::mutex> hold(State().lock);
  return State().live.count(movie) != 0;
}

// A snapshot, so the caller can walk the movies without holding the lock; one may be disposed
// meanwhile.
std::vector<Movie> LiveMovies() {
  std::lock_guard<std::mutex> hold(State().lock);
  return std::vector<Movie>(State().live.begin(), State().live.end());
}

// Takes ownership over from the unique_ptr; from here on the movie is freed by DisposeMovie. The
// clock base is set before the handle enters the live set, so no other thread finds it unset
// there.
Movie AdoptMovie(std::unique_ptr<MovieRecord> movie) {
  Movie m = movie.release();
  m->base_ms = platform::NowMs();
  std::lock_guard<std::mutex> hold(State().lock);
  State().live.insert(m);
  return m;
}

// Start and end.

OSErr InitializeQTML(long) {
  std::lock_guard<std::mutex> hold(State().lock);
  // The order matters: the version call needs the library loaded, and && skips it when loading
  // failed.
  State().qtml = platform::media::LoadFfmpeg() && avformat_version() != 0;
  return State().qtml ? noErr : featureUnsupported;
}

// Clears only the flag: live movies and open file numbers stay, but EnterMovies answers paramErr
// until InitializeQTML succeeds again.
void TerminateQTML() {
  std::lock_guard<std::mutex> hold(State().lock);
  State().qtml = false;
}

OSErr EnterMovies() {
  std::lock_guard<std::mutex> hold(State().lock);
  if (!State().qtml) return paramErr;
  State().movies = true;
  return noErr;
}

void ExitMovies() {
  std::lock_guard<std::mutex> hold(State().lock);
  State().movies = false;
}

OSErr InitializeQTVR() { return qtvrLibraryLoadErr; }
void TerminateQTVR() {}

// Files.

OSErr FSMakeFSSpec(std::int16_t vRefNum, std::int32_t dirID, ConstStr255Param name, FSSpec* spec) {
  if (!name || !spec) {
    SetMoviesError(paramErr);
    return paramErr;
  }
  // The spec is filled in before the name is looked up, so a file not found answers fnfErr but
  // still leaves a complete spec.
  spec->vRefNum = vRefNum;
  spec->parID = dirID;
  // The extra byte is the length byte itself: a name of 3 characters copies 4 bytes.
  std::memcpy(spec->name, name, static_cast<std::size_t>(name[0]) + 1);
  OSErr error = noErr;
  HostOf(SpecName(name), &error);
  return error;
}

OSErr FSSpecToNativePathName(const FSSpec* spec, char* buffer, long bufferSize, long) {
  std::string full;
  // The size test counts the terminator, so a path of 20 characters needs a buffer of 21. On
  // failure a usable buffer is left as an empty string, never a cut path.
  if (!spec || !buffer || bufferSize <= 0 || spec->name[0] == 0 ||
      win::paths::MakeFullPath(SpecName(spec->name), full) != 0 || full.size() + 1 > static_cast<std::size_t>(bufferSize)) {
    if (buffer && bufferSize > 0) buffer[0] = '\0';
    return paramErr;
  }
  std::memcpy(buffer, full.c_str(), full.size() + 1);
  return noErr;
}

OSErr OpenMovieFile(const FSSpec* file, std::int16_t* resRefNum, SInt8 permission) {
  OSErr error = paramErr;
  // Only reading is supported; another permission answers paramErr. Nothing is opened on the host
  // here: the number just stands for the path until NewMovieFromFile reads it.
  if (file && resRefNum && permission == fsRdPerm) {
    const std::string host = HostOf(SpecName(file->name), &error);
    if (error == noErr) {
      EngineState& s = State();
      // Numbers handed out are positive and not in use. After 32767 the counter turns negative,
      // and the loop walks it back up to the next free positive number.
      std::lock_guard<std::mutex> hold(s.lock);
      while (s.next_file <= 0 || s.open_files.count(s.next_file)) s.next_file = static_cast<std::int16_t>(s.next_file + 1);
      *resRefNum = s.next_file;
      s.open_files[s.next_file] = host;
      s.next_file = static_cast<std::int16_t>(s.next_file + 1);
    }
  }
  SetMoviesError(error);
  return error;
}

OSErr CloseMovieFile(std::int16_t resRefNum) {
  std::lock_guard<std::mutex> hold(State().lock);
  // Closing keeps the error of the movie just read from the file for the caller to see.
  if (State().open_files.erase(resRefNum)) return noErr;
  SetMoviesError(paramErr);
  return paramErr;
}

OSErr NewMovieFromFile(Movie* movie, std::int16_t resRefNum, std::int16_t*, unsigned char*, std::int16_t,
                       Boolean* dataRefWasChanged) {
  if (dataRefWasChanged) *dataRefWasChanged = 0;
  if (!movie) {
    SetMoviesError(paramErr);
    return paramErr;
  }
  *movie = nullptr;
  // The path is copied out so that probing, which may be slow, runs without the lock. The movie
  // also no longer depends on the file number, which may be closed afterwards.
  std::string host;
  {
    std::lock_guard<std::mutex> hold(State().lock);
    const auto it = State().open_files.find(resRefNum);
    if (it == State().open_files.end()) {
      SetMoviesError(paramErr);
      return paramErr;
    }
    host = it->second;
  }
  OSErr error = noErr;
  try {
    const auto streams = platform::media::ProbeMovieFile(host, &error);
    // Without streams the movie stays null and the error is the one the probe left. With at least
    // one, the error is reset to noErr.
    if (!streams.empty()) {
      auto m = std::make_unique<MovieRecord>();
      for (const auto& s : streams) {
        TrackRecord* t = m->AddTrack(s->Type(), s->Width() * fixed1, s->Height() * fixed1);
        // Each track starts as one segment showing the whole stream from its beginning. A stream
        // without a duration gives a track with no edits, which still counts as a track.
        if (s->Duration() > 0) t->edits.push_back(Segment{s->Duration(), s, 0, nullptr});
      }
      *movie = AdoptMovie(std::move(m));
      error = noErr;
    }
  } catch (const std::bad_alloc&) {
    error = memFullErr;
  }
  SetMoviesError(error);
  return error;
}

Movie NewMovie(long) {
  try {
    Movie m = AdoptMovie(std::make_unique<MovieRecord>());
    SetMoviesError(noErr);
    return m;
  } catch (const std::bad_alloc&) {
    SetMoviesError(memFullErr);
    return nullptr;
  }
}

void DisposeMovie(Movie movie) {
  {
    std::lock_guard<std::mutex> hold(State().lock);
    // Testing and removing in one step under the lock means only one of two disposals of the same
    // movie gets to delete it.
    if (!movie || !State().live.erase(movie)) {
      SetMoviesError(invalidMovie);
      return;
    }
  }
  delete movie;
  SetMoviesError(noErr);
}

// The model.

TimeValue64 TrackRecord::Duration() const {
  TimeValue64 total = 0;
  for (const Segment& s : edits) total += s.duration;
  return total;
}

// Each segment owns its start but not its end: after a segment of 300, time 300 belongs to the
// next one. Null comes back for a gap, for a segment backed by `media` and for times past the end,
// and *source_time is then left unset.
const Segment* TrackRecord::SegmentAt(TimeValue64 time, TimeValue64* source_time) const {
  if (time < 0) return nullptr;
  TimeValue64 at = 0;
  for (const Segment& s : edits) {
    if (time < at + s.duration) {
      if (!s.source) return nullptr;
      *source_time = s.source_start + (time - at);
      return &s;
    }
    at += s.duration;
  }
  return nullptr;
}

// Makes a segment boundary at `time` and returns the index to insert at. A segment of 600 from
// source 100, split at 200, becomes 200 from 100 and 400 from 300, and the answer is 1. `time`
// must not be negative; callers check that.
std::size_t TrackRecord::SplitAt(TimeValue64 time) {
  TimeValue64 at = 0;
  for (std::size_t i = 0; i < edits.size(); ++i) {
    if (time == at) return i;
    if (time < at + edits[i].duration) {
      Segment tail = edits[i];
      const TimeValue64 head = time - at;
      edits[i].duration = head;
      tail.duration -= head;
      tail.source_start += head;
      edits.insert(edits.begin() + static_cast<std::ptrdiff_t>(i) + 1, tail);
      return i + 1;
    }
    at += edits[i].duration;
  }
  // Past the end, the gap is filled with an empty segment so that the boundary exists; exactly at
  // the end nothing is added.
  if (time > at) edits.push_back(Segment{time - at, nullptr, 0, nullptr});
  return edits.size();
}

// The longest track decides; shorter ones simply end earlier.
TimeValue64 MovieRecord::Duration() const {
  TimeValue64 d = 0;
  for (const auto& t : tracks) d = std::max(d, t->Duration());
  return d;
}

// The movie owns the track. The pointer stays valid as more tracks are added, because the vector
// holds pointers and not the records.
TrackRecord* MovieRecord::AddTrack(OSType type, Fixed width, Fixed height) {
  auto t = std::make_unique<TrackRecord>();
  t->movie = this;
  t->media_type = type;
  t->width = width;
  t->height = height;
  tracks.push_back(std::move(t));
  return tracks.back().get();
}

// Not a plain getter: reaching a limit here moves the base, and either wraps the time or stops the
// movie.
TimeValue64 MovieRecord::Now() {
  const std::uint64_t now = platform::NowMs();
  TimeValue64 lo = 0;
  TimeValue64 hi = Duration();
  if (play_selection && selection_duration > 0) {
    // Playing only the selection narrows the limits to it, cut to the movie's length, so a
    // selection beyond the end leaves an empty range.
    lo = std::clamp<TimeValue64>(selection_start, 0, hi);
    hi = std::clamp<TimeValue64>(selection_start + selection_duration, lo, hi);
  }
  if (rate == 0) return base_value;
  const std::int64_t elapsed = static_cast<std::int64_t>(now - base_ms);
  // 1500 ms at twice normal speed (2 * fixed1) gives 3 * kMovieTimeScale, three seconds of movie
  // time. The rate goes in as a magnitude and its sign is applied afterwards.
  const TimeValue64 moved = av_rescale(elapsed * kMovieTimeScale, rate < 0 ? -static_cast<std::int64_t>(rate) : rate,
                                       1000LL * fixed1);
  TimeValue64 value = base_value + (rate < 0 ? -moved : moved);
  // Within the limits the base stays put, so rounding does not build up however often the time is
  // asked for.
  if (value >= lo && value < hi) return value;
  // The upper limit is normally outside the range, but backward play may start there.
  if (value == hi && rate < 0) return value;
  if (looping && hi > lo) {
    // Limits 100 and 400: forward to 450 wraps to 150. Backward to 70 leaves a remainder of -30,
    // as % keeps the sign, so adding 300 gives 370.
    TimeValue64 offset = (value - lo) % (hi - lo);
    if (offset < 0) offset += hi - lo;
    value = lo + offset;
    ++jumps;
  } else {
    // Without looping, or with an empty range, the time rests at a limit and the rate drops to 0.
    value = value >= hi ? hi : lo;
    rate = 0;
  }
  // After a wrap or stop the base must move too, or the next call would count the same elapsed
  // time again.
  base_value = value;
  base_ms = now;
  return value;
}

// Copies only what is named here: time, rate, selection and looping start at their defaults. The
// result is not live until it goes through AdoptMovie.
std::unique_ptr<MovieRecord> CloneMovie(const MovieRecord& movie) {
  auto copy = std::make_unique<MovieRecord>();
  copy->preferred_rate = movie.preferred_rate;
  for (const auto& t : movie.tracks) {
    TrackRecord* c = copy->AddTrack(t->media_type, t->width, t->height);
    c->enabled = t->enabled;
    c->edits = t->edits;
    c->media = t->media;
    c->volume = t->volume;
  }
  return copy;
}

// Both limits are converted from running totals, so rounding does not add up and neighbouring
// samples meet without a gap. At scale 10, samples of 10 and 20 units put the second from 1 to 3
// seconds of movie time. The scale must not be zero.
const MediaSample* MediaSampleAt(const MediaRecord& media, TimeValue64 time, std::size_t* index) {
  TimeValue64 at = 0;
  for (std::size_t i = 0; i < media.samples.size(); ++i) {
    const TimeValue64 next = at + media.samples[i].duration;
    if (time >= at * kMovieTimeScale / media.scale && time < next * kMovieTimeScale / media.scale) {
      if (index) *index = i;
      return &media.samples[i];
    }
    at = next;
  }
  return nullptr;
}

bool MovieFrameAt(Movie movie, TimeValue64 time, std::vector<std::uint8_t>& bgra, int* width, int* height) {
  // Uses the first enabled video track; this call also checks that the movie is live.
  Track track = GetMovieIndTrackType(movie, 1, VideoMediaType, movieTrackMediaType | movieTrackEnabledOnly);
  if (!track || time < 0) return false;
  TimeValue64 at = 0;
  // Walks the edits itself because SegmentAt gives no answer for segments backed by `media`.
  for (const Segment& s : track->edits) {
    if (time < at + s.duration) {
      const TimeValue64 source_time = s.source_start + (time - at);
      if (s.source) {
        // Decoding must come first, since Pixels() is read for the frame it lands on. On failure
        // `bgra` is left as it was.
        if (!s.source->DecodeAt(source_time)) return false;
        bgra = s.source->Pixels();
        *width = s.source->Width();
        *height = s.source->Height();
        return true;
      }
      // An empty stretch has no sample and so answers false, like a time past the end.
      const MediaSample* sample = s.media ? MediaSampleAt(*s.media, source_time, nullptr) : nullptr;
      return sample && DecompressImage(sample->data, sample->description, bgra, width, height);
    }
    at += s.duration;
  }
  return false;
}

// Queries.

TimeScale GetMovieTimeScale(Movie movie) {
  if (!IsLiveMovie(movie)) {
    SetMoviesError(invalidMovie);
    return 0;
  }
  SetMoviesError(noErr);
  return kMovieTimeScale;
}

TimeValue GetMovieDuration(Movie movie) {
  if (!IsLiveMovie(movie)) {
    SetMoviesError(invalidMovie);
    return 0;
  }
  SetMoviesError(noErr);
  return ClampTime(movie->Duration());
}

Fixed GetMoviePreferredRate(Movie movie) {
  if (!IsLiveMovie(movie)) {
    SetMoviesError(invalidMovie);
    return 0;
  }
  SetMoviesError(noErr);
  return movie->preferred_rate;
}

long GetMovieTrackCount(Movie movie) {
  if (!IsLiveMovie(movie)) {
    SetMoviesError(invalidMovie);
    return 0;
  }
  SetMoviesError(noErr);
  return static_cast<long>(movie->tracks.size());
}

// `index` counts from 1 among the matching tracks only. With sound, disabled video and enabled
// video, asking for enabled video 1 gives the third track. An index with no match answers null,
// with noErr.
Track GetMovieIndTrackType(Movie movie, long index, OSType type, long flags) {
  if (!IsLiveMovie(movie)) {
    SetMoviesError(invalidMovie);
    return nullptr;
  }
  SetMoviesError(noErr);
  long seen = 0;
  for (const auto& t : movie->tracks) {
    if ((flags & movieTrackEnabledOnly) && !t->enabled) continue;
    bool match = false;
    if (flags & movieTrackCharacteristic) {
      // Characteristics other than these match no track.
      if (type == kCharacteristicCanSendVideo || type == VisualMediaCharacteristic) match = t->media_type == VideoMediaType;
      if (type == AudioMediaCharacteristic) match = t->media_type == SoundMediaType;
    } else {
      match = t->media_type == type;
    }
    if (match && ++seen == index) return t.get();
  }
  return nullptr;
}

void GetTrackDimensions(Track track, Fixed* width, Fixed* height) {
  if (!track || !IsLiveMovie(track->movie)) {
    SetMoviesError(invalidTrack);
    return;
  }
  if (width) *width = track->width;
  if (height) *height = track->height;
  SetMoviesError(noErr);
}

TimeValue GetTrackDuration(Track track) {
  if (!track || !IsLiveMovie(track->movie)) {
    SetMoviesError(invalidTrack);
    return 0;
  }
  SetMoviesError(noErr);
  return ClampTime(track->Duration());
}

// The time base.

TimeValue GetMovieTime(Movie movie, TimeRecord* now) {
  if (!IsLiveMovie(movie)) {
    SetMoviesError(invalidMovie);
    return 0;
  }
  const TimeValue64 t = movie->Now();
  // The record takes the full 64-bit time, while the return value is limited to 32 bits.
  if (now) *now = TimeRecord{t, kMovieTimeScale, nullptr};
  SetMoviesError(noErr);
  return ClampTime(t);
}

void SetMovieTimeValue(Movie movie, TimeValue value) {
  if (!IsLiveMovie(movie)) {
    SetMoviesError(invalidMovie);
    return;
  }
  // Limited to the whole movie, not to the selection. The rate is kept, so a playing movie goes on
  // from the new time; resetting base_ms stops the earlier play time from being added to it.
  movie->base_value = std::clamp<TimeValue64>(value, 0, movie->Duration());
  movie->base_ms = platform::NowMs();
  ++movie->jumps;
  ServiceMovieSound(*movie);
  SetMoviesError(noErr);
}

Fixed GetMovieRate(Movie movie) {
  if (!IsLiveMovie(movie)) {
    SetMoviesError(invalidMovie);
    return 0;
  }
  movie->Now();  // an ended play stops the rate
  SetMoviesError(noErr);
  return movie->rate;
}

void SetMovieRate(Movie movie, Fixed rate) {
  if (!IsLiveMovie(movie)) {
    SetMoviesError(invalidMovie);
    return;
  }
  // Must come before the new rate is stored, as Now() measures with the old one. After two seconds
  // at normal speed the base becomes 2 * kMovieTimeScale, and only later time runs at the new
  // rate.
  movie->base_value = movie->Now();
  movie->base_ms = platform::NowMs();
  movie->rate = rate;
  ServiceMovieSound(*movie);
  SetMoviesError(noErr);
}

void SetMovieSelection(Movie movie, TimeValue start, TimeValue duration) {
  if (!IsLiveMovie(movie)) {
    SetMoviesError(invalidMovie);
    return;
  }
  // Taken under the old selection, whose limits may apply to the time played so far.
  movie->base_value = movie->Now();
  movie->base_ms = platform::NowMs();
  // Negative values become 0, but the end is not checked against the movie; Now() and
  // CopyMovieSelection cut it when they use it.
  movie->selection_start = std::max<TimeValue64>(start, 0);
  movie->selection_duration = std::max<TimeValue64>(duration, 0);
  ServiceMovieSound(*movie);
  SetMoviesError(noErr);
}

void GetMovieSelection(Movie movie, TimeValue* start, TimeValue* duration) {
  if (!IsLiveMovie(movie)) {
    SetMoviesError(invalidMovie);
    return;
  }
  if (start) *start = ClampTime(movie->selection_start);
  if (duration) *duration = ClampTime(movie->selection_duration);
  SetMoviesError(noErr);
}

void SetMovieLooping(Movie movie, bool looping) {
  if (!IsLiveMovie(movie)) return SetMoviesError(invalidMovie);
  // Settles any wrap or stop due under the old setting before it changes.
  movie->base_value = movie->Now();
  movie->base_ms = platform::NowMs();
  movie->looping = looping;
  ServiceMovieSound(*movie);
  SetMoviesError(noErr);
}

// A movie that is not live answers false and leaves the stored error alone.
bool GetMovieLooping(Movie movie) { return IsLiveMovie(movie) && movie->looping; }

void SetMoviePlaySelection(Movie movie, bool selection_only) {
  if (!IsLiveMovie(movie)) return SetMoviesError(invalidMovie);
  // Measured against the old limits first; the next Now() applies the new ones.
  movie->base_value = movie->Now();
  movie->base_ms = platform::NowMs();
  movie->play_selection = selection_only;
  ServiceMovieSound(*movie);
  SetMoviesError(noErr);
}

bool GetMoviePlaySelection(Movie movie) { return IsLiveMovie(movie) && movie->play_selection; }

}  // namespace qt
