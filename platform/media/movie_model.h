// Internal to platform/media: the records behind the movie library's handles. A movie is a list of
// tracks, a track a list of segments; a segment shows a stretch of a source stream (or nothing).
// All times are in the movie time scale (600).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/media/movie_engine.h"

struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace platform::media {

// Opens a file with the movie library's demuxers (QuickTime/MPEG-4, AVI, DV, MPEG program
// streams), file access only and no references to other files. Null with the library's error.
AVFormatContext* OpenMovieLibraryFile(const std::string& host_path, qt::OSErr* error);

// One stream of a source file. Video streams decode their frames on demand into top-down BGRA.
class SourceStream {
 public:
  SourceStream(std::string host_path, int index, qt::OSType type, int width, int height, qt::TimeValue64 duration,
               std::int64_t rate, std::int64_t scale);
  ~SourceStream();
  SourceStream(const SourceStream&) = delete;
  SourceStream& operator=(const SourceStream&) = delete;

  const std::string& HostPath() const { return host_path_; }
  int Index() const { return index_; }
  qt::OSType Type() const { return type_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  qt::TimeValue64 Duration() const { return duration_; }
  // One frame's length in movie time (video streams), at least 1.
  qt::TimeValue64 FrameDuration() const;

  // The frame shown at `time` of the stream: decoded into Pixels(); false when nothing could be.
  bool DecodeAt(qt::TimeValue64 time);
  const std::vector<std::uint8_t>& Pixels() const { return pixels_; }

 private:
  bool OpenDecoder();
  bool DecodeFrame(std::int64_t n);
  std::int64_t FrameOfTimestamp(std::int64_t pts) const;

  std::string host_path_;
  int index_;
  qt::OSType type_;
  int width_;
  int height_;
  qt::TimeValue64 duration_;
  std::int64_t rate_;   // frames per second = rate / scale
  std::int64_t scale_;
  // The decoder, opened on first use.
  bool tried_ = false;
  AVFormatContext* context_ = nullptr;
  AVCodecContext* codec_ = nullptr;
  SwsContext* scaler_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVFrame* frame_ = nullptr;
  std::int64_t tb_num_ = 1;
  std::int64_t tb_den_ = 1;
  std::int64_t start_pts_ = 0;
  std::int64_t frame_count_ = 0;
  std::int64_t decoded_ = -1;
  std::int64_t shown_ = -1;
  bool at_end_ = false;
  std::vector<std::uint8_t> pixels_;
};

// The streams a file offers the movie library: its video and sound streams that a decoder exists
// for. Empty with the error: fnfErr, noMovieFound (not a movie), codecErr (no stream that can be
// decoded).
std::vector<std::shared_ptr<SourceStream>> ProbeMovieFile(const std::string& host_path, qt::OSErr* error);

}  // namespace platform::media

namespace qt {

struct GrafPortRecord;

struct MediaRecord;
struct MovieSoundPlayer;

struct Segment {
  TimeValue64 duration = 0;
  std::shared_ptr<platform::media::SourceStream> source;  // null (and no media): an empty stretch
  TimeValue64 source_start = 0;
  std::shared_ptr<MediaRecord> media;  // media made in the library, from `source_start` (movie time)
};

// Samples added in the library (recorded frames, effect descriptions), kept as they came.
struct MediaSample {
  std::vector<std::uint8_t> data;
  std::vector<std::uint8_t> description;
  TimeValue64 duration = 0;  // in the media's time scale
  std::int16_t flags = 0;
};

struct MediaRecord {
  OSType type = 0;
  TimeScale scale = kMovieTimeScale;
  bool editing = false;
  std::vector<MediaSample> samples;
  std::vector<std::uint8_t> input_map;  // the container's bytes
  MediaRecord();
  ~MediaRecord();
  MediaRecord(const MediaRecord&) = delete;
  MediaRecord& operator=(const MediaRecord&) = delete;
  TimeValue64 Duration() const;
};

struct TrackRecord {
  MovieRecord* movie = nullptr;
  OSType media_type = 0;
  bool enabled = true;
  Fixed width = 0;
  Fixed height = 0;
  std::vector<Segment> edits;
  std::shared_ptr<MediaRecord> media;  // made by NewTrackMedia
  std::vector<std::pair<OSType, TrackRecord*>> references;
  std::int16_t volume = 0;

  TimeValue64 Duration() const;
  // The segment shown at `time` and the time within its source; null past the end or in a gap.
  const Segment* SegmentAt(TimeValue64 time, TimeValue64* source_time) const;
  // Splits the segment that spans `time` so that a segment starts there (padding with an empty
  // stretch past the end); answers the index of that segment.
  std::size_t SplitAt(TimeValue64 time);
};

struct MovieRecord {
  std::vector<std::unique_ptr<TrackRecord>> tracks;
  Fixed preferred_rate = fixed1;
  // The time base.
  TimeValue64 base_value = 0;      // the time when the rate last changed
  std::uint64_t base_ms = 0;       // the clock then
  Fixed rate = 0;
  bool looping = false;
  bool play_selection = false;
  TimeValue64 selection_start = 0;
  TimeValue64 selection_duration = 0;
  std::uint64_t jumps = 0;  // counts the times the time base moved other than by playing on

  // The sound: the first enabled sound track through a mixer stream, at the controller's volume.
  std::int16_t volume = 0x100;  // 8.8
  std::shared_ptr<MovieSoundPlayer> sound;

  // Where it draws.
  GrafPortRecord* port = nullptr;
  Rect box{};
  bool has_box = false;
  const void* drawn_source = nullptr;  // the frame last drawn into the port
  TimeValue64 drawn_time = -1;
  bool redraw = true;

  TimeValue64 Duration() const;
  TimeValue64 Now();  // advances the time base to the clock
  TrackRecord* AddTrack(OSType type, Fixed width, Fixed height);
};

// The internals of the engine shared by its files.
void SetMoviesError(OSErr error);
// Deep copy of the edit lists, time base at 0.
std::unique_ptr<MovieRecord> CloneMovie(const MovieRecord& movie);
bool IsLiveMovie(Movie movie);
// Every movie alive now, in no particular order.
std::vector<Movie> LiveMovies();
// Registers a movie made inside the library (so that its handle is accepted).
Movie AdoptMovie(std::unique_ptr<MovieRecord> movie);

// Brings the movie's sound in line with its time base: plays the sound segment at the movie's time
// while it plays forward at the normal rate (other rates are silent), stops it otherwise, and keeps
// the stream decoded ahead. Called after every change of time, rate, volume or edits and by
// MoviesTask.
void ServiceMovieSound(MovieRecord& movie);

// The sample of recorded media shown at `time` (movie scale, from the media's start) and its index.
const MediaSample* MediaSampleAt(const MediaRecord& media, TimeValue64 time, std::size_t* index);

// The picture of the first enabled video track at `time`: top-down BGRA of the track's size.
// False when the track has no picture there (a gap, or past its end) or none can be decoded.
// Recorded frames are decoded as well.
bool MovieFrameAt(Movie movie, TimeValue64 time, std::vector<std::uint8_t>& bgra, int* width, int* height);

}  // namespace qt
