// CIFont: the script class Font, a logical font that scripts make, pass to SetFont members and
// query. Its GDI font is made by Create and deleted with the object when it made it.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/values/object_base.h"
#include "platform/gdi/font_types.h"

class CInterpretor;
struct FontRunState;

// Weights are joined with this tag, style bits with kFontStyleTag.
inline constexpr std::uint32_t kFontWeightTag = 0x80000000u;
inline constexpr std::uint32_t kFontStyleTag = 0xC0000000u;

class CIFont final : public CIBaseClassImpl {
 public:
  // Arial, lfHeight -16, weight 400, DEFAULT_CHARSET, NONANTIALIASED_QUALITY (the default quality
  // on Windows 95), VARIABLE_PITCH; no GDI font yet.
  CIFont(CInterpretor& interpreter, const ClassDescriptor* descriptor);
  ~CIFont() override;

  void CallMember(std::int32_t member_id) override;
  void Destroy() override;
  bool OnObjectDeleted(CIBaseClassImpl*) override { return false; }
  void Construct() override;
  // Makes the GDI font of the logical font (deleting one made before), then the base Create.
  std::int32_t Create() override;

  // The face (at most 31 bytes) and lfHeight = -size, then Create.
  void SetFaceAndSize(const char* face, std::int32_t size);
  // The whole logical font, then Create.
  void SetLogFont(const win::LOGFONTA& font);
  // Takes a GDI font that is not this object's to delete (the GUI font's stock object) and reads
  // its logical font back from it; then the base Create.
  void AdoptStockFont(win::HFONT font);

  const win::LOGFONTA& GetLogFont() const { return m_logFont; }
  win::HFONT GetHandle() const { return m_font; }
  bool OwnsHandle() const { return m_owned != 0; }

 private:
  CInterpretor& m_run;
  win::LOGFONTA m_logFont;
  win::HFONT m_font = nullptr;
  std::int32_t m_owned = 0;
  std::shared_ptr<FontRunState> m_state;
};

// A new Font object of the interpreter (in its instance list); null when memory runs out.
CIFont* NewFontObject(CInterpretor& interpreter);

// Makes Font a class of every run and gives the interpreter its default font container.
void RegisterFontClass();
