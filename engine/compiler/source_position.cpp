// Positioning of errors: where in which source an error lies, by the phase of the program state.
#include "engine/foundation/script_errors.h"
#include "engine/compiler/token_infos.h"

using namespace token_record;

namespace {

// The position of the last positioned record from start up to and including the record at
// cursor (or up to the end record when cursor lies elsewhere). Answers 0 when none has one.
bool LastPositionUpTo(const std::uint8_t* start, const std::uint8_t* cursor, std::uint32_t* position) {
  bool found = false;
  if (start == nullptr) return false;
  for (const std::uint8_t* r = start;; r = Next(r)) {
    if (HasPosition(r)) {
      *position = Position(r);
      found = true;
    }
    if (r == cursor || Token(r) == kTokEnd || Length(r) == 0) break;
  }
  return found;
}

}  // namespace

void CTokenInfos::ThrowError(std::int32_t code, std::int32_t argument) {
  if (code == ScriptError::END_OF_RUN) throw CIError(ScriptError::END_OF_RUN, argument, nullptr, 0, 0);

  std::int32_t source = m_currentSource;
  std::int32_t offset = -1;  // none
  switch (m_phase) {
    case kPhaseReadingFile:
      throw CIError(code, argument, nullptr, -1, -1);
    case kPhaseTokenizing:
      offset = (m_textCursor != nullptr && m_sourceText != nullptr)
                   ? static_cast<std::int32_t>(m_textCursor - m_sourceText)
                   : 0;
      break;
    case kPhaseParsing:
    case kPhaseRunning: {
      const std::uint8_t* start = m_code;
      if (m_phase == kPhaseParsing && m_flatStream != nullptr) start = m_flatStream;
      std::uint32_t position = 0;
      if (LastPositionUpTo(start, m_readCursor, &position)) {
        source = PositionSource(position);
        offset = PositionOffset(position);
      } else {
        source = 0;
      }
      // A failed compile never leaves a half-built stream behind.
      if (m_phase == kPhaseParsing) FreeOutput();
      break;
    }
    default:
      offset = 0;
      break;
  }

  m_currentSource = source;
  const char* name = GetSourceName(source);
  m_sourceText = GetSourceText(source);
  std::int32_t column = 0;
  std::int32_t line = 0;
  if (offset >= 0) OffsetToLineColumn(&column, &line, offset);
  throw CIError(code, argument, name, column, line);
}

void CTokenInfos::RaiseExpected(std::uint16_t token) {
  ThrowError(token == kTokSemicolon ? ScriptError::SEMICOLON_EXPECTED : ScriptError::SYNTAX, 0);
}

void CTokenInfos::OffsetToLineColumn(std::int32_t* column, std::int32_t* line, std::int32_t offset) const {
  *column = 0;
  *line = 0;
  if (m_sourceText == nullptr) return;
  const char* text = m_sourceText;
  std::int32_t lines = 0;
  std::int32_t lineStart = 0;
  std::int32_t i = 0;
  while (i < offset) {
    char c = text[i];
    if (c == 0) return;  // the offset lies beyond the text: line and column 0
    if (c == '\r' || c == '\n') {
      char pair = c == '\r' ? '\n' : '\r';
      i += text[i + 1] == pair ? 2 : 1;  // CR LF and LF CR are one line break
      ++lines;
      lineStart = i;
    } else {
      ++i;
    }
  }
  *line = lines;
  *column = offset > lineStart ? offset - lineStart : 0;
}
