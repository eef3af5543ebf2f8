// Bytes as a font file: face loading, text metrics, outline metrics and the glyphs of all 256
// bytes at three sizes in both qualities, with and without the synthetic styles.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/gdi/font_face.h"
#include "platform/gdi/font_instance.h"
#include "platform/gdi/font_library.h"
#include "platform/gdi/text_metrics.h"

using namespace platform::fonts;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::lock_guard<std::mutex> lock(FontEngineMutex());
  std::unique_ptr<FontFace> face = FontFace::OpenMemory(std::vector<std::uint8_t>(data, data + size));
  if (face == nullptr) return 0;
  win::LOGFONTA log = {};
  log.lfUnderline = 1;
  unsigned sum = 0;
  for (int ppem : {1, 13, 97}) {
    for (bool mono : {true, false}) {
      const bool synthetic = ppem == 13;
      FontInstance font(face.get(), ppem, synthetic, synthetic, mono);
      win::TEXTMETRICA tm;
      FillTextMetrics(font, log, &tm);
      std::vector<std::uint8_t> outline(CopyOutlineTextMetrics(font, log, 0, nullptr));
      CopyOutlineTextMetrics(font, log, static_cast<win::UINT>(outline.size()), outline.data());
      for (int byte = 0; byte < 256; ++byte) {
        sum += static_cast<unsigned>(font.Advance(static_cast<std::uint8_t>(byte)));
        const GlyphBitmap* glyph = font.Glyph(static_cast<std::uint8_t>(byte));
        for (std::uint8_t c : glyph->coverage) sum += c;
      }
    }
  }
  return sum == 0xFFFFFFFFu ? 1 : 0;
}
