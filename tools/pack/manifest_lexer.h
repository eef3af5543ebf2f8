// Splits a manifest into statements: one line each, words and key=value pairs, with the
// content of here-documents ("<<TAG" up to a line holding only TAG) attached.
#pragma once

#include <string>
#include <vector>

struct ManifestValue {
  enum class Kind { kWord, kQuoted, kFile, kHeredoc };
  Kind kind = Kind::kWord;
  std::string text;  // quoted: already unescaped; file: the name; heredoc: the lines
};

struct ManifestToken {
  std::string key;  // empty for a positional word
  ManifestValue value;
};

struct ManifestStatement {
  int line = 0;
  std::string keyword;
  std::vector<ManifestToken> tokens;
};

// Throws PackError on an unterminated quote or here-document, or a malformed token.
std::vector<ManifestStatement> LexManifest(const std::string& text);
