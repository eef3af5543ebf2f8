// The movie library: movies opened from local files through the media libraries (QuickTime, MPEG-4,
// AVI, DV and MPEG program streams, file access only, no references to other files), modelled as
// edit lists. Every movie has the time scale 600 and the preferred rate 1.0; a track is a list of
// segments, each a time range of one stream of a source file (or an empty stretch). The time base
// runs on the layer's clock. Every call sets the error that GetMoviesError answers.
#pragma once

#include "platform/media/movie_types.h"

namespace qt {

struct MovieRecord;
struct TrackRecord;
using Movie = MovieRecord*;
using Track = TrackRecord*;

inline constexpr TimeScale kMovieTimeScale = 600;

// Start and end. The library is usable between EnterMovies and ExitMovies; there is no VR engine,
// so InitializeQTVR always fails.
OSErr InitializeQTML(long flags);
void TerminateQTML();
OSErr EnterMovies();
void ExitMovies();
OSErr InitializeQTVR();
void TerminateQTVR();

// The result of the last call.
OSErr GetMoviesError();

// `name` is a length-prefixed Windows path (the volume and folder are ignored). Fills the spec and
// answers fnfErr when no file is there, noErr otherwise.
OSErr FSMakeFSSpec(std::int16_t vRefNum, std::int32_t dirID, ConstStr255Param name, FSSpec* spec);
// The full Windows path of the spec's file into `buffer` (NUL-terminated); paramErr when it does
// not fit or the name cannot be made full.
OSErr FSSpecToNativePathName(const FSSpec* spec, char* buffer, long bufferSize, long flags);

// Files and movies.
OSErr OpenMovieFile(const FSSpec* file, std::int16_t* resRefNum, SInt8 permission);
OSErr CloseMovieFile(std::int16_t resRefNum);
OSErr NewMovieFromFile(Movie* movie, std::int16_t resRefNum, std::int16_t* resId, unsigned char* resName,
                       std::int16_t flags, Boolean* dataRefWasChanged);
Movie NewMovie(long flags);
void DisposeMovie(Movie movie);

// Queries.
TimeScale GetMovieTimeScale(Movie movie);
TimeValue GetMovieDuration(Movie movie);
Fixed GetMoviePreferredRate(Movie movie);
long GetMovieTrackCount(Movie movie);
// The index-th (from 1) track that has the media type or characteristic `type`; flags are
// movieTrackMediaType or movieTrackCharacteristic, with movieTrackEnabledOnly.
Track GetMovieIndTrackType(Movie movie, long index, OSType type, long flags);
void GetTrackDimensions(Track track, Fixed* width, Fixed* height);
TimeValue GetTrackDuration(Track track);

// The time base: the movie's time now (its value, rate, looping and play selection applied).
TimeValue GetMovieTime(Movie movie, TimeRecord* now);
void SetMovieTimeValue(Movie movie, TimeValue value);
Fixed GetMovieRate(Movie movie);
void SetMovieRate(Movie movie, Fixed rate);
void SetMovieSelection(Movie movie, TimeValue start, TimeValue duration);
void GetMovieSelection(Movie movie, TimeValue* start, TimeValue* duration);
void SetMovieLooping(Movie movie, bool looping);
bool GetMovieLooping(Movie movie);
void SetMoviePlaySelection(Movie movie, bool selection_only);
bool GetMoviePlaySelection(Movie movie);

// Editing. The source range is inserted into every track at `dstIn` (tracks of the same media type
// in order; others get a new track); the destination's other tracks get an empty stretch, so
// that its tracks stay in step.
OSErr InsertMovieSegment(Movie src, Movie dst, TimeValue srcIn, TimeValue srcDuration, TimeValue dstIn);
OSErr DeleteMovieSegment(Movie movie, TimeValue startTime, TimeValue duration);
// A new movie holding the range of `movie` (the caller disposes it).
Movie CopyMovieSelection(Movie movie);
// The process-wide scrap holds a copy of the movie.
OSErr PutMovieOnScrap(Movie movie, long flags);
// A copy of the movie on the scrap, or null.
Movie NewMovieFromScrap(long flags);

}  // namespace qt
