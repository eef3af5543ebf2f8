/*
 * Keeps source texts in four index-aligned arrays, copying the name but storing the text pointer
 * as given, and frees a text only when its flags say so.
 */
#include "engine/compiler/source_list.h"

#include "engine/foundation/heap_string.h"
#include "engine/foundation/memory.h"

CSourceList::~CSourceList() {
  std::int32_t count = GetCount();
  for (std::int32_t i = 0; i < count; ++i) Clear(i);
}

void CSourceList::Clear(std::int32_t index) {
  void* name = m_names.GetAt(index);
  FreeMemory(&name);
  m_names.ClearAt(index);
  // The flags decide whether the text is freed, so they are read before being cleared below.
  if ((GetFlags(index) & kSourceOwnsText) != 0) {
    void* text = m_texts.GetAt(index);
    FreeMemory(&text);
  }
  m_texts.ClearAt(index);
  m_flags.ClearAt(index);
  m_extras.ClearAt(index);
}

std::int32_t CSourceList::Add(const char* text, std::int32_t flags, const char* name, std::int32_t extra) {
  // With texts at 0 and 2 but null at 1, the scan stops at 1; with no free index it ends at count
  // and the arrays grow.
  std::int32_t count = GetCount();
  std::int32_t index = 0;
  while (index < count && m_texts.GetAt(index) != nullptr) ++index;

  char* nameCopy = nullptr;
  if (!ReplaceHeapString(&nameCopy, name)) return -1;
  // Grow the three other arrays first, so that the text entry (which marks the index as used)
  // is stored only when everything else fits.
  if (!m_names.SetAtGrow(index, nameCopy) || !m_flags.SetAtGrow(index, FromInt(flags)) ||
      !m_extras.SetAtGrow(index, FromInt(extra)) || !m_texts.SetAtGrow(index, const_cast<char*>(text))) {
    // The text is not freed here: after -1 it still belongs to the caller.
    FreeMemory(&nameCopy);
    m_names.ClearAt(index);
    m_texts.ClearAt(index);
    m_flags.ClearAt(index);
    m_extras.ClearAt(index);
    return -1;
  }
  return index;
}
