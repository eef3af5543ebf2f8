// CISprite's frame animation: opening the frames of an animation element, decoding the current
// frame into the frame surface, the animated-object operations and the play members.
#include <algorithm>
#include <memory>

#include "engine/foundation/input_stream.h"
#include "engine/foundation/script_errors.h"
#include "engine/interpreter/interpreter.h"
#include "engine/members/sprite_members.h"
#include "engine/services/app_container.h"
#include "graphics/sprite_class.h"
#include "graphics/surface/surface_factory.h"
#include "graphics/surface/palette.h"
#include "graphics/surface/surface_handle.h"
#include "graphics/surface_class.h"
#include "platform/base/clock.h"
#include "player/imagefiles/image_codec.h"

// Stop comes first because it uses m_animListId to take the animation off the run's list. The two
// image pointers only refer to the frame surface that m_frames owns, so they are cleared before it
// is destroyed. Calling this with nothing open is harmless, and afterwards every play setting is
// back at its default.
void CISprite::FreeAnimation() {
  if (m_playing) Stop();
  m_animStream.reset();
  // Until the next commit the sprite is drawn without a picture rather than from freed frames.
  if (m_currentImage == m_frames.get()) m_currentImage = nullptr;
  if (m_pendingImage == m_frames.get()) m_pendingImage = nullptr;
  m_frames.reset();
  if (m_codec != nullptr) m_codec->Close();
  m_codec.reset();
  m_loopCount = m_loopFrame = m_paused = m_currentFrame = m_playing = 0;
  m_speedFactor = 100;
}

// Everything is built in locals first, so a failure at any check leaves the sprite's present
// animation in place. Code after each check uses the tested pointer directly, which relies on
// RaiseError not returning to it.
void CISprite::OpenAnimation(CElement* element, CBank* bank, std::int32_t index) {
  // The element stays locked for as long as the sprite shows its frames.
  auto fail = [&]() {
    bank->UnlockElement(index);
    m_run.RaiseError(ScriptError::SPRITE_IMAGE);
  };
  std::unique_ptr<CInputStream> stream(element->OpenData(0));
  if (stream == nullptr) fail();
  auto codec = std::make_unique<CImageCodec>(SpriteFilters(&m_run));
  if (codec->Open(stream.get()) != 0) fail();
  // Frames take the depth of the surface the sprite is on, or the screen's depth when it is on
  // none.
  const int depth = m_surface != nullptr ? m_surface->GetDepth() : m_run.GetScreenDepthValue();
  cSurfaceHandle* prototype = nullptr;
  GetPrototypeSurface(&prototype, depth, 0, 0);
  if (prototype == nullptr) fail();
  std::unique_ptr<cSurfaceHandle> frames(NewSurfaceHandle());
  if (frames == nullptr) fail();
  frames->Create(codec->Width(), codec->Height(), prototype);
  if (!frames->IsValid()) fail();
  // At 8 bits the frames keep the default palette unless the application has one of its own.
  if (frames->GetSurface()->Bpp() <= 8 && m_run.GetContainer() != nullptr) {
    if (cPalette* palette = m_run.GetContainer()->GetPalette()) frames->SetPalette(palette, 0);
  }
  frames->Clear(0);
  // The old animation goes only now that nothing more can fail. FreeAnimation also zeroes the loop
  // fields, so they have to be filled in after it.
  FreeAnimation();
  m_animStream = std::move(stream);
  m_frames = std::move(frames);
  m_codec = std::move(codec);
  // The count holds the repeats after the first pass: a default play count of 3 gives 2.
  m_loopCount = m_codec->DefaultPlayCount() - 1;
  m_loopFrame = m_codec->DefaultLoopFrame();
  m_stepper.Init(this, win::timeGetTime());
  m_stepper.Reset(m_loopCount);
  m_currentFrame = 0;
  DecodeFrame();
}

// Brings the frame surface to m_currentFrame, so callers set that field first. Nothing happens
// when the codec already stands on that frame, which keeps repeated calls cheap.
void CISprite::DecodeFrame() {
  if (m_codec == nullptr || m_frames == nullptr || m_codec->CurrentFrame() == m_currentFrame) return;
  cSurface* surface = m_frames->GetSurface();
  auto* pixels = static_cast<std::uint8_t*>(m_frames->Lock());
  if (pixels == nullptr) return;
  const int pitch = surface->SignedPitch();
  // At -1 the codec has no current frame, so it is rewound and reads its first frame with the
  // surface's palette. If frame 5 is wanted, a successful read (0) is followed by a seek to 5; if
  // frame 0 is wanted, the read is enough.
  if (m_codec->CurrentFrame() == -1) {
    m_codec->Rewind();
    const win::LOGPALETTE* palette = nullptr;
    if (surface->Bpp() <= 8) {
      if (cPalette* object = m_frames->GetPaletteObject()) palette = &object->log;
    }
    const int read = m_codec->ReadFrame(pixels, surface->Width(), surface->Height(), surface->SignedPitch(), surface->Bpp(), palette,
                                        nullptr);
    if (read == 0 && m_currentFrame != 0) m_codec->SeekFrame(pixels, pitch, m_currentFrame);
  } else {
    m_codec->SeekFrame(pixels, pitch, m_currentFrame);
  }
  m_frames->Unlock();
  Changed();
}

// Answers the frame the codec stands on, with -1 turned into 0. The script member GetFrame answers
// m_currentFrame instead.
std::int32_t CISprite::GetFrame() { return m_codec != nullptr ? std::max(0, m_codec->CurrentFrame()) : 0; }

void CISprite::SetFrame(std::int32_t frame) {
  // The inner max keeps the upper bound at 0 or more, as std::clamp needs. With 12 frames, 20
  // becomes 11 and -3 becomes 0.
  if (m_codec != nullptr) frame = std::clamp(frame, 0, std::max(0, m_codec->FrameCount() - 1));
  m_currentFrame = frame;
  DecodeFrame();
  // DecodeFrame may return early without reporting a change, so it is reported here in any case.
  Changed();
}

// Leaves m_currentFrame and the decoded picture alone, so the sprite keeps showing the frame it
// stopped on.
void CISprite::Stop() {
  if (!m_playing) return;
  m_paused = m_playing = 0;
  m_run.RemoveAnimatedObject(m_animListId);
  m_animListId = 0;
}

std::int32_t CISprite::GetFrameDelay(std::int32_t frame) {
  return ScaleFrameDelay(m_codec != nullptr ? m_codec->FrameDelay(frame) : 20, m_speedFactor);
}

std::int32_t CISprite::GetLastFrame() { return m_codec != nullptr ? m_codec->FrameCount() - 1 : -1; }

// Reads up to three numbers in order: loop count, loop frame and flags. Those left out keep the
// stored loop values and add no flags. A running animation is stopped first so that it is not
// entered in the run's list twice.
void CISprite::Play() {
  if (m_codec == nullptr) return;
  if (m_playing) Stop();
  std::int32_t loops = m_loopCount, loopFrame = m_loopFrame;
  std::uint32_t flags = 0;
  std::int32_t position = 0;
  for (std::int32_t i = 0; i < m_run.GetArgumentCount() && position < 3; ++i) {
    const CValue* value = m_run.GetArgument(i);
    // Arguments that are not numbers are skipped without using up a position, so a string followed
    // by 3 and 2 still gives 3 loops and loop frame 2.
    if (value->GetKind() != ValueKind::Integer && value->GetKind() != ValueKind::Real) continue;
    const std::int32_t v = m_run.GetIntArgument(i);
    if (position == 0) {
      loops = v;
    } else if (position == 1) {
      // With 10 frames, a loop frame of 25 becomes 9.
      loopFrame = std::min(v, std::max(0, m_codec->FrameCount() - 1));
    } else {
      // A flag argument must carry all the tag bits; only its low 16 bits are passed on as flags.
      if ((static_cast<std::uint32_t>(v) & ANIM_FLAG_TAG) != ANIM_FLAG_TAG) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
      flags = static_cast<std::uint32_t>(v) & 0xFFFF;
    }
    ++position;
  }
  m_loopCount = loops;
  m_loopFrame = loopFrame;
  m_stepper.AddFlags(flags);
  // Read after AddFlags, so a backwards flag given in this very call already makes play start at
  // the last frame.
  const std::int32_t start = (m_stepper.GetFlags() & ANIM_BACKWARDS) ? GetLastFrame() : GetFirstFrame();
  m_stepper.SetLoops(loops);
  const std::uint32_t now = win::timeGetTime();
  // The start frame is shown even when the frame it replaces has the same number.
  if (start != GetFrame()) {
    m_stepper.SetFrame(now, start);
  } else {
    m_stepper.lastStep = now;
  }
  m_currentFrame = start;
  m_animListId = m_run.AddAnimatedObject(&m_stepper);
  // A list id of 0 means the run did not take the animation, and the sprite then counts as not
  // playing.
  m_playing = m_animListId != 0 ? 1 : 0;
}

void CISprite::CallFrameMember(std::int32_t member_id) {
  CValue* result = m_run.ResultCell();
  switch (static_cast<SpriteMember>(member_id)) {
    case SpriteMember::Play:
      Play();
      return;
    case SpriteMember::Stop:
      Stop();
      return;
    // Pausing needs a running animation and Stop clears both flags, so m_paused is set only while
    // m_playing is.
    case SpriteMember::Pause:
      if (m_playing) m_paused = 1;
      return;
    case SpriteMember::Resume:
      if (m_playing) m_paused = 0;
      return;
    case SpriteMember::SetFrame:
      // The change goes through the stepper with the current time rather than straight to
      // CISprite::SetFrame.
      if (!m_run.IsArgumentMissing(0) && m_codec != nullptr)
        m_stepper.SetFrame(win::timeGetTime(), m_run.GetIntArgument(0));
      return;
    case SpriteMember::GetFrame:
      result->SetInt(m_currentFrame);
      return;
    case SpriteMember::IsPlaying:
      result->SetInt(m_playing);
      return;
    case SpriteMember::IsPaused:
      result->SetInt(m_paused);
      return;
    case SpriteMember::GetNFrames:
      result->SetInt(m_codec != nullptr ? m_codec->FrameCount() : 0);
      return;
    case SpriteMember::NextFrame:
      if (m_codec != nullptr) m_stepper.Next(win::timeGetTime());
      return;
    case SpriteMember::PrevFrame:
      if (m_codec != nullptr) m_stepper.Prev(win::timeGetTime());
      return;
    case SpriteMember::SetSpeedFactor: {
      const std::int32_t factor = m_run.IsArgumentMissing(0) ? 100 : m_run.GetIntArgument(0);
      // The factor is kept at 1 or more: 0 and negative values become 1, and a missing argument
      // gives 100.
      m_speedFactor = factor <= 0 ? 1 : factor;
      return;
    }
    case SpriteMember::GetSpeedFactor:
      result->SetInt(m_speedFactor);
      return;
    default:
      CIBaseClassImpl::CallMember(member_id);
  }
}
