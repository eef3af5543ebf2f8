// CISprite: the script class Sprite, a picture placed on a Surface at a position with a hot spot,
// a layer, scale and rotation, a draw effect, transparency, a clip rectangle and collision
// settings. Its picture is an image bank element, another Surface or the frames of an animation
// element, played by the frame controller. The surface's sprite list draws and erases it
// (surface_sprites.cpp); this class keeps its pending state and answers its members.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/values/object_base.h"
#include "engine/values/value.h"
#include "graphics/anim_stepper.h"
#include "graphics/sprite_list.h"

class CBank;
class CFltList;
class CElement;
class CImageCodec;
class CInputStream;
class CInterpretor;
class CISurface;
class cSurfaceHandle;

// What the sprite class needs of the player: the decoded image of an image element and its hot spot.
struct SpriteClassServices {
  CFltList* (*filters)(CInterpretor* interpreter) = nullptr;
  cSurfaceHandle* (*elementImage)(CElement* element) = nullptr;
  void (*elementHotSpot)(CElement* element, std::int32_t* x, std::int32_t* y) = nullptr;
};

class CISprite final : public CIBaseClassImpl, public CAnimatedObject {
 public:
  CISprite(CInterpretor& interpreter, const ClassDescriptor* descriptor);
  ~CISprite() override;

  void CallMember(std::int32_t member_id) override;
  void Destroy() override;
  bool OnObjectDeleted(CIBaseClassImpl* object) override;
  void Construct() override;

  // CAnimatedObject.
  std::int32_t GetFrame() override;
  void SetFrame(std::int32_t frame) override;
  void Redraw() override {}
  void Stop() override;
  std::int32_t GetFrameDelay(std::int32_t frame) override;
  std::int32_t GetFirstFrame() override { return 0; }
  std::int32_t GetLastFrame() override;
  std::int32_t GetLoopFrame() override { return m_loopFrame; }
  bool IsPaused() override { return m_paused != 0; }

  // What the sprite pass of the surface asks.
  SpriteDisplayState* State() { return &m_state; }
  CISurface* GetSurface() const { return m_surface; }
  // The sprite has left its surface (the surface was cleared, emptied or deleted).
  void LeaveSurface() { m_surface = nullptr; }
  // The Surface that is this sprite's picture is going away.
  void ForgetImageSurface(CISurface* surface);
  // The pending state becomes current; a stale transformed image is rebuilt first.
  void Commit();
  // The image drawn: the transformed image when one exists, else the current image.
  cSurfaceHandle* DrawnImage() const;
  // The image tested for collisions: the transformed image (rebuilt when stale), else the pending
  // image; null without image.
  cSurfaceHandle* CollisionImage();
  bool HasPendingImage() const { return m_pendingImage != nullptr; }
  void MoveBy(std::int32_t dx, std::int32_t dy);
  // The transformed image is built from the pending image at the pending box's size.
  void BuildTransformedImage();
  void UpdateBounds();

  std::int32_t GetAngle() const { return m_angle; }
  float GetScaleX() const { return m_scaleX; }
  float GetScaleY() const { return m_scaleY; }

 private:
  // A bank element held locked while the sprite uses it.
  struct ElementRef {
    CBank* bank = nullptr;
    std::int32_t index = -1;
    bool operator==(const ElementRef& other) const { return bank == other.bank && index == other.index; }
    bool IsSet() const { return bank != nullptr; }
  };

  void SetImage(std::int32_t first);
  void Changed();
  void FreeAnimation();
  void OpenAnimation(CElement* element, CBank* bank, std::int32_t index);
  void DecodeFrame();
  void LeaveImageUsers(CISurface* keep);
  void LeaveAllImageUsers();
  static void Unlock(const ElementRef& ref);
  static void Settle(ElementRef* current, ElementRef* pending, const ElementRef& given, bool lockedNow, bool both);
  void SetDrawEffect();
  void SetClipMember();
  void ReadArea(std::int64_t* x1, std::int64_t* y1, std::int64_t* x2, std::int64_t* y2);
  void IsPointInMember();
  CISprite* SpriteArgument(std::int32_t index, bool required);
  void CallFrameMember(std::int32_t member_id);
  void Play();

  CInterpretor& m_run;
  SpriteDisplayState m_state;
  CISurface* m_surface = nullptr;
  ElementRef m_currentElement, m_pendingElement;
  ElementRef m_currentAnimElement, m_pendingAnimElement;
  CISurface* m_currentImageSurface = nullptr;
  CISurface* m_pendingImageSurface = nullptr;
  cSurfaceHandle* m_currentImage = nullptr;
  cSurfaceHandle* m_pendingImage = nullptr;
  std::unique_ptr<cSurfaceHandle> m_transformed;
  std::int32_t m_x = 0, m_y = 0, m_pendingX = 0, m_pendingY = 0;
  std::int32_t m_hotX = 0, m_hotY = 0, m_pendingHotX = 0, m_pendingHotY = 0;
  float m_scaleX = 1.0f, m_scaleY = 1.0f;
  std::int32_t m_angle = 0, m_rotationOption = 0;
  // Frame animation.
  std::unique_ptr<CImageCodec> m_codec;
  std::unique_ptr<cSurfaceHandle> m_frames;
  std::unique_ptr<CInputStream> m_animStream;
  std::int32_t m_loopCount = 0, m_loopFrame = 0, m_animListId = 0;
  CFrameStepper m_stepper;
  std::int32_t m_paused = 0, m_currentFrame = 0, m_playing = 0, m_speedFactor = 100;
  CValue m_privateData;
};

void RegisterSpriteClass(const SpriteClassServices& services);
CFltList* SpriteFilters(CInterpretor* interpreter);
