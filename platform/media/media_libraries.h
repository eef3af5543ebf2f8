// The media back-ends' libraries, loaded the first time a feature needs them (see
// platform/base/lazy_library.h). Each answers true once its library is ready; an entry point that
// gets false fails as it does when the library has no decoder or device for the request.
#pragma once

namespace platform::media {

bool LoadFfmpeg();      // libavformat, libavcodec, libavutil, libswscale, libswresample
bool LoadFluidSynth();  // the sequencer's synthesiser
bool LoadEspeak();      // the speech engine

}  // namespace platform::media
