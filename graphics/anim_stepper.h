// The frame controller of every animated object (sprites and animation controls): the playback
// state of a multi-frame picture and the rules that choose its next frame, stepped by time from
// the interpreter's list of playing objects. The object answers its frames through
// CAnimatedObject; the interpreter sees the controller as the CAnimStepper it advances.
#pragma once

#include <cstdint>

#include "engine/services/neighbour_services.h"

inline constexpr std::uint32_t ANIM_REVERSE = 0xABCD0001u;
inline constexpr std::uint32_t ANIM_FLAG_TAG = 0xABCD0000u;
inline constexpr std::int32_t LOOP_INFINITE = -1;
inline constexpr std::uint32_t ANIM_BACKWARDS = 0x1;
inline constexpr std::uint32_t ANIM_PING_PONG = 0x4;

class CAnimatedObject {
 public:
  virtual ~CAnimatedObject() = default;
  virtual std::int32_t GetFrame() = 0;
  virtual void SetFrame(std::int32_t frame) = 0;
  virtual void Redraw() = 0;
  virtual void Stop() = 0;
  // In milliseconds, already scaled by the speed factor (ScaleFrameDelay).
  virtual std::int32_t GetFrameDelay(std::int32_t frame) = 0;
  virtual std::int32_t GetFirstFrame() = 0;
  virtual std::int32_t GetLastFrame() = 0;
  virtual std::int32_t GetLoopFrame() = 0;
  virtual bool IsPaused() = 0;
};

// A codec's delay over a speed factor in percent, in 64 bits: delay x 100 / speed (integer
// division) when the factor is not 100, at least 1.
std::int32_t ScaleFrameDelay(std::int64_t delay, std::int32_t speedFactor);

class CFrameStepper final : public CAnimStepper {
 public:
  void Init(CAnimatedObject* object, std::uint32_t now);
  // A new animation: loops as given, direction flags cleared.
  void Reset(std::int32_t loops);
  void SetLoops(std::int32_t loops) { m_remaining = m_initial = loops; }
  void AddFlags(std::uint32_t bits) { m_flags |= bits; }
  std::uint32_t GetFlags() const { return m_flags; }
  std::int32_t GetRemainingLoops() const { return m_remaining; }

  void SetFrame(std::uint32_t now, std::int32_t frame);
  // The frame after this one; ended is set when the sequence is over (the frame is then kept).
  std::int32_t NextFrameIndex(std::int32_t frame, bool* ended);
  void Next(std::uint32_t now);
  void Prev(std::uint32_t now);
  void Advance(std::uint32_t now) override;

 private:
  void Step(std::uint32_t now);
  CAnimatedObject* m_object = nullptr;
  std::int32_t m_remaining = 0;
  std::int32_t m_initial = 0;
  std::uint32_t m_flags = 0;
};
