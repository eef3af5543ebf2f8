// FFmpeg's libraries, opened the first time an AVI stream, a decompressor, the movie window or the
// movie library needs them. Every FFmpeg function the back-ends call is defined here under its
// own name and declaration and forwards to the library. Until the libraries are loaded (and when
// they cannot be) each answers as the library does when it fails, so a caller that did not ask
// first sees an ordinary failure, never a call through a null pointer.
#include <cerrno>
#include <cstddef>
#include <cstdint>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/buffer.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/mathematics.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "platform/base/lazy_library.h"
#include "platform/media/media_libraries.h"

#if !defined(AVUTIL_SONAME) || !defined(SWRESAMPLE_SONAME) || !defined(SWSCALE_SONAME) || \
    !defined(AVCODEC_SONAME) || !defined(AVFORMAT_SONAME)
#error "the sonames of FFmpeg's libraries come from the build (platform/media/CMakeLists.txt)"
#endif

namespace platform::media {
namespace {

// The values follow the order of kFiles, so kAvutil is 0, kSwscale is 2 and kAvformat is 4. Every
// row of the call list names its library by one of these enumerators, which makes the two orders
// one rule: move an entry in kFiles and the enumerator has to move with it, or rows would name the
// wrong library.
enum File : std::size_t { kAvutil, kSwresample, kSwscale, kAvcodec, kAvformat };

// In load order: each after the libraries it needs.
constexpr LazyLibraryFile kFiles[] = {
    {AVUTIL_SONAME, "MARQUEE_SONAME_AVUTIL"},     {SWRESAMPLE_SONAME, "MARQUEE_SONAME_SWRESAMPLE"},
    {SWSCALE_SONAME, "MARQUEE_SONAME_SWSCALE"},   {AVCODEC_SONAME, "MARQUEE_SONAME_AVCODEC"},
    {AVFORMAT_SONAME, "MARQUEE_SONAME_AVFORMAT"},
};

// F(file, result, name, (parameters), (arguments), answer when not loaded)
#define MARQUEE_FFMPEG_CALLS(F) \
  F(kAvformat, enum AVCodecID, av_codec_get_id, (const struct AVCodecTag* const* tags, unsigned int tag), (tags, tag), AV_CODEC_ID_NONE) \
  F(kAvformat, const AVInputFormat*, av_find_input_format, (const char* short_name), (short_name), nullptr) \
  F(kAvformat, AVRational, av_guess_frame_rate, (AVFormatContext* ctx, AVStream* stream, AVFrame* frame), (ctx, stream, frame), (AVRational{0, 1})) \
  F(kAvformat, int, av_interleaved_write_frame, (AVFormatContext* s, AVPacket* pkt), (s, pkt), AVERROR(ENOSYS)) \
  F(kAvformat, int, av_read_frame, (AVFormatContext* s, AVPacket* pkt), (s, pkt), AVERROR(ENOSYS)) \
  F(kAvformat, int, av_seek_frame, (AVFormatContext* s, int stream_index, int64_t timestamp, int flags), (s, stream_index, timestamp, flags), AVERROR(ENOSYS)) \
  F(kAvformat, int, av_write_trailer, (AVFormatContext* s), (s), AVERROR(ENOSYS)) \
  F(kAvformat, AVFormatContext*, avformat_alloc_context, (), (), nullptr) \
  F(kAvformat, int, avformat_alloc_output_context2, (AVFormatContext** ctx, const AVOutputFormat* oformat, const char* format_name, const char* filename), (ctx, oformat, format_name, filename), (*ctx = nullptr, AVERROR(ENOSYS))) \
  F(kAvformat, void, avformat_close_input, (AVFormatContext** s), (s), void()) \
  F(kAvformat, int, avformat_find_stream_info, (AVFormatContext* ic, AVDictionary** options), (ic, options), AVERROR(ENOSYS)) \
  F(kAvformat, void, avformat_free_context, (AVFormatContext* s), (s), void()) \
  F(kAvformat, const struct AVCodecTag*, avformat_get_riff_video_tags, (), (), nullptr) \
  F(kAvformat, int, avformat_index_get_entries_count, (const AVStream* st), (st), 0) \
  F(kAvformat, const AVIndexEntry*, avformat_index_get_entry, (AVStream* st, int idx), (st, idx), nullptr) \
  F(kAvformat, AVStream*, avformat_new_stream, (AVFormatContext* s, const AVCodec* c), (s, c), nullptr) \
  F(kAvformat, int, avformat_open_input, (AVFormatContext** ps, const char* url, const AVInputFormat* fmt, AVDictionary** options), (ps, url, fmt, options), AVERROR(ENOSYS)) \
  F(kAvformat, unsigned, avformat_version, (), (), 0u) \
  F(kAvformat, int, avformat_write_header, (AVFormatContext* s, AVDictionary** options), (s, options), AVERROR(ENOSYS)) \
  F(kAvformat, int, avio_closep, (AVIOContext** s), (s), AVERROR(ENOSYS)) \
  F(kAvformat, void, avio_flush, (AVIOContext* s), (s), void()) \
  F(kAvformat, int, avio_open, (AVIOContext** s, const char* url, int flags), (s, url, flags), AVERROR(ENOSYS)) \
  F(kAvformat, void, avio_write, (AVIOContext* s, const unsigned char* buf, int size), (s, buf, size), void()) \
  F(kAvcodec, int, av_new_packet, (AVPacket* pkt, int size), (pkt, size), AVERROR(ENOSYS)) \
  F(kAvcodec, AVPacket*, av_packet_alloc, (), (), nullptr) \
  F(kAvcodec, void, av_packet_free, (AVPacket** pkt), (pkt), void()) \
  F(kAvcodec, uint8_t*, av_packet_new_side_data, (AVPacket* pkt, enum AVPacketSideDataType type, size_t size), (pkt, type, size), nullptr) \
  F(kAvcodec, void, av_packet_rescale_ts, (AVPacket* pkt, AVRational tb_src, AVRational tb_dst), (pkt, tb_src, tb_dst), void()) \
  F(kAvcodec, void, av_packet_unref, (AVPacket* pkt), (pkt), void()) \
  F(kAvcodec, AVCodecContext*, avcodec_alloc_context3, (const AVCodec* codec), (codec), nullptr) \
  F(kAvcodec, const AVCodec*, avcodec_find_decoder, (enum AVCodecID id), (id), nullptr) \
  F(kAvcodec, const AVCodec*, avcodec_find_encoder, (enum AVCodecID id), (id), nullptr) \
  F(kAvcodec, void, avcodec_flush_buffers, (AVCodecContext* avctx), (avctx), void()) \
  F(kAvcodec, void, avcodec_free_context, (AVCodecContext** avctx), (avctx), void()) \
  F(kAvcodec, int, avcodec_open2, (AVCodecContext* avctx, const AVCodec* codec, AVDictionary** options), (avctx, codec, options), AVERROR(ENOSYS)) \
  F(kAvcodec, int, avcodec_parameters_from_context, (AVCodecParameters* par, const AVCodecContext* codec), (par, codec), AVERROR(ENOSYS)) \
  F(kAvcodec, int, avcodec_parameters_to_context, (AVCodecContext* codec, const AVCodecParameters* par), (codec, par), AVERROR(ENOSYS)) \
  F(kAvcodec, int, avcodec_receive_frame, (AVCodecContext* avctx, AVFrame* frame), (avctx, frame), AVERROR(ENOSYS)) \
  F(kAvcodec, int, avcodec_receive_packet, (AVCodecContext* avctx, AVPacket* avpkt), (avctx, avpkt), AVERROR(ENOSYS)) \
  F(kAvcodec, int, avcodec_send_frame, (AVCodecContext* avctx, const AVFrame* frame), (avctx, frame), AVERROR(ENOSYS)) \
  F(kAvcodec, int, avcodec_send_packet, (AVCodecContext* avctx, const AVPacket* avpkt), (avctx, avpkt), AVERROR(ENOSYS)) \
  F(kAvutil, AVBufferRef*, av_buffer_pool_get, (AVBufferPool* pool), (pool), nullptr) \
  F(kAvutil, AVBufferPool*, av_buffer_pool_init, (size_t size, AVBufferRef* (* alloc)(size_t size)), (size, alloc), nullptr) \
  F(kAvutil, void, av_buffer_pool_uninit, (AVBufferPool** pool), (pool), void()) \
  F(kAvutil, void, av_dict_free, (AVDictionary** m), (m), void()) \
  F(kAvutil, int, av_dict_set, (AVDictionary** pm, const char* key, const char* value, int flags), (pm, key, value, flags), AVERROR(ENOSYS)) \
  F(kAvutil, AVFrame*, av_frame_alloc, (), (), nullptr) \
  F(kAvutil, void, av_frame_free, (AVFrame** frame), (frame), void()) \
  F(kAvutil, int, av_frame_get_buffer, (AVFrame* frame, int align), (frame, align), AVERROR(ENOSYS)) \
  F(kAvutil, int, av_frame_make_writable, (AVFrame* frame), (frame), AVERROR(ENOSYS)) \
  F(kAvutil, void, av_frame_unref, (AVFrame* frame), (frame), void()) \
  F(kAvutil, void, av_log_set_level, (int level), (level), void()) \
  F(kAvutil, int, av_reduce, (int* dst_num, int* dst_den, int64_t num, int64_t den, int64_t max), (dst_num, dst_den, num, den, max), (*dst_num = 0, *dst_den = 1, 0)) \
  F(kAvutil, int64_t, av_rescale, (int64_t a, int64_t b, int64_t c), (a, b, c), int64_t{0}) \
  F(kAvutil, int64_t, av_rescale_q, (int64_t a, AVRational bq, AVRational cq), (a, bq, cq), int64_t{0}) \
  F(kAvutil, int64_t, av_rescale_rnd, (int64_t a, int64_t b, int64_t c, enum AVRounding rnd), (a, b, c, rnd), int64_t{0}) \
  F(kAvutil, char*, av_strdup, (const char* s), (s), nullptr) \
  F(kSwscale, void, sws_freeContext, (struct SwsContext* swsContext), (swsContext), void()) \
  F(kSwscale, struct SwsContext*, sws_getCachedContext, (struct SwsContext* context, int srcW, int srcH, enum AVPixelFormat srcFormat, int dstW, int dstH, enum AVPixelFormat dstFormat, int flags, SwsFilter* srcFilter, SwsFilter* dstFilter, const double* param), (context, srcW, srcH, srcFormat, dstW, dstH, dstFormat, flags, srcFilter, dstFilter, param), nullptr) \
  F(kSwscale, struct SwsContext*, sws_getContext, (int srcW, int srcH, enum AVPixelFormat srcFormat, int dstW, int dstH, enum AVPixelFormat dstFormat, int flags, SwsFilter* srcFilter, SwsFilter* dstFilter, const double* param), (srcW, srcH, srcFormat, dstW, dstH, dstFormat, flags, srcFilter, dstFilter, param), nullptr) \
  F(kSwscale, int, sws_scale, (struct SwsContext* c, const uint8_t* const srcSlice[], const int srcStride[], int srcSliceY, int srcSliceH, uint8_t* const dst[], const int dstStride[]), (c, srcSlice, srcStride, srcSliceY, srcSliceH, dst, dstStride), AVERROR(ENOSYS)) \
  F(kSwresample, int, swr_alloc_set_opts2, (struct SwrContext** ps, AVChannelLayout* out_ch_layout, enum AVSampleFormat out_sample_fmt, int out_sample_rate, AVChannelLayout* in_ch_layout, enum AVSampleFormat in_sample_fmt, int in_sample_rate, int log_offset, void* log_ctx), (ps, out_ch_layout, out_sample_fmt, out_sample_rate, in_ch_layout, in_sample_fmt, in_sample_rate, log_offset, log_ctx), AVERROR(ENOSYS)) \
  F(kSwresample, int, swr_convert, (struct SwrContext* s, uint8_t** out, int out_count, const uint8_t** in, int in_count), (s, out, out_count, in, in_count), AVERROR(ENOSYS)) \
  F(kSwresample, void, swr_free, (struct SwrContext** s), (s), void()) \
  F(kSwresample, int, swr_get_out_samples, (struct SwrContext* s, int in_samples), (s, in_samples), AVERROR(ENOSYS)) \
  F(kSwresample, int, swr_init, (struct SwrContext* s), (s), AVERROR(ENOSYS))

// One row of the call list gives one expansion of the slot macro here. Since the members, the
// binding and the forwarding definitions all come from that same list, a new FFmpeg function is
// added by adding a single row, and the three cannot drift apart.
struct Calls {
  MARQUEE_FFMPEG_CALLS(MARQUEE_LAZY_SLOT)
};

// Static storage is zeroed before any constructor in the program runs, so an early call finds
// empty slots here rather than garbage. The unnamed namespace keeps the object private to this
// file, which is why the cdio, espeak-ng and FluidSynth files can each have their own g_calls in
// the same outer namespace.
Calls g_calls;

// The list is pasted directly after `true`, so each row's expansion has to begin with an operator
// that carries the expression on. All rows together thus form one bool, and an empty list would
// still compile and give true. The parameter name is visible to the pasted text, so check the bind
// macro before renaming it.
bool BindCalls(LazyLibrarySet& set) { return true MARQUEE_FFMPEG_CALLS(MARQUEE_LAZY_BIND); }

// constinit makes the compiler reject this object unless it can be initialised at compile time. It
// is therefore ready before any dynamic initialiser, and a static object in another file may reach
// FFmpeg from its constructor without depending on the order in which files are initialised. The
// set is given BindCalls by address, so the function needs no other caller here.
constinit LazyLibrarySet g_ffmpeg(kFiles, &BindCalls);

}  // namespace

// The set itself is hidden in the unnamed namespace, so back-ends ask for the libraries through
// this function. Its result lets a caller tell missing libraries from a failure of one particular
// operation; the forwarded functions cannot show that difference, because their fallback answers
// look like ordinary errors.
bool LoadFfmpeg() { return g_ffmpeg.Load(); }

}  // namespace platform::media

// The `file` column is dropped because only binding needs to know the library. The set and the
// slots are written with their full namespace because the expansion happens at global scope, after
// both namespaces are closed; members of the unnamed namespace can still be reached that way
// within this file. FluidSynth's variant leaves the visibility argument empty, while this one
// passes the hidden attribute.
#define MARQUEE_FORWARD(file, result, name, parameters, arguments, failed) \
  MARQUEE_LAZY_FORWARD(MARQUEE_LAZY_HIDDEN, platform::media::g_ffmpeg, platform::media::g_calls, result, name, parameters, arguments, failed)
// Each row must repeat the header's parameter list exactly, since a different list would not
// define the function that callers link against. The last column keeps callers' usual checks
// working: AVERROR(ENOSYS) is negative, so a `< 0` test catches it, and pointer results are null.
// Functions with output parameters also fill them: avformat_alloc_output_context2 clears *ctx
// before giving its error, and av_reduce stores 0/1 and returns 0, meaning not exact. The
// AVRational answer has its own parentheses because the comma inside its braces would otherwise
// split the macro argument.
MARQUEE_FFMPEG_CALLS(MARQUEE_FORWARD)
#undef MARQUEE_FORWARD
