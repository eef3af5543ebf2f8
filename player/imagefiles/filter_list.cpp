// Filter registry.
#include "player/imagefiles/filter_list.h"

#include "player/imagefiles/anm_filter.h"
#include "player/imagefiles/bmp_filter.h"
#include "player/imagefiles/fli_filter.h"
#include "player/imagefiles/jpeg_filter.h"
#include "player/imagefiles/pcx_filter.h"
#include "player/imagefiles/png_filter.h"
#include "player/imagefiles/stream_access.h"
#include "player/imagefiles/tga_filter.h"

using namespace imagefiles;

CFltList::~CFltList() { FreeAll(); }

// Starts with FreeAll, so it can be called again. After a failure the registry is empty.
int CFltList::Init(win::HANDLE module) {
  FreeAll();
  module_ = module;
  // The order decides which filter wins when several would claim a stream, since CreateFilterFor
  // stops at the first.
  CImageFlt* made[] = {new (std::nothrow) CBmpFlt(), new (std::nothrow) CJpegFlt(), new (std::nothrow) CPngFlt(),
                       new (std::nothrow) CTgaFlt(), new (std::nothrow) CAnmFlt(),  new (std::nothrow) CFliFlt(),
                       new (std::nothrow) CPcxFlt()};
  bool complete = true;
  for (CImageFlt* filter : made) {
    if (filter == nullptr) complete = false;
    // A null is stored and counted too, so that FreeAll still reaches the filters after it.
    filters_[count_++] = filter;
  }
  if (!complete) {
    FreeAll();
    return 1;
  }
  return 0;
}

void CFltList::FreeAll() {
  for (int i = 0; i < count_; ++i) {
    if (filters_[i] != nullptr) filters_[i]->Release();
    filters_[i] = nullptr;
  }
  count_ = 0;
}

CImageFlt* CFltList::CreateFilterFor(CInputStream& stream) {
  const std::int64_t start = Position(stream);
  std::uint8_t bytes[4];
  if (!ReadAll(stream, bytes, 4)) return nullptr;
  const std::uint32_t first_four = GetU32LE(bytes);
  CImageFlt* found = nullptr;
  for (int i = 0; i < count_ && found == nullptr; ++i) {
    // A filter's test moves the stream, and so did reading the first four bytes, so the position
    // is put back before the next test. The filters rely on starting there.
    if (Position(stream) != start) stream.Seek(static_cast<std::int32_t>(start), SEEK_FROM_START);
    if (filters_[i]->AcceptsSignature(stream, first_four)) found = filters_[i]->CreateInstance();
  }
  if (Position(stream) != start) stream.Seek(static_cast<std::int32_t>(start), SEEK_FROM_START);
  return found;
}
