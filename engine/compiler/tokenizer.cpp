// The tokenizer: one source text into flat token records on the output buffer. Keywords and
// enabled class names come from the keyword table; a bare member name of an implicit object gets
// that object's token in front; every other name is interned. Literals carry no position; every
// other record carries the position of its lexeme.
#include <cstring>
#include <exception>

#include "engine/compiler/class_registry.h"
#include "engine/foundation/script_errors.h"
#include "engine/foundation/number_text.h"

using namespace token_record;

void CClassRegistry::TokenizerError(std::int32_t code, const char* at) {
  m_textCursor = at;
  ThrowError(code, 0);
}

int CClassRegistry::Tokenize(const char* text, std::int32_t flags, std::int32_t extra) {
  m_sourceText = text;
  m_textCursor = text;
  m_lexemeStart = text;
  m_sourceFlags = flags;
  m_phase = kPhaseTokenizing;
  try {
    if ((flags & kSourceMain) != 0) {
      EmitOneOperand(kTokSourceStart, extra);
      EmitPlain(kTokSemicolon);
    }
    for (;;) {
      std::int32_t kind = ReadLexeme(m_lexeme, kLexemeBufferSize);
      if (kind == kCharEnd) break;
      switch (kind) {
        case kCharLetter:
          TokenizeWord(extra);
          break;
        case kCharDigit:
          TokenizeNumber();
          break;
        case kCharPunctuation:
          TokenizePunctuation();
          break;
        default:  // line breaks and other control bytes
          break;
      }
    }
    if ((flags & kSourceMain) != 0) {
      EmitPlain(kTokSourceEnd);
      EmitPlain(kTokSemicolon);
    }
    return 1;
  } catch (const CIError& error) {
    SetLastError(error);
    return 0;
  } catch (const std::exception&) {
    FreeCode();
    FreeOutput();
    FreeFlatStream();
    FreePool();
    SetLastError(CIError(ScriptError::OPERATION_FAILED, 0, nullptr, 0, 0));
    return 0;
  }
}

std::uint16_t CClassRegistry::NameTokenByBracket(std::uint16_t withIndex, std::uint16_t withCall, std::uint16_t bare) {
  // Only blanks may stand between a name and its bracket: a bracket on the next line is not it.
  if (MatchText("[")) return withIndex;
  if (MatchText("(")) return withCall;
  return bare;
}

void CClassRegistry::TokenizeWord(std::int32_t extra) {
  const std::uint32_t position = LexemePosition();
  const CWordIndex::Entry* word = m_words.Find(m_lexeme, m_lexemeLength);

  if (const MemberRecord* keyword = word != nullptr ? word->keyword : nullptr) {
    const std::uint16_t token = static_cast<std::uint16_t>(keyword->number);
    switch (token) {
      case kTokFor:
      case kTokWhile:
      case kTokSwitch:
        EmitRecord(token, 0, 0);
        break;
      case kTokIf:
      case kTokElse:
      case kTokCase:
      case kTokDefault:
        EmitOneOperand(token, 0);
        break;
      case kTokFunction:
        // The name must follow on the same line.
        if (ReadLexeme(m_lexeme, kLexemeBufferSize) != kCharLetter)
          TokenizerError(ScriptError::FUNCTION_EXPECTED, m_lexemeStart);
        EmitFunctionRecord(kTokFunction, 0, 0, extra, m_lexeme, m_lexemeLength);
        break;
      default:
        EmitPlain(token);
        break;
    }
    AppendPosition(position);
    return;
  }

  if (const MemberRecord* member = word != nullptr ? word->implicit : nullptr) {
    EmitPlain(static_cast<std::uint16_t>(member->implicitOwner));
    std::uint16_t token = NameTokenByBracket(kTokMemberIndex, kTokMemberCall, kTokMember);
    EmitNameRecord(token, 0, 0, m_lexeme, m_lexemeLength);
    AppendPosition(position);
    return;
  }

  std::uint16_t token = NameTokenByBracket(kTokNameIndex, kTokNameCall, kTokName);
  EmitNameRecord(token, 0, 0, m_lexeme, m_lexemeLength);
  AppendPosition(position);
}

void CClassRegistry::TokenizeNumber() {
  const char* start = m_lexemeStart;
  if (start[0] == '0' && (start[1] == 'b' || start[1] == 'B' || start[1] == 'x' || start[1] == 'X')) {
    const char* end = start + 2;
    std::uint32_t value = (start[1] == 'b' || start[1] == 'B') ? ParseBinaryDigits(start + 2, &end)
                                                                : ParseHexDigits(start + 2, &end);
    m_textCursor = end;  // a digit that did not fit is read afresh as the next lexeme
    EmitOneOperand(kTokHexInteger, static_cast<std::int32_t>(value));
    return;
  }

  bool dot = false;
  bool exponent = false;
  const char* p = start;
  for (;; ++p) {
    char c = *p;
    if (c >= '0' && c <= '9') continue;
    if (c == '.') {
      if (dot || exponent) TokenizerError(ScriptError::SYNTAX, p);
      dot = true;
      continue;
    }
    if (c == 'E' || c == 'e' || c == 'D' || c == 'd') {
      if (exponent) TokenizerError(ScriptError::SYNTAX, p);
      exponent = true;
      continue;
    }
    if ((c == '+' || c == '-') && exponent) continue;
    break;
  }
  m_textCursor = p;
  double value = ReadNumberText(start);
  if (!dot && !exponent && value >= -2147483646.0 && value <= 2147483646.0 &&
      value == static_cast<double>(static_cast<std::int32_t>(value))) {
    EmitOneOperand(kTokInteger, static_cast<std::int32_t>(value));
  } else {
    EmitReal(value);
  }
}

void CClassRegistry::TokenizeString() {
  const char* start = m_lexemeStart;
  const char quote = *start;
  const char* text = start + 1;
  const char* end = text;
  // No escapes: the literal ends at its quote, or without error at the line end.
  while (*end != 0 && *end != quote && *end != '\r' && *end != '\n') ++end;
  std::int32_t length = static_cast<std::int32_t>(end - text);
  // Longer texts would not fit in one record with its position.
  if (length > kMaxStringLiteralLength) TokenizerError(ScriptError::SYNTAX, start);
  m_textCursor = *end == quote ? end + 1 : end;
  const std::uint32_t position = LexemePosition();
  EmitString(text, length);
  AppendPosition(position);

  // "text".Member(...) calls a String member on the literal; nothing else may follow the dot.
  if (!MatchText(".")) return;
  const char* dot = m_textCursor - 1;
  if (ReadLexeme(m_lexeme, kLexemeBufferSize) != kCharLetter || !MatchText("("))
    TokenizerError(ScriptError::SYNTAX, dot);
  EmitNameRecord(kTokMemberCall, 0, 0, m_lexeme, m_lexemeLength);
  AppendPosition(position);
}

void CClassRegistry::TokenizeDotMember() {
  const std::uint32_t position = LexemePosition();
  const char* afterDot = m_textCursor;
  if (ReadLexeme(m_lexeme, kLexemeBufferSize) == kCharLetter) {
    // Any name may follow: it is resolved against the object's class when the code runs.
    std::uint16_t token = NameTokenByBracket(kTokMemberIndex, kTokMemberCall, kTokMember);
    EmitNameRecord(token, 0, 0, m_lexeme, m_lexemeLength);
  } else {
    m_textCursor = afterDot;  // the dot alone; the parser rejects it
    EmitPlain(kTokDot);
  }
  AppendPosition(position);
}

void CClassRegistry::TokenizePunctuation() {
  if (m_lexeme[0] == '"' || m_lexeme[0] == '\'') {
    TokenizeString();
    return;
  }
  if (m_lexeme[0] == '.' && m_lexeme[1] == 0) {
    TokenizeDotMember();
    return;
  }

  // The longest prefix of the run that is a spelling (the longest spelling has 3 bytes).
  std::int32_t length = m_lexemeLength > 3 ? 3 : m_lexemeLength;
  const MemberRecord* found = nullptr;
  for (; length > 0; --length) {
    const CWordIndex::Entry* word = m_words.Find(m_lexeme, length);
    found = word != nullptr ? word->keyword : nullptr;
    if (found != nullptr) break;
  }
  if (found == nullptr) TokenizerError(ScriptError::SYNTAX, m_lexemeStart);
  m_textCursor = m_lexemeStart + length;

  const std::uint16_t token = static_cast<std::uint16_t>(found->number);
  if (token == kTokLineComment) {
    // The rest of the line is skipped; the line break is read as the next lexeme.
    while (CharClass(static_cast<unsigned char>(*m_textCursor)) != kCharLine && *m_textCursor != 0) ++m_textCursor;
    return;
  }
  const std::uint32_t position = LexemePosition();
  if (token == kTokOpenBrace || token == kTokCloseBrace) {
    EmitRecord(token, 0, 0);
  } else {
    EmitPlain(token);
  }
  AppendPosition(position);
}
