// libcdio, opened the first time the CD audio device opens (its first call loads it). Every libcdio function the device
// calls is defined here under its own name and declaration and forwards to the library; until it
// is loaded (and when it cannot be) each answers as the library does when it fails, so the device
// is not ready.
#include <cstddef>

#include <cdio/cdio.h>
#include <cdio/logging.h>

#include "platform/base/lazy_library.h"

#ifndef CDIO_SONAME
#error "the soname of libcdio comes from the build (platform/media/CMakeLists.txt)"
#endif

namespace platform::media {
namespace {

enum File : std::size_t { kCdio };

constexpr LazyLibraryFile kFiles[] = {{CDIO_SONAME, "MARQUEE_SONAME_CDIO"}};

// F(file, result, name, (parameters), (arguments), answer when not loaded)
#define MARQUEE_CDIO_CALLS(F) \
  F(kCdio, void, cdio_destroy, (CdIo_t* p_cdio), (p_cdio), void()) \
  F(kCdio, driver_return_code_t, cdio_eject_media, (CdIo_t** p_cdio), (p_cdio), DRIVER_OP_ERROR) \
  F(kCdio, track_t, cdio_get_first_track_num, (const CdIo_t* p_cdio), (p_cdio), CDIO_INVALID_TRACK) \
  F(kCdio, track_t, cdio_get_num_tracks, (const CdIo_t* p_cdio), (p_cdio), CDIO_INVALID_TRACK) \
  F(kCdio, track_format_t, cdio_get_track_format, (const CdIo_t* p_cdio, track_t i_track), (p_cdio, i_track), TRACK_FORMAT_ERROR) \
  F(kCdio, lsn_t, cdio_get_track_lsn, (const CdIo_t* p_cdio, track_t i_track), (p_cdio, i_track), CDIO_INVALID_LSN) \
  F(kCdio, cdio_log_handler_t, cdio_log_set_handler, (cdio_log_handler_t new_handler), (new_handler), nullptr) \
  F(kCdio, CdIo_t*, cdio_open, (const char* psz_source, driver_id_t driver_id), (psz_source, driver_id), nullptr) \
  F(kCdio, CdIo_t*, cdio_open_cdrdao, (const char* psz_toc_name), (psz_toc_name), nullptr) \
  F(kCdio, CdIo_t*, cdio_open_cue, (const char* cue_name), (cue_name), nullptr) \
  F(kCdio, driver_return_code_t, cdio_read_audio_sectors, (const CdIo_t* p_cdio, void* p_buf, lsn_t i_lsn, uint32_t i_blocks), (p_cdio, p_buf, i_lsn, i_blocks), DRIVER_OP_ERROR)

struct Calls {
  MARQUEE_CDIO_CALLS(MARQUEE_LAZY_SLOT)
};

Calls g_calls;

bool BindCalls(LazyLibrarySet& set) { return true MARQUEE_CDIO_CALLS(MARQUEE_LAZY_BIND); }

constinit LazyLibrarySet g_cdio(kFiles, &BindCalls);

}  // namespace
}  // namespace platform::media

#define MARQUEE_FORWARD(file, result, name, parameters, arguments, failed) \
  MARQUEE_LAZY_FORWARD(MARQUEE_LAZY_HIDDEN, platform::media::g_cdio, platform::media::g_calls, result, name, parameters, arguments, failed)
MARQUEE_CDIO_CALLS(MARQUEE_FORWARD)
#undef MARQUEE_FORWARD
