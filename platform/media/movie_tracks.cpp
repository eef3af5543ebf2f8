/*
 * Builds tracks over media whose samples are kept in memory. The usual order is a track, its
 * media, BeginMediaEdits, the samples, EndMediaEdits, then InsertMediaIntoTrack, which turns a
 * range of media time into a segment of the track's edit list. Media handles are plain pointers,
 * looked up in a shared set of existing records under a lock. Outcomes, success included, are also
 * recorded through SetMoviesError.
 */
#include "platform/media/movie_tracks.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <set>

#include "platform/media/movie_model.h"

namespace qt {
namespace {

bool IsLiveTrack(Track track) {
  if (!track || !IsLiveMovie(track->movie)) return false;
  for (const auto& t : track->movie->tracks) {
    if (t.get() == track) return true;
  }
  return false;
}

std::mutex g_media_lock;
// Allocated once and not freed, so a record destroyed during program exit still finds the set.
std::set<Media>& LiveMedia() {
  static auto* live = new std::set<Media>;
  return *live;
}

// A media handle is good while some track (of a movie or of a copy on the scrap) holds it.
bool IsLiveMedia(Media media) {
  std::lock_guard<std::mutex> hold(g_media_lock);
  return media && LiveMedia().count(media) != 0;
}

// Records the code and hands it back, so one expression does both. Fail(noErr) is the success path
// and replaces an earlier error.
OSErr Fail(OSErr error) {
  SetMoviesError(error);
  return error;
}

}  // namespace

MediaRecord::MediaRecord() {
  std::lock_guard<std::mutex> hold(g_media_lock);
  LiveMedia().insert(this);
}

MediaRecord::~MediaRecord() {
  std::lock_guard<std::mutex> hold(g_media_lock);
  LiveMedia().erase(this);
}

// Added up afresh at each call, in the media's own time scale; media without samples gives 0.
TimeValue64 MediaRecord::Duration() const {
  TimeValue64 total = 0;
  for (const MediaSample& s : samples) total += s.duration;
  return total;
}

Track NewMovieTrack(Movie movie, Fixed width, Fixed height, std::int16_t volume) {
  if (!IsLiveMovie(movie)) {
    Fail(invalidMovie);
    return nullptr;
  }
  try {
    TrackRecord* t = movie->AddTrack(0, width, height);
    t->volume = volume;
    SetMoviesError(noErr);
    return t;
  } catch (const std::bad_alloc&) {
    Fail(memFullErr);
    return nullptr;
  }
}

Media NewTrackMedia(Track track, OSType mediaType, TimeScale timeScale, Handle, OSType) {
  // A track takes one media, and only while its edit list is empty; a second call on the same
  // track gives paramErr.
  if (!IsLiveTrack(track) || track->media || !track->edits.empty()) {
    Fail(IsLiveTrack(track) ? paramErr : invalidTrack);
    return nullptr;
  }
  // InsertMediaIntoTrack divides by this scale, so it must be positive.
  if (timeScale <= 0) {
    Fail(paramErr);
    return nullptr;
  }
  try {
    track->media = std::make_shared<MediaRecord>();
    track->media->type = mediaType;
    track->media->scale = timeScale;
    track->media_type = mediaType;
    SetMoviesError(noErr);
    return track->media.get();
  } catch (const std::bad_alloc&) {
    Fail(memFullErr);
    return nullptr;
  }
}

Media GetTrackMedia(Track track) {
  if (!IsLiveTrack(track)) {
    Fail(invalidTrack);
    return nullptr;
  }
  // A live track without media returns null with noErr, so a null result alone does not mean
  // failure.
  SetMoviesError(noErr);
  return track->media.get();
}

TimeScale GetMediaTimeScale(Media media) {
  // Here 0 stands for failure, and the recorded paramErr tells why.
  if (!IsLiveMedia(media)) return Fail(paramErr), 0;
  SetMoviesError(noErr);
  return media->scale;
}

TimeValue GetMediaDuration(Media media) {
  if (!IsLiveMedia(media)) return Fail(paramErr), 0;
  SetMoviesError(noErr);
  // The sum is 64-bit but the result 32-bit, so a longer duration is reported as INT32_MAX.
  return static_cast<TimeValue>(std::min<TimeValue64>(media->Duration(), INT32_MAX));
}

long GetMediaSampleCount(Media media) {
  if (!IsLiveMedia(media)) return Fail(paramErr), 0;
  SetMoviesError(noErr);
  return static_cast<long>(media->samples.size());
}

// Opens the media for AddMediaSample, which refuses samples otherwise. This is a flag and not a
// count: one EndMediaEdits closes it however often it was opened.
OSErr BeginMediaEdits(Media media) {
  if (!IsLiveMedia(media)) return Fail(paramErr);
  media->editing = true;
  return Fail(noErr);
}

OSErr EndMediaEdits(Media media) {
  if (!IsLiveMedia(media)) return Fail(paramErr);
  media->editing = false;
  return Fail(noErr);
}

OSErr AddMediaSample(Media media, Handle dataIn, long inOffset, unsigned long size, TimeValue durationPerSample,
                     SampleDescriptionHandle description, long numberOfSamples, std::int16_t sampleFlags,
                     TimeValue* sampleTime) {
  if (!IsLiveMedia(media) || !media->editing) return Fail(paramErr);
  const Size have = GetHandleSize(dataIn);
  // The size is compared with the handle first, so the subtraction cannot wrap below zero. With
  // 100 bytes in the handle and a size of 40, offsets up to 60 pass.
  if (have < 0 || inOffset < 0 || numberOfSamples <= 0 || durationPerSample <= 0 ||
      size > static_cast<unsigned long>(have) || static_cast<unsigned long>(inOffset) > static_cast<unsigned long>(have) - size) {
    return Fail(paramErr);
  }
  const Size described = description ? GetHandleSize(description) : 0;
  if (described < 0) return Fail(paramErr);
  try {
    // Taken before anything is appended, so it is the time at which the first new sample starts.
    if (sampleTime) *sampleTime = static_cast<TimeValue>(std::min<TimeValue64>(media->Duration(), INT32_MAX));
    const unsigned long each = size / static_cast<unsigned long>(numberOfSamples);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(*dataIn) + inOffset;
    for (long i = 0; i < numberOfSamples; ++i) {
      MediaSample s;
      // The last sample takes the remainder: 10 bytes over 3 samples are cut into 3, 3 and 4.
      const unsigned long length = i + 1 == numberOfSamples ? size - each * static_cast<unsigned long>(i) : each;
      s.data.assign(bytes + each * static_cast<unsigned long>(i), bytes + each * static_cast<unsigned long>(i) + length);
      if (description) {
        const auto* d = reinterpret_cast<const std::uint8_t*>(*description);
        s.description.assign(d, d + described);
      }
      s.duration = durationPerSample;
      s.flags = sampleFlags;
      media->samples.push_back(std::move(s));
    }
  } catch (const std::bad_alloc&) {
    return Fail(memFullErr);
  }
  return Fail(noErr);
}

OSErr GetMediaSampleBytes(Media media, long index, const std::vector<std::uint8_t>** data,
                          const std::vector<std::uint8_t>** description, TimeValue* duration) {
  if (!IsLiveMedia(media) || index < 1 || index > static_cast<long>(media->samples.size())) return Fail(paramErr);
  const MediaSample& s = media->samples[static_cast<std::size_t>(index - 1)];
  // The pointers lead into the media's own sample list, so they hold only until samples are added
  // or the media is destroyed.
  if (data) *data = &s.data;
  if (description) *description = &s.description;
  if (duration) *duration = static_cast<TimeValue>(s.duration);
  return Fail(noErr);
}

OSErr InsertMediaIntoTrack(Track track, TimeValue trackStart, TimeValue mediaTime, TimeValue mediaDuration,
                           Fixed mediaRate) {
  if (!IsLiveTrack(track) || !track->media) return Fail(invalidTrack);
  MediaRecord& media = *track->media;
  const TimeValue64 length = media.Duration();
  if (mediaRate != fixed1 || trackStart < 0 || mediaTime < 0 || mediaDuration < 0 || mediaTime > length ||
      mediaDuration > length - mediaTime) {
    return Fail(paramErr);
  }
  if (mediaDuration == 0) return Fail(noErr);
  const auto to_movie = [&media](TimeValue64 t) { return t * kMovieTimeScale / media.scale; };
  try {
    const std::size_t at = track->SplitAt(trackStart);
    const TimeValue64 start = to_movie(mediaTime);
    // Both ends are converted and then subtracted, so neighbouring pieces meet without drift. With
    // a media scale of 3 and a movie scale of 10, the three units last 3, 3 and 4, together 10,
    // where converting each length alone would give 9. A piece too short to measure still gets 1.
    const TimeValue64 duration = std::max<TimeValue64>(to_movie(static_cast<TimeValue64>(mediaTime) + mediaDuration) - start, 1);
    // The segment has no source stream, so ServiceMovieSound treats it as a gap. It shares
    // ownership of the media, which therefore lives as long as the segment does.
    track->edits.insert(track->edits.begin() + static_cast<std::ptrdiff_t>(at), Segment{duration, nullptr, start, track->media});
  } catch (const std::bad_alloc&) {
    return Fail(memFullErr);
  }
  return Fail(noErr);
}

OSErr AddTrackReference(Track track, Track refTrack, OSType refType, long* addedIndex) {
  if (!IsLiveTrack(track) || !IsLiveTrack(refTrack) || track->movie != refTrack->movie) return Fail(invalidTrack);
  try {
    long index = 0;
    // Indexes count from 1 within one reference type: after two references of a type, the next of
    // that type is 3, whatever others lie between.
    for (const auto& r : track->references) {
      if (r.first == refType) ++index;
    }
    track->references.emplace_back(refType, refTrack);
    if (addedIndex) *addedIndex = index + 1;
  } catch (const std::bad_alloc&) {
    return Fail(memFullErr);
  }
  return Fail(noErr);
}

OSErr SetMediaInputMap(Media media, QTAtomContainer inputMap) {
  const Size size = GetHandleSize(inputMap);
  if (!IsLiveMedia(media) || size < 0) return Fail(paramErr);
  try {
    const auto* p = reinterpret_cast<const std::uint8_t*>(*inputMap);
    // Replaces the map set before; the media keeps its own copy of the bytes.
    media->input_map.assign(p, p + size);
  } catch (const std::bad_alloc&) {
    return Fail(memFullErr);
  }
  return Fail(noErr);
}

OSErr GetMediaInputMapBytes(Media media, std::vector<std::uint8_t>* bytes) {
  if (!IsLiveMedia(media) || !bytes) return Fail(paramErr);
  *bytes = media->input_map;
  return Fail(noErr);
}

}  // namespace qt
