// The registered source texts of a program: four parallel arrays indexed by source index (names,
// texts, flags, extra values). An index whose text is null is free.
#pragma once

#include <cstdint>

#include "engine/foundation/pointer_array.h"

// Flags of a registered source.
enum SourceFlag : std::int32_t {
  kSourceOwnsText = 1 << 1,     // the program owns (and frees) the text
  kSourceInitialText = 1 << 2,  // the module's initial text; stored, never read by the compiler
  kSourceMain = 1 << 3,         // framed by the start and end markers
};

class CSourceList {
 public:
  CSourceList() = default;
  CSourceList(const CSourceList&) = delete;
  CSourceList& operator=(const CSourceList&) = delete;
  // Frees every name and every text whose source owns it.
  ~CSourceList();

  // Stores the four entries at the first free index or at the end, with a copy of the name.
  // Answers the index, or -1 when memory runs out (nothing is then left stored).
  std::int32_t Add(const char* text, std::int32_t flags, const char* name, std::int32_t extra);

  // Number of indexes (free ones included).
  std::int32_t GetCount() const { return static_cast<std::int32_t>(m_texts.GetSize()); }
  // Entries at an index; null or 0 beyond the lists.
  const char* GetText(std::int32_t index) const { return static_cast<const char*>(m_texts.GetAt(index)); }
  const char* GetName(std::int32_t index) const { return static_cast<const char*>(m_names.GetAt(index)); }
  std::int32_t GetFlags(std::int32_t index) const { return ToInt(m_flags.GetAt(index)); }
  std::int32_t GetExtra(std::int32_t index) const { return ToInt(m_extras.GetAt(index)); }

 private:
  static void* FromInt(std::int32_t value) { return reinterpret_cast<void*>(static_cast<std::intptr_t>(value)); }
  static std::int32_t ToInt(void* value) { return static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(value)); }
  void Clear(std::int32_t index);

  CPointerArray m_names;
  CPointerArray m_texts;
  CPointerArray m_flags;
  CPointerArray m_extras;
};
