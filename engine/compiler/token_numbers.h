// Token numbers of the compiled stream. Keywords, operators and punctuation get their spellings
// from the keyword table; 1 to 60 are the class ids of the built-in class names.
#pragma once

#include <cstdint>

enum TokenNumber : std::uint16_t {
  kTokEnd = 0,            // end of code
  kTokNameCall = 62,      // name followed by "("
  kTokName = 63,          // name
  kTokNameIndex = 64,     // name followed by "["
  kTokMemberCall = 65,    // member name followed by "("
  kTokMember = 66,        // member name
  kTokMemberIndex = 67,   // member name followed by "["
  kTokVar = 68,
  kTokNew = 69,
  kTokFor = 70,
  kTokReturn = 71,
  kTokBreak = 72,
  kTokContinue = 73,
  kTokDelete = 74,
  kTokFunction = 75,
  kTokThis = 76,
  kTokIf = 77,
  kTokElse = 78,
  kTokWhile = 79,
  kTokIn = 80,
  kTokCurWindow = 81,
  kTokSwitch = 82,
  kTokCase = 83,
  kTokDefault = 84,
  kTokSourceStart = 85,   // start marker of a main source
  kTokSourceEnd = 86,     // end marker of a main source
  kTokInteger = 87,       // decimal integer literal
  kTokHexInteger = 88,    // hexadecimal or binary integer literal
  kTokString = 90,
  kTokReal = 91,
  kTokTrue = 93,
  kTokFalse = 94,
  kTokOn = 95,
  kTokOff = 96,
  kTokOpenParen = 98,
  kTokCloseParen = 99,
  kTokComma = 100,
  kTokOpenBrace = 101,
  kTokCloseBrace = 102,
  kTokSemicolon = 103,
  kTokAssign = 106,
  kTokAddAssign = 107,
  kTokSubtractAssign = 108,
  kTokMultiplyAssign = 109,
  kTokDivideAssign = 110,
  kTokAndAssign = 111,
  kTokOrAssign = 112,
  kTokXorAssign = 113,
  kTokModuloAssign = 114,
  kTokShiftLeftAssign = 115,
  kTokShiftRightAssign = 116,
  kTokQuestion = 117,
  kTokLogicalAnd = 118,
  kTokLogicalOr = 119,
  kTokGreaterEqual = 120,
  kTokLessEqual = 121,
  kTokEqual = 122,
  kTokLess = 123,
  kTokGreater = 124,
  kTokNotEqual = 125,
  kTokNot = 126,
  kTokComplement = 127,
  kTokIncrement = 128,
  kTokDecrement = 129,
  kTokPlus = 130,
  kTokMinus = 131,
  kTokDivide = 132,
  kTokMultiply = 133,
  kTokBitAnd = 134,
  kTokBitOr = 135,
  kTokBitXor = 136,
  kTokModulo = 137,
  kTokShiftLeft = 138,
  kTokShiftRight = 139,
  kTokDot = 151,
  kTokColon = 153,
  kTokOpenBracket = 154,
  kTokCloseBracket = 155,
  kTokLineComment = 156,  // starts a comment; never written
  kTokCommentOpen = 157,  // rejected by the parser
  kTokCommentClose = 158, // rejected by the parser
};

inline constexpr bool IsClassNameToken(std::uint32_t token) { return token >= 1 && token <= 60; }
inline constexpr bool IsNameToken(std::uint32_t token) { return token >= kTokNameCall && token <= kTokMemberIndex; }
