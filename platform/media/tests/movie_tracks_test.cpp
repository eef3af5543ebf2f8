// Tracks and media made in the library: samples kept as added, media put into a track's edit list
// at the movie's time scale, track references and input maps.
#include "platform/media/movie_tracks.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/media/movie_controller.h"

namespace {

using namespace qt;

// Builds movies in memory, without any file, and checks what the library keeps of them. The order
// of calls matters: a movie gets a track, the track a media, samples are added between
// BeginMediaEdits and EndMediaEdits, and InsertMediaIntoTrack then makes them count in the track's
// and movie's time. Sample data travels in handles that the test makes and disposes of itself,
// while tracks and media go with their movie.
Handle Bytes(std::initializer_list<std::uint8_t> bytes) {
  Handle h = NewHandle(static_cast<Size>(bytes.size()));
  std::copy(bytes.begin(), bytes.end(), reinterpret_cast<std::uint8_t*>(*h));
  return h;
}

TEST(MovieTracks, RecordsSamplesAndPutsThemIntoTheTrack) {
  Movie movie = NewMovie(newMovieActive);
  Track track = NewMovieTrack(movie, FixRatio(64, 1), FixRatio(48, 1), 0);
  ASSERT_NE(track, nullptr);
  Media media = NewTrackMedia(track, VideoMediaType, 600, nullptr, 0);
  ASSERT_NE(media, nullptr);
  EXPECT_EQ(NewTrackMedia(track, VideoMediaType, 600, nullptr, 0), nullptr) << "one media a track";
  EXPECT_EQ(GetTrackMedia(track), media);
  EXPECT_EQ(GetMediaTimeScale(media), 600);
  Handle frame = Bytes({1, 2, 3, 4, 5, 6});
  // Only the size of this handle is checked later, so its bytes are left unset.
  Handle description = NewHandle(86);
  EXPECT_EQ(AddMediaSample(media, frame, 0, 6, 60, description, 1, 0, nullptr), paramErr) << "outside an edit";
  ASSERT_EQ(BeginMediaEdits(media), noErr);
  const TimeValue durations[] = {60, 120, 180};
  for (TimeValue d : durations) {
    TimeValue at = -1;
    // Offset 2 and size 4 take the bytes 3, 4, 5, 6 out of the six in the handle.
    ASSERT_EQ(AddMediaSample(media, frame, 2, 4, d, description, 1, 0, &at), noErr);
    // Each sample starts where the one before ended: 0, then 60, then 60 + 120 = 180.
    EXPECT_EQ(at, d == 60 ? 0 : d == 120 ? 60 : 180);
  }
  // Offset 4 plus size 4 asks for 8 bytes of a 6-byte handle. The refused call must add nothing,
  // as the count of 3 shows.
  EXPECT_EQ(AddMediaSample(media, frame, 4, 4, 60, description, 1, 0, nullptr), paramErr) << "past the handle";
  ASSERT_EQ(EndMediaEdits(media), noErr);
  EXPECT_EQ(GetMediaSampleCount(media), 3);
  EXPECT_EQ(GetMediaDuration(media), 360);
  const std::vector<std::uint8_t>* data = nullptr;
  const std::vector<std::uint8_t>* described = nullptr;
  TimeValue d = 0;
  // Samples count from 1, so 2 is the one lasting 120.
  ASSERT_EQ(GetMediaSampleBytes(media, 2, &data, &described, &d), noErr);
  EXPECT_EQ(*data, (std::vector<std::uint8_t>{3, 4, 5, 6}));
  EXPECT_EQ(described->size(), 86u);
  EXPECT_EQ(d, 120);
  EXPECT_EQ(GetMovieDuration(movie), 0) << "not in the track yet";
  ASSERT_EQ(InsertMediaIntoTrack(track, 0, 0, GetMediaDuration(media), fixed1), noErr);
  EXPECT_EQ(GetTrackDuration(track), 360);
  EXPECT_EQ(GetMovieDuration(movie), 360);
  // 361 is one unit more than the media holds.
  EXPECT_EQ(InsertMediaIntoTrack(track, 0, 0, 361, fixed1), paramErr);
  EXPECT_EQ(InsertMediaIntoTrack(track, 0, 0, 60, 2 * fixed1), paramErr);
  EXPECT_EQ(GetMovieIndTrackType(movie, 1, kCharacteristicCanSendVideo, movieTrackCharacteristic), track);

  // A copy of the movie keeps the recorded segment.
  const Rect bounds{0, 0, 48, 64};
  MovieController mc = NewMovieController(movie, &bounds, mcNotVisible);
  MCEnableEditing(mc, 1);
  // Start 60 and length 120 select 60 to 180, so the copy lasts 120.
  TimeRecord start{60, 600, nullptr}, length{120, 600, nullptr};
  MCDoAction(mc, mcActionSetSelectionBegin, &start);
  MCDoAction(mc, mcActionSetSelectionDuration, &length);
  Movie copy = MCCopy(mc);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(GetMovieDuration(copy), 120);
  DisposeMovieController(mc);
  DisposeMovie(copy);
  DisposeHandle(frame);
  DisposeHandle(description);
  DisposeMovie(movie);
  // The variable still holds the old media handle after the movie is disposed of; the library must
  // find it unknown and answer 0 with paramErr.
  EXPECT_EQ(GetMediaDuration(media), 0) << "gone with its movie";
  EXPECT_EQ(GetMoviesError(), paramErr);
}

TEST(MovieTracks, MediaScalesConvertAndReferencesCount) {
  Movie movie = NewMovie(newMovieActive);
  Track source = NewMovieTrack(movie, 0, 0, 0x100);
  Track effect = NewMovieTrack(movie, 0, 0, 0x100);
  Media media = NewTrackMedia(effect, VideoMediaType, 44100, nullptr, 0);
  Handle sample = Bytes({9});
  BeginMediaEdits(media);
  // 97 s at 44,100: past 32 bits as milliseconds times the scale.
  ASSERT_EQ(AddMediaSample(media, sample, 0, 1, 44100 * 97, nullptr, 1, 0, nullptr), noErr);
  EndMediaEdits(media);
  ASSERT_EQ(InsertMediaIntoTrack(effect, 0, 0, GetMediaDuration(media), fixed1), noErr);
  // The media lasts 44100 * 97 = 4,277,700 units. Times 600 that is 2,566,620,000, too much for a
  // signed 32-bit value, before the division by 44100 gives 58,200.
  EXPECT_EQ(GetTrackDuration(effect), 600 * 97);
  long index = 0;
  ASSERT_EQ(AddTrackReference(effect, source, FourCharCode('s', 's', 'r', 'c'), &index), noErr);
  EXPECT_EQ(index, 1);
  // Adding the same reference again is not merged with the first; it gets the next index.
  ASSERT_EQ(AddTrackReference(effect, source, FourCharCode('s', 's', 'r', 'c'), &index), noErr);
  EXPECT_EQ(index, 2);
  QTAtomContainer map = nullptr;
  ASSERT_EQ(QTNewAtomContainer(&map), noErr);
  QTInsertChild(map, kParentAtomIsContainer, 0x696E, 1, 0, 0, nullptr, nullptr);
  ASSERT_EQ(SetMediaInputMap(media, map), noErr);
  std::vector<std::uint8_t> bytes;
  ASSERT_EQ(GetMediaInputMapBytes(media, &bytes), noErr);
  // An atom container is itself a handle, so GetHandleSize gives its length and the stored map can
  // be compared byte for byte.
  EXPECT_EQ(bytes.size(), static_cast<std::size_t>(GetHandleSize(map)));
  EXPECT_EQ(std::memcmp(bytes.data(), *map, bytes.size()), 0);
  QTDisposeAtomContainer(map);
  DisposeHandle(sample);
  DisposeMovie(movie);
}

}  // namespace
