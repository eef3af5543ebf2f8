// Tracks and media made in the movie library: a new track over media whose samples the caller adds
// (recorded frames, effect descriptions), inserted into the track's edit list as a whole, with
// references between tracks and the media's input map.
#pragma once

#include <vector>

#include "platform/media/atom_container.h"
#include "platform/media/movie_engine.h"

namespace qt {

struct MediaRecord;
using Media = MediaRecord*;
using SampleDescriptionHandle = Handle;

// The volume is 8.8 (0x100 full).
Track NewMovieTrack(Movie movie, Fixed width, Fixed height, std::int16_t volume);
// No data reference: the media keeps its samples in memory.
Media NewTrackMedia(Track track, OSType mediaType, TimeScale timeScale, Handle dataRef, OSType dataRefType);
Media GetTrackMedia(Track track);
TimeScale GetMediaTimeScale(Media media);
TimeValue GetMediaDuration(Media media);
long GetMediaSampleCount(Media media);
OSErr BeginMediaEdits(Media media);
OSErr EndMediaEdits(Media media);
// Adds `numberOfSamples` samples of `size` bytes from `dataIn` at `inOffset` (one sample when the
// size is theirs together), each `durationPerSample` long in the media's scale, described by the
// description handle. *sampleTime receives the media time of the first.
OSErr AddMediaSample(Media media, Handle dataIn, long inOffset, unsigned long size, TimeValue durationPerSample,
                     SampleDescriptionHandle description, long numberOfSamples, std::int16_t sampleFlags,
                     TimeValue* sampleTime);
// The bytes and description of sample `index` (from 1), for readers of recorded media.
OSErr GetMediaSampleBytes(Media media, long index, const std::vector<std::uint8_t>** data,
                          const std::vector<std::uint8_t>** description, TimeValue* duration);
// Puts media time mediaTime .. + mediaDuration (media scale) into the track at trackStart (movie
// scale); the rate must be 1.0.
OSErr InsertMediaIntoTrack(Track track, TimeValue trackStart, TimeValue mediaTime, TimeValue mediaDuration,
                           Fixed mediaRate);
OSErr AddTrackReference(Track track, Track refTrack, OSType refType, long* addedIndex);
// The container is copied.
OSErr SetMediaInputMap(Media media, QTAtomContainer inputMap);
OSErr GetMediaInputMapBytes(Media media, std::vector<std::uint8_t>* bytes);

}  // namespace qt
