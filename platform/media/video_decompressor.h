// Installable video decompressors over the media libraries' decoders: ICLocate finds the decoder
// of a stream's codec, ICDecompress decodes one frame and converts it into the caller's DIB.
//
// Outputs: 8 bits (palettized streams only, the indices as they are), 15 and 16 bits (5-5-5 as
// BI_RGB, 5-6-5 as BI_BITFIELDS), 24 and 32 bits; bottom-up (positive height) or top-down; the
// stream's own size. A frame that does not follow the one decoded before (a seek, a skipped
// frame) is decoded from its key frame on, the frames in between read again from its stream.
#pragma once

#include "platform/media/video_types.h"

namespace win {

// `type` ICTYPE_VIDEO, `mode` ICMODE_DECOMPRESS. A null `out` asks for the input alone.
HIC ICLocate(DWORD type, DWORD handler, const BITMAPINFOHEADER* in, const BITMAPINFOHEADER* out, WORD mode);
// ICM_DECOMPRESS_QUERY, _BEGIN, _END, _GET_PALETTE with (input format, output format).
// _GET_PALETTE fills an 8-bit output format's colour table (room for 256 entries) from the input's.
LRESULT ICSendMessage(HIC decompressor, UINT message, UINT_PTR first, UINT_PTR second);
// Decodes the frame in `data` (as AVIStreamRead left it) into `bits`; ICERR_OK or an ICERR_ code.
DWORD ICDecompress(HIC decompressor, DWORD flags, const BITMAPINFOHEADER* in, const void* data,
                   const BITMAPINFOHEADER* out, void* bits);
LRESULT ICClose(HIC decompressor);

}  // namespace win
