// AVI streams: the first video stream of an AVI file read frame by frame, its format and its
// description, as the software video player reads them.
//
// AVIStreamOpenFromFileA opens a Windows path (through the path map) with the AVI demuxer only
// and file access only. The format is a BITMAPINFOHEADER made from the stream's parameters,
// followed by the colour table that the file's format chunk holds (palettized streams) and
// nothing more. AVIStreamRead of frame n reads the next frame when n follows the last one read,
// else it seeks to the key frame at or before n and reads forward.
#pragma once

#include "platform/media/video_types.h"

namespace win {

struct AviStreamHandle;
using PAVISTREAM = AviStreamHandle*;

// Counted; the streams work whatever the count.
void AVIFileInit();
void AVIFileExit();

// `type` must be streamtypeVIDEO; `index` counts the video streams from 0; `mode` OF_READ; the
// handler must be null.
AVIHRESULT AVIStreamOpenFromFileA(PAVISTREAM* stream, const char* file, DWORD type, LONG index, UINT mode,
                                  void* handler);
// With a null `format`, *size receives the size of the format; else it is copied when *size
// holds it (AVIERR_BUFFERTOOSMALL otherwise) and *size receives its size.
AVIHRESULT AVIStreamReadFormat(PAVISTREAM stream, LONG position, void* format, LONG* size);
AVIHRESULT AVIStreamInfoA(PAVISTREAM stream, AVISTREAMINFOA* info, LONG size);
// The frame count; -1 for a bad stream.
LONG AVIStreamLength(PAVISTREAM stream);
// Reads frame `start` (one sample at a time). A null buffer answers the frame's size in *bytes.
AVIHRESULT AVIStreamRead(PAVISTREAM stream, LONG start, LONG samples, void* buffer, LONG buffer_size, LONG* bytes,
                         LONG* samples_read);
// Closes the stream; answers the references left (0).
DWORD AVIStreamRelease(PAVISTREAM stream);

}  // namespace win
