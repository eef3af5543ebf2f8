#include "platform/media/qt_files.h"

#include "platform/media/movie_model.h"

namespace qt {

Movie FlattenMovieData(Movie movie, long, const FSSpec* file, OSType, std::int16_t, long) {
  SetMoviesError(IsLiveMovie(movie) && file != nullptr ? featureUnsupported : paramErr);
  return nullptr;
}

OSErr ConvertMovieToFile(Movie movie, Track, const FSSpec* outputFile, OSType, OSType, std::int16_t, std::int16_t*, long,
                         void*) {
  const OSErr error = IsLiveMovie(movie) && outputFile != nullptr ? featureUnsupported : paramErr;
  SetMoviesError(error);
  return error;
}

void StandardGetFilePreview(void*, std::int16_t, const OSType*, StandardFileReply* reply) {
  if (reply != nullptr) *reply = StandardFileReply{};
}

OSErr QTGetEffectsList(QTAtomContainer* list, long, long, long) {
  if (list != nullptr) *list = nullptr;
  return featureUnsupported;
}

}  // namespace qt
