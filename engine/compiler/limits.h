// Hard limits of the script compiler and the compiled stream, in one place.
#pragma once

#include <cstdint>

// Token records: the length is one byte, so no record passes 255 bytes, position included.
inline constexpr std::int32_t kMaxRecordLength = 255;
// A lexeme (a name, a punctuation run) holds at most this many bytes; the buffer has one more.
inline constexpr std::int32_t kMaxLexemeLength = 255;
inline constexpr std::int32_t kLexemeBufferSize = kMaxLexemeLength + 1;
// A string literal record with its position holds at most this many text bytes
// (4 header + text + NUL rounded up to 4 + 4 position <= 255).
inline constexpr std::int32_t kMaxStringLiteralLength = 243;

// Output buffers grow by this step, never more.
inline constexpr std::int32_t kCodeGrowStep = 4096;
// Free bytes a writer makes sure of before appending a record of known size, and before copying
// a record of unknown size.
inline constexpr std::int32_t kWriterReserve = 36;
inline constexpr std::int32_t kCopyReserve = 292;

// Parameters of a function and arguments of a call; indices of an array access.
inline constexpr std::int32_t kMaxArguments = 15;
inline constexpr std::int32_t kMaxIndices = 10;

// Identifier pool: 32 buckets, an id is bucket << 16 | index, so a bucket holds 65536 names.
inline constexpr std::int32_t kIdentifierBucketCount = 32;
inline constexpr std::int32_t kIdentifierBucketGrowStep = 32;
inline constexpr std::int32_t kMaxNamesPerBucket = 65536;

// A source position holds the source index in its top byte and a byte offset in 24 bits.
inline constexpr std::int32_t kMaxSources = 255;
inline constexpr std::int64_t kMaxSourceTextLength = (std::int64_t{1} << 24) - 1;

// Statements and expressions nest at most this deep in the parser (the parser recurses per
// level, so a pathological text must not exhaust the stack).
inline constexpr std::int32_t kMaxParseNesting = 1000;
