/*
 * Implements a script font as a GDI font description together with the handle made from it.
 * Construct, SetFaceAndSize and SetLogFont change the description and then call Create, which
 * replaces the handle; AdoptStockFont goes the other way and reads the description from a handle
 * it does not own. The m_owned flag decides whether a handle is deleted. Fonts share a per-run
 * state that names the default fonts and lists the font containers, and Destroy uses it to detach
 * a font from its users before freeing it.
 */
#include "gui/fonts/font_class.h"

#include <cstring>
#include <iterator>
#include <new>

#include "engine/compiler/class_ids.h"
#include "engine/interpreter/class_factory.h"
#include "engine/interpreter/interpreter.h"
#include "engine/members/font_members.h"
#include "engine/services/neighbour_services.h"
#include "gui/fonts/font_container.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/text_calls.h"
#include "platform/system/os_version.h"

// Called when the default container is released, to end the font state of the run.
void ReleaseFontRunState(CInterpretor& interpreter);

namespace {

// Windows 95 (platform 1, version 4.0) has no NONANTIALIASED_QUALITY.
win::BYTE DefaultQuality() {
  const win::DWORD version = win::GetVersion();
  const bool windows9x = (version & 0x80000000u) != 0;
  // The low byte of the version is the major number and the next one the minor. Version 4.0 has a
  // low word of 0x0004 and passes; 4.10 has 0x0A04 and does not.
  const bool minorZero = ((version >> 8) & 0xFF) == 0;
  return windows9x && minorZero ? win::DEFAULT_QUALITY : win::NONANTIALIASED_QUALITY;
}

// Clearing the field and copying one byte less than its size keeps the name terminated; longer
// names are cut to 31 characters. A null face leaves an empty name.
void CopyFace(win::LOGFONTA& font, const char* face) {
  std::memset(font.lfFaceName, 0, sizeof(font.lfFaceName));
  if (face != nullptr) std::strncpy(font.lfFaceName, face, sizeof(font.lfFaceName) - 1);
}

// The style bits of the constants and of the style arguments.
constexpr std::uint32_t kStyleItalic = 0x01;
constexpr std::uint32_t kStyleUnderline = 0x02;
constexpr std::uint32_t kStyleStrikeOut = 0x04;
constexpr std::uint32_t kStyleFixedPitch = 0x08;
constexpr std::uint32_t kStyleVariablePitch = 0x10;
// Accepted in a style argument, although kStatics offers no constant for it.
constexpr std::uint32_t kStyleAntialiased = 0x20;

template <std::uint32_t Value>
void FontConstant(CInterpretor& interpreter) {
  interpreter.ResultCell()->SetInt(static_cast<std::int32_t>(Value));
}

// Entry k answers id kFontFirstStaticId + 1 + k.
const StaticMemberFunction kStatics[] = {
    &FontConstant<kFontWeightTag | 100>,  &FontConstant<kFontWeightTag | 200>,
    &FontConstant<kFontWeightTag | 300>,  &FontConstant<kFontWeightTag | 400>,
    &FontConstant<kFontWeightTag | 500>,  &FontConstant<kFontWeightTag | 600>,
    &FontConstant<kFontWeightTag | 700>,  &FontConstant<kFontWeightTag | 800>,
    &FontConstant<kFontWeightTag | 900>,  &FontConstant<kFontStyleTag | kStyleItalic>,
    &FontConstant<kFontStyleTag | kStyleUnderline>, &FontConstant<kFontStyleTag | kStyleStrikeOut>,
    &FontConstant<kFontStyleTag | kStyleFixedPitch>, &FontConstant<kFontStyleTag | kStyleVariablePitch>,
};
// Together with the next assertion this pins both ends of the table to the member ids, so an entry
// added or removed on one side alone does not compile.
static_assert(static_cast<std::int32_t>(FontMember::THIN) == kFontFirstStaticId + 1);
static_assert(static_cast<std::int32_t>(FontMember::VARIABLEPITCH) == kFontFirstStaticId + std::ssize(kStatics));

CIBaseClassImpl* MakeFont(CInterpretor& interpreter, const ClassDescriptor* descriptor) {
  return new (std::nothrow) CIFont(interpreter, descriptor);
}

void* CreateDefaultFontContainer(CInterpretor& interpreter) {
  return new (std::nothrow) CIFontContainer(interpreter);
}

void ReleaseDefaultFontContainer(void* container) {
  auto* owned = static_cast<CIFontContainer*>(container);
  // Fetched before the delete because the container that supplies it is gone afterwards; the run
  // state is released last.
  CInterpretor& interpreter = owned->GetFontInterpreter();
  delete owned;
  ReleaseFontRunState(interpreter);
}

}  // namespace

CIFont::CIFont(CInterpretor& interpreter, const ClassDescriptor* descriptor)
    : CIBaseClassImpl(interpreter.Services(), descriptor, true), m_run(interpreter), m_logFont{} {
  // A negative height asks GDI for a character height of 16, a positive one would mean the cell
  // height including internal leading. The other methods here that take a size negate it for the
  // same reason.
  m_logFont.lfHeight = -16;
  m_logFont.lfWeight = win::FW_NORMAL;
  m_logFont.lfCharSet = win::DEFAULT_CHARSET;
  m_logFont.lfOutPrecision = 0;
  m_logFont.lfClipPrecision = 0;
  m_logFont.lfQuality = DefaultQuality();
  m_logFont.lfPitchAndFamily = win::VARIABLE_PITCH;
  CopyFace(m_logFont, "Arial");
  m_state = GetFontRunState(interpreter);
}

CIFont::~CIFont() {
  // Destroy has already cleared m_font when it deletes the object, so the handle is not deleted
  // twice.
  if (m_owned != 0 && m_font != nullptr) win::DeleteObject(m_font);
}

// The new object has only the default description and no GDI font until Create or AdoptStockFont
// is called. It is null when memory runs out.
CIFont* NewFontObject(CInterpretor& interpreter) {
  const ClassDescriptor* descriptor = interpreter.GetClassDescriptor(kClassFont);
  return new (std::nothrow) CIFont(interpreter, descriptor);
}

std::int32_t CIFont::Create() {
  // The new handle is made before the old one is deleted. If GDI refuses, m_font becomes null and
  // the former font is gone as well.
  win::HFONT made = win::CreateFontIndirectA(&m_logFont);
  if (m_owned != 0 && m_font != nullptr) win::DeleteObject(m_font);
  m_font = made;
  m_owned = 1;
  return CIBaseClassImpl::Create();
}

// For handles that belong to someone else: a font owned so far is deleted, and m_owned becomes 0
// so that this one never is. The description is read back so that the getters and copies match the
// handle.
void CIFont::AdoptStockFont(win::HFONT font) {
  if (m_owned != 0 && m_font != nullptr) win::DeleteObject(m_font);
  m_font = font;
  m_owned = 0;
  if (font != nullptr) win::GetObjectA(font, sizeof(m_logFont), &m_logFont);
  CIBaseClassImpl::Create();
}

void CIFont::SetFaceAndSize(const char* face, std::int32_t size) {
  CopyFace(m_logFont, face);
  m_logFont.lfHeight = -size;
  Create();
}

void CIFont::SetLogFont(const win::LOGFONTA& font) {
  m_logFont = font;
  Create();
}

void CIFont::Construct() {
  std::int32_t first = 0;
  if (m_run.GetArgumentCount() > 0 && m_run.GetArgument(0)->IsObjectOfClass(kClassFont)) {
    // Copies the description and not the handle, so each object owns its own GDI font. The
    // arguments that follow then alter the copy.
    m_logFont = static_cast<CIFont*>(m_run.GetArgument(0)->GetObject())->m_logFont;
    first = 1;
  }
  for (std::int32_t i = first; i < m_run.GetArgumentCount(); ++i) {
    if (m_run.IsArgumentMissing(i)) continue;
    if (m_run.GetArgument(i)->GetKind() == ValueKind::String) {
      CopyFace(m_logFont, m_run.GetStringArgument(i));
      continue;
    }
    const auto n = static_cast<std::uint32_t>(m_run.GetIntArgument(i));
    // The top two bits tell the kinds of number apart: 12 has 0 there and sets the height to -12,
    // while 0x400002BC has 1 there and, with those bits masked off, gives the weight 700.
    switch (n >> 30) {
      case 0:  // a size
        m_logFont.lfHeight = -static_cast<std::int32_t>(n);
        break;
      case 1:
      case 2:  // a weight (the weight constants)
        m_logFont.lfWeight = static_cast<win::LONG>(n & 0x3FFFFFFFu);
        break;
      default:  // style bits, only ever set
        // Several styles can be combined in one argument or spread over many. A style inherited
        // from a copied font cannot be switched off here.
        if ((n & kStyleItalic) != 0) m_logFont.lfItalic = 1;
        if ((n & kStyleUnderline) != 0) m_logFont.lfUnderline = 1;
        if ((n & kStyleStrikeOut) != 0) m_logFont.lfStrikeOut = 1;
        if ((n & kStyleFixedPitch) != 0)
          m_logFont.lfPitchAndFamily = static_cast<win::BYTE>((m_logFont.lfPitchAndFamily & ~3) | win::FIXED_PITCH);
        // Tested after the fixed pitch, so variable pitch wins when both bits are set. The mask
        // replaces the two pitch bits and keeps the family.
        if ((n & kStyleVariablePitch) != 0)
          m_logFont.lfPitchAndFamily = static_cast<win::BYTE>((m_logFont.lfPitchAndFamily & ~3) | win::VARIABLE_PITCH);
        if ((n & kStyleAntialiased) != 0) m_logFont.lfQuality = win::ANTIALIASED_QUALITY;
        break;
    }
  }
  // The handle is made once, after all arguments have been applied.
  Create();
}

void CIFont::CallMember(std::int32_t member_id) {
  CValue* result = m_run.ResultCell();
  switch (static_cast<FontMember>(member_id)) {
    case FontMember::GetFaceName: {
      char face[win::LF_FACESIZE] = {};
      // Copies one byte less than the array, so the result is terminated even if the description's
      // name fills its whole field.
      std::memcpy(face, m_logFont.lfFaceName, sizeof(face) - 1);
      result->SetString(face);
      return;
    }
    case FontMember::GetHeight:
      result->SetInt(-m_logFont.lfHeight);
      return;
    case FontMember::GetWeight:
      // The tag is put back so that a script can compare the answer with the weight constants: 400
      // comes out equal to the fourth entry of kStatics.
      result->SetInt(static_cast<std::int32_t>(kFontWeightTag | static_cast<std::uint32_t>(m_logFont.lfWeight)));
      return;
    case FontMember::IsItalic:
      result->SetInt(m_logFont.lfItalic != 0 ? 1 : 0);
      return;
    case FontMember::IsUnderline:
      result->SetInt(m_logFont.lfUnderline != 0 ? 1 : 0);
      return;
    case FontMember::IsStrikeOut:
      result->SetInt(m_logFont.lfStrikeOut != 0 ? 1 : 0);
      return;
    default:
      // Constants can also be read through a font object. The first id after kFontFirstStaticId
      // selects entry 0, and ids outside the table leave the result untouched.
      if (member_id > kFontFirstStaticId && member_id - kFontFirstStaticId - 1 < std::ssize(kStatics)) {
        kStatics[member_id - kFontFirstStaticId - 1](m_run);
        return;
      }
      return;
  }
}

// A default font survives this call while the run lives; any other font is freed, and the caller
// must not use it again. Users are redirected before the handle is deleted.
void CIFont::Destroy() {
  FontRunState& state = *m_state;
  if (!m_run.IsTearingDown()) {
    if (this == state.defaultScriptFont || this == state.guiFont) {
      // The run's default fonts stay for the windows and surfaces that use them until the run
      // ends; the script's own values let go of the object.
      while (GetReferrerCount() > 0) GetReferrer(0)->SetInt(0);
      return;
    }
    // Every user of the font takes the default script font (a window keeps drawing with the GDI
    // font it was given, which now selects as the GUI font).
    for (CIFontContainer* container : std::vector<CIFontContainer*>(state.containers))
      if (container->GetFont() == this) container->SetFont(state.defaultScriptFont);
  } else {
    // Everything of the run goes: no container may keep pointing here.
    for (CIFontContainer* container : state.containers)
      if (container->GetFont() == this) container->ForgetFont();
    // The shared state must not keep naming a freed font, since other fonts compare themselves
    // with it in their own Destroy.
    if (state.defaultScriptFont == this) state.defaultScriptFont = nullptr;
    if (state.guiFont == this) state.guiFont = nullptr;
  }
  if (m_owned != 0 && m_font != nullptr) win::DeleteObject(m_font);
  // Cleared so that the destructor, which runs at the end of this method, does not delete the
  // handle again.
  m_font = nullptr;
  CIBaseClassImpl::Destroy();
  delete this;
}

void RegisterFontClass() {
  ScriptClassEntry entry;
  entry.create = &MakeFont;
  entry.firstStaticId = kFontFirstStaticId;
  entry.statics = kStatics;
  entry.staticCount = static_cast<std::int32_t>(std::size(kStatics));
  RegisterScriptClass(kClassFont, entry);
  // The services reach the container only through these two functions and an untyped pointer, so
  // what the first one creates must be given back to the second.
  NeighbourHooks& hooks = GetNeighbourHooks();
  hooks.createDefaultFontContainer = &CreateDefaultFontContainer;
  hooks.releaseDefaultFontContainer = &ReleaseDefaultFontContainer;
}
