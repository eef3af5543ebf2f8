// CISurface: the script class Surface, a drawable picture held in a surface handle, with the
// drawing state of its drawing members, the change marking that every drawing operation follows
// and, for the surface of a window, the list of changed rectangles that its refresh paints.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/interpreter/refresh.h"
#include "graphics/sprite_list.h"
#include "engine/values/object_base.h"
#include "gui/fonts/font_container.h"
#include "platform/base/gdi_types.h"
#include "platform/gdi/font_types.h"
#include "platform/base/geometry.h"

class CElement;
class CFltList;
class CInputStream;
class CInterpretor;
class CISurfaceOwner;
class CISprite;
class cFillStyle;
class cGradientFill;
class cSurfaceHandle;
struct MarkupToken;

// The changed rectangles of a window surface.
inline constexpr std::int32_t kMaxChangedRects = 1024;

// Creation flags of New Surface and CreateSurface.
inline constexpr std::uint32_t SURFACE_FLAG_DIRECTDRAW = 0x0001;
inline constexpr std::uint32_t SURFACE_FLAG_WINDOW = 0x0008;
inline constexpr std::uint32_t SURFACE_FLAG_IMAGE_DEPTH = 0x0010;
inline constexpr std::uint32_t SURFACE_FLAG_IMAGE_PALETTE = 0x0020;
inline constexpr std::uint32_t SURFACE_FLAG_AUTOSIZE = 0x0040;

// What the surface class needs of the player: the image filters of an interpreter and the decoded
// image of a loaded image element.
struct SurfaceClassServices {
  CFltList* (*filters)(CInterpretor* interpreter) = nullptr;
  cSurfaceHandle* (*elementImage)(CElement* element) = nullptr;
};

class CISurface : public CIBaseClassImpl, public CIFontContainer, public CIRefresh {
 public:
  CISurface(CInterpretor& interpreter, const ClassDescriptor* descriptor);
  explicit CISurface(CInterpretor& interpreter);
  ~CISurface() override;

  void CallMember(std::int32_t member_id) override;
  void Destroy() override;
  bool OnObjectDeleted(CIBaseClassImpl* object) override;
  void Construct() override;

  // CIRefresh.
  void Refresh() override;
  std::int32_t IsDirty() override;
  std::int32_t SetDirty() override;
  std::int32_t HasWindow() override;

  // Creation.
  void CreateSurface(std::int32_t width, std::int32_t height, std::int32_t depth, std::uint32_t flags);
  void LoadFromName(const char* name, std::uint32_t flags);
  void LoadFromElement(CElement* element);
  void ResetDrawingState(std::int32_t fill, win::COLORREF background, win::COLORREF pen);
  std::int32_t Recreate(std::int32_t width, std::int32_t height, std::int32_t depth);

  // The owner window.
  void SetOwnerWindow(CISurfaceOwner* owner);
  CISurfaceOwner* GetOwnerWindow() const { return m_owner; }
  void OnOwnerResized(std::int32_t width, std::int32_t height);
  void SetColor(win::COLORREF colour);
  void SetBackgroundColour(win::COLORREF colour) { m_backgroundColour = colour; }
  void SetFontObject(class CIFont* font);
  win::HPALETTE GetGdiPalette();
  void PaintToWindow(win::HDC dc, const win::RECT* clip, const win::RECT* source);

  // Change marking (rectangles left, top, right, bottom).
  void AddDirtyRect(const win::RECT& rect);
  void InvalidateArea(const win::RECT& rect);
  void InvalidateCoords(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2);
  void MarkAllDirty();
  void RestoreUnderSprites(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2);
  void EraseArea(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::int32_t mark);

  // Text (surface_text.cpp): Write of one text, answering the last line's extent, and WriteLn of
  // one text.
  void WriteText(const char* text, std::int32_t* width, std::int32_t* height);
  void WriteLine(const char* text);

  // The sprite list and the sprite pass (surface_sprites.cpp).
  enum class SpriteMove { Layer, Back, Front, Backward, Forward, Before, After };
  bool InsertSprite(SpriteDisplayState* sprite);
  void RemoveSprite(SpriteDisplayState* sprite, bool noGhost);
  void SpriteChanged(SpriteDisplayState* sprite);
  void MarkSpriteDirty(SpriteDisplayState* sprite) { m_sprites.MarkDirty(sprite); }
  bool HasSprite(const SpriteDisplayState* sprite) const { return m_sprites.Contains(sprite); }
  void MoveSprite(SpriteDisplayState* sprite, SpriteMove move, SpriteDisplayState* other, std::int32_t layer);
  void AddImageUser(CISprite* sprite);
  void RemoveImageUser(CISprite* sprite);
  void EraseDirtySprites();
  void CommitSprites();
  void SaveSpriteBackgrounds();
  void DrawPendingSprites();
  std::int32_t SpritesCollide(CISprite* a, CISprite* b);
  CISprite* FindCollidingSprite(CISprite* sprite, CISprite* after);
  const CSpriteList& GetSpriteList() const { return m_sprites; }

  cSurfaceHandle* GetPixels() const { return m_pixels; }
  std::int32_t GetWidth() const { return m_width; }
  std::int32_t GetHeight() const { return m_height; }
  std::int32_t GetDepth() const { return m_depth; }
  std::int32_t IsLocked() const { return m_locked; }
  std::int32_t GetXPos() const { return m_x; }
  std::int32_t GetYPos() const { return m_y; }
  // The text position (Write, WriteLn and MoveTo's pen).
  void SetTextPosition(std::int32_t x, std::int32_t y) {
    m_x = x;
    m_y = y;
  }
  win::COLORREF GetBackgroundColour() const { return m_backgroundColour; }
  std::int32_t GetChangedRectCount() const { return m_changedCount; }
  const win::RECT* GetChangedRects() const { return m_changed.get(); }
  std::int32_t GetPlainPen() const { return m_plainPen; }
  std::int32_t GetFillPath() const { return m_fillPath; }
  std::int32_t GetDrawMode() const { return m_drawMode; }
  std::int32_t GetDrawLevel() const { return m_drawLevel; }

 private:
  // Drawing members (surface_drawing.cpp) and picture members (surface_pictures.cpp).
  void CallDrawingMember(std::int32_t member_id);
  void CallPictureMember(std::int32_t member_id);
  void Line(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2);
  void Shape(bool ellipse, std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2);
  void DrawPolygonMember();
  void SetPixelMember();
  void SetDrawMode();
  void SetGradient(bool pen, bool direction);
  void UpdatePenState();
  // The mark of the change-marking protocol; skipped while locked.
  void Mark(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2);
  void MarkWhole() { Mark(0, 0, m_width, m_height); }
  // The grow of a mark for pens wider than one pixel and for antialias.
  std::int64_t PenMargin() const;
  void LoadImageMember();
  void SaveImageMember();
  void CopyMember();
  void StretchMember();
  void ScrollMember();
  void ReverseMember(bool horizontal);
  void RotateMember();
  void CaptureMember(bool window);
  void LockMember();
  void EraseRectMember();
  cSurfaceHandle* SourceArgument(std::int32_t index);
  // Text members and their steps (surface_text.cpp).
  void CallTextMember(std::int32_t member_id);
  void BeginTextCall();
  void EndTextCall();
  void NextToken(MarkupToken* token, std::string_view text, std::size_t* pos, const win::LOGFONTA& font);
  void RenderRuns(std::string_view text, std::int32_t x, std::int32_t y, std::int32_t* width,
                  std::int32_t* height, std::int32_t* ascent, bool measureOnly);
  // The tokens of a line from pos on, from the given state; with checkpoints, the state after
  // each token that a longer line would read the same.
  void RunTokens(struct TextRunState* state, std::string_view text, std::size_t pos, bool measureOnly,
                 const win::RECT& clip, std::int32_t baseline, std::vector<struct TextRunCheckpoint>* checkpoints);
  win::HFONT GetCachedFont(const win::LOGFONTA& font, win::HFONT fallback);
  std::vector<std::string> SplitLines(std::string_view text);
  // The measuring device context while one is held, else a new one (given back by ReleaseTextDC).
  win::HDC TextDC();
  void ReleaseTextDC(win::HDC dc);
  void HoldMeasureDC();
  void DropMeasureDC();
  void MeasureRun(win::HFONT font, const std::string& text, std::int32_t* width, std::int32_t* height,
                  std::int32_t* ascent);
  void PutLine(std::string_view line, std::int32_t* width, std::int32_t* height);
  void ScrollForText(std::int64_t bottom);
  void DrawTextMember();
  win::HFONT CurrentFontHandle() const;
  void ReadBack();
  bool PaintThroughClip(win::HDC dc, cSurfaceHandle* target);
  void PaintChangedRects();
  cFillStyle* PenBrush(std::unique_ptr<cFillStyle>* temporary);
  CFltList* Filters();
  int LoadStreamInto(cSurfaceHandle* handle, CInputStream* stream, std::uint32_t flags);
  void Init();
  // Sprites (surface_sprites.cpp).
  void CallSpriteMember(std::int32_t member_id);
  void RequestSpritePass();
  void DestroyGhost(SpriteDisplayState* ghost);
  void RemoveAllSprites(bool noGhost);
  void ReleaseSprites();
  void MarkImageUsers();
  bool PixelsCollide(CISprite* a, cSurfaceHandle* imageA, CISprite* b, cSurfaceHandle* imageB);

  CInterpretor& m_run;
  CISurfaceOwner* m_owner = nullptr;
  cSurfaceHandle* m_pixels = nullptr;
  cSurfaceHandle* m_background = nullptr;
  std::int32_t m_width = 0, m_height = 0, m_depth = 0;
  std::int32_t m_autoBack = 1, m_autoRefresh = 1, m_refreshPending = 0, m_spritesChanged = 0, m_locked = 0;
  std::int32_t m_x = 0, m_y = 0;
  std::int32_t m_wrapping = 1;
  win::COLORREF m_backgroundColour = 0xFFFFFF;
  win::COLORREF m_penColour = 0;
  win::COLORREF m_fillColour = 0;
  std::int32_t m_transparent = 0;
  std::int32_t m_drawMode = 0;
  std::int32_t m_drawLevel = 0;
  std::int32_t m_penSize = 1;
  std::int32_t m_antialias = 0;
  std::unique_ptr<cFillStyle> m_fillStyle;
  std::unique_ptr<cFillStyle> m_penStyle;
  std::int32_t m_fillKind = 0, m_penKind = 0;
  std::int32_t m_plainPen = 1, m_fillPath = 0;
  std::int32_t m_changedCount = 0;
  CSpriteList m_sprites;
  std::vector<CISprite*> m_imageUsers;
  std::unique_ptr<win::RECT[]> m_changed;
  // The text font cache of one Write or WriteLn call; the first record is the current font's.
  struct TextFontRecord {
    std::int32_t owned;
    win::HFONT font;
    win::LOGFONTA logFont;
  };
  std::vector<TextFontRecord> m_textFonts;
  // While lines are measured, one device context serves every measure that asks the font
  // (released at the end of the measuring). A run's extent is the sum of its characters' advances, so the advances and
  // metrics of the fonts last used are kept, by logical font, across calls.
  win::HDC m_measureDC = nullptr;  // got at the first measure that needs one
  bool m_holdMeasureDC = false;
  struct FontAdvances {
    win::LOGFONTA logFont;
    std::int32_t height = 0, ascent = 0;
    bool metricsKnown = false;
    std::int32_t advance[256] = {};
    bool known[256] = {};
  };
  std::vector<std::unique_ptr<FontAdvances>> m_fontAdvances;  // the most recently used last
  FontAdvances* AdvancesOf(win::HFONT font);
  FontAdvances* FindAdvances(win::HFONT font);
  win::HFONT m_lastAdvancesFont = nullptr;  // the font of the last answer of AdvancesOf in this call
  FontAdvances* m_lastAdvances = nullptr;
  std::int32_t m_plainAdvances[256] = {};
  bool m_plainAdvancesKnown = false;
  win::HFONT m_plainAdvancesFont = nullptr;  // the font and logical font they were measured in
  win::LOGFONTA m_plainAdvancesLogFont{};
};

// Script colours are 0xRRGGBB; surfaces keep COLORREF 0x00BBGGRR.
inline win::COLORREF SwapRedBlue(std::uint32_t v) {
  return ((v << 16) & 0xFF0000) | ((v >> 16) & 0xFF) | (v & 0xFF00);
}

// Registers the class (with what it needs of the player) and its refresh test.
void RegisterSurfaceClass(const SurfaceClassServices& services);
const SurfaceClassServices& GetSurfaceClassServices();
