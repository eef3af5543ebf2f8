// Saving and exporting movies, the movie-file preview dialog and the list of video effects.
//
// Movie files written by the library over FFmpeg's muxers. FlattenMovieData writes a QuickTime file:
// recorded video keeps its compressed samples at time scale 600, video from files is encoded again as
// Animation, and a movie without tracks is a movie header alone. The preview dialog is the
// open-file dialog, and QTGetEffectsList answers featureUnsupported.
#pragma once

#include "platform/media/atom_container.h"
#include "platform/media/movie_engine.h"

namespace qt {

inline constexpr long flattenAddMovieToDataFork = 1;
inline constexpr long createMovieFileDeleteCurFile = 0x80000000L;

// A new movie read from the written file (the caller disposes it), or null (GetMoviesError).
Movie FlattenMovieData(Movie movie, long movieFlattenFlags, const FSSpec* file, OSType creator, std::int16_t scriptTag,
                       long createMovieFileFlags);
OSErr ConvertMovieToFile(Movie movie, Track onlyTrack, const FSSpec* outputFile, OSType fileType, OSType creator,
                         std::int16_t scriptTag, std::int16_t* resId, long flags, void* userComp);

struct StandardFileReply {
  Boolean sfGood;
  Boolean sfReplacing;
  OSType sfType;
  FSSpec sfFile;
};
void StandardGetFilePreview(void* fileFilter, std::int16_t numTypes, const OSType* typeList, StandardFileReply* reply);

OSErr QTGetEffectsList(QTAtomContainer* list, long minSources, long maxSources, long getOptions);

}  // namespace qt
