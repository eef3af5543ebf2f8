// CIAnimation: the script class Animation, the frames of an animation file or animation bank
// element played by the frame controller, shown either as a child window control of the window
// class "class_KORVANE_ANIM" or stretched over the whole of a Surface given at construction.
#pragma once

#include <cstdint>
#include <memory>

#include "graphics/anim_stepper.h"
#include "gui/child_window.h"

class CFltList;
class CImageCodec;
class CInputStream;
class CISurface;
class cSurfaceHandle;

inline constexpr char kAnimationWindowClassName[] = "class_KORVANE_ANIM";

class CIAnimation final : public CIChildWindow, public CAnimatedObject {
 public:
  CIAnimation(CInterpretor& interpreter, const ClassDescriptor* descriptor);
  ~CIAnimation() override;

  void CallMember(std::int32_t member_id) override;
  void Destroy() override;
  bool OnObjectDeleted(CIBaseClassImpl* object) override;
  void Construct() override;

  // CIRefresh.
  void Refresh() override;
  std::int32_t HasWindow() override { return m_window != nullptr ? 1 : 0; }

  // CAnimatedObject.
  std::int32_t GetFrame() override { return m_currentFrame; }
  void SetFrame(std::int32_t frame) override;
  void Redraw() override { SetDirty(); }
  void Stop() override;
  std::int32_t GetFrameDelay(std::int32_t frame) override;
  std::int32_t GetFirstFrame() override { return 0; }
  std::int32_t GetLastFrame() override;
  std::int32_t GetLoopFrame() override { return m_loopFrame; }
  bool IsPaused() override { return m_paused != 0; }

  // The current frame stretched over the target from (0, 0) to the given size.
  void PaintFrame(cSurfaceHandle* target, std::int32_t width, std::int32_t height);

 private:
  // 0 or a run-time error number.
  std::int32_t OpenFrames(const CValue* name);
  void CreateAnimWindow(const CValue* name);
  void DecodeFrame();
  void Play();

  CISurface* m_parentSurface = nullptr;
  std::unique_ptr<cSurfaceHandle> m_frames;
  std::unique_ptr<CImageCodec> m_codec;
  std::int32_t m_animListId = 0;
  CFrameStepper m_stepper;
  std::int32_t m_paused = 0, m_currentFrame = 0, m_playing = 0, m_loopFrame = 0, m_loopCount = 0;
  std::unique_ptr<CInputStream> m_stream;
  std::int32_t m_speedFactor = 100;
};

// The filters that read animation files for a run (the interpreter's registry).
struct AnimationClassServices {
  CFltList* (*filters)(CInterpretor* interpreter) = nullptr;
};

// Makes Animation a class of every run.
void RegisterAnimationClass(const AnimationClassServices& services);
