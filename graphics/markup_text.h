// The markup of Write and WriteLn: the word reader, the tag parser, the character entities and the
// line splitter. Nothing here draws; the Surface's text members (surface_text.cpp) measure and draw
// the runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/gdi_types.h"

// Token types; a closing tag is kTokenClose plus the opening code. FONT adds the flags of the
// attributes it was given; the renderer switches on the low 13 bits.
inline constexpr std::uint32_t kTokenNothing = 1;
inline constexpr std::uint32_t kTokenText = 2;
inline constexpr std::uint32_t kTokenUnderline = 3;
inline constexpr std::uint32_t kTokenBold = 4;
inline constexpr std::uint32_t kTokenItalic = 5;
inline constexpr std::uint32_t kTokenStrike = 6;
inline constexpr std::uint32_t kTokenFont = 9;
inline constexpr std::uint32_t kTokenFixed = 10;
inline constexpr std::uint32_t kTokenSmall = 11;
inline constexpr std::uint32_t kTokenBig = 12;
inline constexpr std::uint32_t kTokenSup = 13;
inline constexpr std::uint32_t kTokenSub = 14;
inline constexpr std::uint32_t kTokenClose = 0x1000;
inline constexpr std::uint32_t kTokenCodeMask = 0x1FFF;
inline constexpr std::uint32_t kTokenHasColour = 0x20000;
inline constexpr std::uint32_t kTokenHasSize = 0x40000;
inline constexpr std::uint32_t kTokenHasFace = 0x80000;

struct MarkupToken {
  std::uint32_t type = kTokenNothing;
  std::string text;
  std::string face;
  std::int32_t size = 0;  // a LOGFONT height (negated size)
  win::COLORREF colour = 0;
};

// Reads the word at pos (see the word reader of the markup) and answers it upper-cased.
std::string ReadMarkupWord(std::string_view text, std::size_t* pos);

// One token from pos, which moves past it. currentHeight is the working LOGFONT height, from which
// a relative SIZE counts.
void NextMarkupToken(std::string_view text, std::size_t* pos, std::int32_t currentHeight, MarkupToken* token);

// The character entities, applied row by row in table order.
struct MarkupEntity {
  const char* character;  // "" for the rows whose character is removed
  const char* entity;
};
const std::vector<MarkupEntity>& MarkupEntityTable();
std::string DecodeMarkupEntities(std::string_view text);

// Splits a text into the lines that Write puts. measure answers the width of a line; plainAdvance
// the advance of one character of the surface's font (a line without "<" and "&" measures as the
// sum of its advances, so it is measured incrementally). With wrapping off the whole text is one line.
std::vector<std::string> SplitMarkupLines(std::string_view text, bool wrapping, std::int32_t startX,
                                          std::int32_t surfaceWidth,
                                          const std::function<std::int64_t(std::string_view)>& measure,
                                          const std::function<std::int32_t(unsigned char)>& plainAdvance);
