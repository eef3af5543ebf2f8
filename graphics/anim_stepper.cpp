// The frame controller: next-frame rules, single steps and the timed advance.
#include "graphics/anim_stepper.h"

#include <algorithm>

// Moves an animated object through its frames, by single steps or by elapsed time. NextFrameIndex
// chooses each frame and updates the loop count and direction as it does so; Step, Prev and
// Advance then show the result or stop the object. lastStep is the time from which the current
// frame's delay is counted.
std::int32_t ScaleFrameDelay(std::int64_t delay, std::int32_t speedFactor) {
  // At factor 200 a delay of 100 becomes 50; a factor of zero or less leaves the delay unscaled,
  // which also keeps zero out of the division.
  if (speedFactor != 100 && speedFactor > 0) delay = delay * 100 / speedFactor;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(delay, 1, INT32_MAX));
}

void CFrameStepper::Init(CAnimatedObject* object, std::uint32_t now) {
  m_object = object;
  lastStep = now;
}

void CFrameStepper::Reset(std::int32_t loops) {
  m_flags = 0;
  SetLoops(loops);
}

void CFrameStepper::SetFrame(std::uint32_t now, std::int32_t frame) {
  if (m_object != nullptr && frame != m_object->GetFrame() && frame >= m_object->GetFirstFrame() &&
      frame <= m_object->GetLastFrame()) {
    m_object->SetFrame(frame);
    m_object->Redraw();
  }
  // Restarts the delay even when the frame was refused or already showing.
  lastStep = now;
}

// Needs a non-null m_object, and each call counts as a real step because it may change m_remaining
// and m_flags.
std::int32_t CFrameStepper::NextFrameIndex(std::int32_t frame, bool* ended) {
  *ended = false;
  const std::int32_t first = m_object->GetFirstFrame(), last = m_object->GetLastFrame();
  const std::int32_t loop = m_object->GetLoopFrame();
  const bool pingPong = (m_flags & ANIM_PING_PONG) != 0;
  if (!(m_flags & ANIM_BACKWARDS)) {
    if (frame < last) return frame + 1;
    // With frames 0 to 3, loop frame 1 and one loop, play runs 0 1 2 3 1 2 3 and ends.
    if (m_remaining == 0) {
      *ended = true;
      return frame;
    }
    if (m_remaining != LOOP_INFINITE) --m_remaining;
    if (pingPong) {
      m_flags |= ANIM_BACKWARDS;
      // The turn repeats the last frame, so it stays for a second delay.
      return last;
    }
    return loop;
  }
  // Backwards. Endless play is told apart first, so that it never ends after one pass.
  if (m_remaining == LOOP_INFINITE) {
    if (frame != loop && frame > first) return frame - 1;
    if (pingPong) {
      m_flags &= ~ANIM_BACKWARDS;
      return frame == loop ? frame : first;
    }
    return last;
  }
  // No loop has been used up, so going back passes the loop frame down to the first frame and ends
  // there.
  if (m_initial == 0 || m_remaining == m_initial) {
    if (frame > first) return frame - 1;
    *ended = true;
    return frame;
  }
  if (frame > loop) return frame - 1;
  if (pingPong) {
    // The turn back to forwards gives no loop back: the forward turn counted the pass.
    m_flags &= ~ANIM_BACKWARDS;
    return loop;
  }
  // Undoes a forward wrap: with two loops, 3 to 1 left one, and stepping back from 1 to 3 makes it
  // two again.
  ++m_remaining;
  return last;
}

void CFrameStepper::Step(std::uint32_t now) {
  bool ended = false;
  const std::int32_t current = m_object->GetFrame();
  const std::int32_t next = NextFrameIndex(current, &ended);
  if (next != current) {
    m_object->SetFrame(next);
    m_object->Redraw();
  }
  if (ended) {
    m_object->Stop();
  } else {
    lastStep = now;
  }
}

void CFrameStepper::Next(std::uint32_t now) {
  if (m_object != nullptr) Step(now);
}

void CFrameStepper::Prev(std::uint32_t now) {
  if (m_object == nullptr) return;
  m_flags ^= ANIM_BACKWARDS;
  bool ended = false;
  const std::int32_t current = m_object->GetFrame();
  const std::int32_t next = NextFrameIndex(current, &ended);
  // Flipping again, rather than restoring a saved value, keeps a ping-pong turn that
  // NextFrameIndex made in between.
  m_flags ^= ANIM_BACKWARDS;
  if (next != current) {
    m_object->SetFrame(next);
    m_object->Redraw();
  }
  if (ended) {
    m_object->Stop();
  } else {
    lastStep = now;
  }
}

void CFrameStepper::Advance(std::uint32_t now) {
  if (m_object == nullptr) return;
  const std::int32_t start = m_object->GetFrame();
  std::int32_t frame = start;
  std::uint32_t t = lastStep;
  bool ended = false;
  if (m_object->IsPaused()) {
    // Paused time is dropped, so the frame gets its full delay on resuming.
    t = now;
  } else {
    // Unsigned subtraction stays right when the clock wraps past zero.
    std::int64_t elapsed = static_cast<std::uint32_t>(now - t);
    for (;;) {
      // The minimum of 1 makes elapsed shrink on each pass, so endless play cannot hang the loop.
      const std::int64_t d = std::max<std::int32_t>(1, m_object->GetFrameDelay(frame));
      elapsed -= d;
      if (elapsed < 0) break;
      t += static_cast<std::uint32_t>(d);
      frame = NextFrameIndex(frame, &ended);
      if (ended) break;
    }
  }
  // Frames passed over while catching up are not drawn.
  if (frame != start) {
    m_object->SetFrame(frame);
    m_object->Redraw();
  }
  if (ended) m_object->Stop();
  // Keeps the unused time: from 1000 with delays of 100, a call at 1250 moves two frames and
  // stores 1200.
  lastStep = t;
}
