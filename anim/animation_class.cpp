/*
 * Plays the frames of an animation by decoding them from a stream into one off-screen surface and
 * stretching that surface onto a child window or onto a Surface object given at construction.
 * Construct reads the arguments, and OpenFrames builds the stream, codec and frame surface that
 * the rest works on. Play enters m_stepper in the interpreter's list of animated objects, and the
 * stepper works on this object through its CAnimatedObject methods. SetFrame only records a number
 * and marks the object dirty; decoding waits for PaintFrame, which both Refresh and WM_PAINT
 * reach. RegisterAnimationClass has to run first, because OpenFrames takes its filters from there.
 */
#include "anim/animation_class.h"

#include <algorithm>
#include <iterator>
#include <mutex>
#include <new>

#include "engine/compiler/class_ids.h"
#include "engine/foundation/input_stream.h"
#include "engine/foundation/script_errors.h"
#include "engine/interpreter/class_factory.h"
#include "engine/interpreter/interpreter.h"
#include "engine/services/app_container.h"
#include "graphics/surface/palette.h"
#include "graphics/surface/surface.h"
#include "graphics/surface/surface_factory.h"
#include "graphics/surface/surface_handle.h"
#include "graphics/surface_class.h"
#include "platform/base/clock.h"
#include "platform/window/cursor_icon.h"
#include "platform/window/def_window_proc.h"
#include "platform/window/device_context.h"
#include "platform/window/painting.h"
#include "platform/window/window_class.h"
#include "platform/window/window_messages.h"
#include "platform/window/window_styles.h"
#include "player/imagefiles/image_codec.h"

namespace {

AnimationClassServices g_services;

// Member ids of the frame animation members.
enum AnimationMember : std::int32_t {
  // The ids follow on from 38, which makes kGetSpeedFactor 50. Inserting a name in the middle
  // would shift the ids behind it.
  kPlay = 38, kStop, kPause, kSetFrame, kGetFrame, kResume, kIsPlaying, kIsPaused, kGetNFrames, kNextFrame,
  kPrevFrame, kSetSpeedFactor, kGetSpeedFactor,
};

// An unset width or height: the animation's own size is taken.
constexpr std::int32_t kUnsetSize = -1;

// A failed allocation gives a null pointer here instead of an exception.
CIBaseClassImpl* MakeAnimation(CInterpretor& interpreter, const ClassDescriptor* descriptor) {
  return new (std::nothrow) CIAnimation(interpreter, descriptor);
}

// Each value gets a function of its own, so a plain pointer fits the table below. The cast keeps
// the bits: 0xFFFFFFFF reaches the script as -1.
template <std::uint32_t Value>
void AnimationConstant(CInterpretor& interpreter) {
  interpreter.ResultCell()->SetInt(static_cast<std::int32_t>(Value));
}

// Ids 52 to 63: the ten shared window constants, REVERSE and LOOP_INFINITE.
const StaticMemberFunction kStatics[] = {
    &AnimationConstant<0xDEB20000u>, &AnimationConstant<0xDEB00001u>, &AnimationConstant<0xDEB10002u>,
    &AnimationConstant<0xDEB00003u>, &AnimationConstant<0xDEB00004u>, &AnimationConstant<0xDEB20005u>,
    &AnimationConstant<0xDEB00006u>, &AnimationConstant<1>,           &AnimationConstant<2>,
    &AnimationConstant<4>,           &AnimationConstant<ANIM_REVERSE>, &AnimationConstant<0xFFFFFFFFu>,
};

// The surface handle made from the paint DC lives in the inner block, so it is gone before
// EndPaint ends the use of that DC. Windows whose object is not a CIAnimation get the default
// handling only.
win::LRESULT AnimWndProc(win::HWND window, win::UINT message, win::WPARAM wparam, win::LPARAM lparam) {
  if (message == win::WM_PAINT) {
    if (auto* animation = dynamic_cast<CIAnimation*>(GetWindowObject(window))) {
      win::PAINTSTRUCT paint{};
      win::HDC dc = win::BeginPaint(window, &paint);
      if (dc != nullptr) {
        cSurfaceHandle target;
        if (target.CreateFromDC(dc) != nullptr)
          animation->PaintFrame(&target, animation->QueryWidth(), animation->QueryHeight());
      }
      win::EndPaint(window, &paint);
    }
  }
  return win::DefWindowProc(window, message, wparam, lparam);
}

// The result of the single attempt is kept, so after a failure each later call returns false
// without trying again.
bool RegisterAnimationWindowClass() {
  static std::once_flag once;
  static bool registered = false;
  std::call_once(once, [] {
    win::WNDCLASSEX c{};
    c.cbSize = sizeof(c);
    c.style = 0;
    c.lpfnWndProc = &AnimWndProc;
    c.hCursor = win::LoadCursor(nullptr, win::IDC_ARROW);
    c.lpszClassName = kAnimationWindowClassName;
    registered = win::RegisterClassEx(&c) != 0;
  });
  return registered;
}

}  // namespace

CIAnimation::CIAnimation(CInterpretor& interpreter, const ClassDescriptor* descriptor)
    : CIChildWindow(interpreter, descriptor) {}

CIAnimation::~CIAnimation() = default;

void CIAnimation::Construct() {
  // These defaults must be set before the arguments are parsed. A size still at -1 afterwards is
  // replaced by the codec's size in OpenFrames.
  SetCreateParams(0, 0, kUnsetSize, kUnsetSize, win::WS_CHILD, 0);
  CValue* extras[kMaxWindowExtras] = {};
  ParseWindowArguments(0x4000FFFFu, extras, 0, m_run.GetArgumentCount());
  // One extra argument is accepted, and it has to be an object with the class id of a Surface; the
  // static_cast below rests on that id.
  if (extras[0] != nullptr) {
    CIBaseClassImpl* object = extras[0]->GetKind() == ValueKind::Object ? extras[0]->GetObject() : nullptr;
    if (extras[1] != nullptr || object == nullptr || object->GetClassId() != kClassSurface)
      m_run.RaiseError(ScriptError::BAD_ARGUMENT);
    m_parentSurface = static_cast<CISurface*>(object);
  }
  // The name is the text argument that the parser took.
  const CValue* name = nullptr;
  for (std::int32_t i = 0; i < m_run.GetArgumentCount() && name == nullptr; ++i) {
    if (m_run.GetArgument(i)->GetKind() == ValueKind::String) name = m_run.GetArgument(i);
  }
  m_stepper.Init(this, win::timeGetTime());
  m_stepper.Reset(0);
  if (m_parentSurface != nullptr) {
    if (const std::int32_t error = OpenFrames(name); error != 0) m_run.RaiseError(error);
    Create();
  } else {
    CreateAnimWindow(name);
  }
  // This has to follow OpenFrames, which sets both the codec and m_loopCount. With 10 frames, a
  // backwards animation begins at frame 9 and a forward one at frame 0.
  m_currentFrame = (m_stepper.GetFlags() & ANIM_BACKWARDS) ? GetLastFrame() : GetFirstFrame();
  m_stepper.SetLoops(m_loopCount);
}

// Looks for a bank element first and otherwise takes the text as the name of a resource. The
// result is 0 or an error number, and m_frames and m_codec are set only after every step has
// succeeded.
std::int32_t CIAnimation::OpenFrames(const CValue* name) {
  std::unique_ptr<CInputStream> stream;
  CElement* element = name != nullptr ? m_run.FindBankElement(*name, 2, 1) : nullptr;
  if (element != nullptr) {
    stream.reset(element->OpenData(0));
  } else {
    if (name == nullptr || name->GetKind() != ValueKind::String) return ScriptError::BAD_ARGUMENT;
    if (CAppContainer* container = m_run.GetContainer())
      stream.reset(container->OpenResource(name->GetStringOrEmpty(), 2, 0));
  }
  if (stream == nullptr) return ScriptError::BAD_ARGUMENT;
  m_stream = std::move(stream);
  CFltList* filters = g_services.filters != nullptr ? g_services.filters(&m_run) : nullptr;
  if (filters == nullptr) return ScriptError::NO_ANIMATION_CODEC;
  auto codec = std::make_unique<CImageCodec>(filters);
  if (codec->Open(m_stream.get()) != 0) return ScriptError::NO_ANIMATION_CODEC;
  cSurfaceHandle* prototype = nullptr;
  // The prototype is chosen by the codec's bit depth, and the frame surface is then created from
  // it at the size of the animation.
  GetPrototypeSurface(&prototype, codec->BitsPerPixel(), 1, 0);
  if (prototype == nullptr) {
    codec->Close();
    return ScriptError::NO_ANIMATION_CODEC;
  }
  std::unique_ptr<cSurfaceHandle> frames(NewSurfaceHandle());
  if (frames == nullptr || frames->Create(codec->Width(), codec->Height(), prototype) == nullptr || !frames->IsValid()) {
    codec->Close();
    return ScriptError::BAD_ARGUMENT;
  }
  // Up to 8 bits per pixel the pixels are palette indexes, so the surface needs the codec's
  // colours to show them.
  if (frames->GetSurface()->Bpp() <= 8 && codec->Palette() != nullptr) frames->SetPaletteEntries(codec->Palette(), 0);
  frames->Clear(0);
  m_frames = std::move(frames);
  m_codec = std::move(codec);
  // The codec counts plays, while m_loopCount counts repeats: 3 plays become 2 repeats. A count of
  // 0 becomes -1, the same number as LOOP_INFINITE.
  m_loopCount = m_codec->DefaultPlayCount() - 1;
  m_loopFrame = m_codec->DefaultLoopFrame();
  // Position -1 counts as not given, just like MISSING_INT, so a script that passes -1 gets 0.
  if (m_x == MISSING_INT || m_x == -1) m_x = 0;
  if (m_y == MISSING_INT || m_y == -1) m_y = 0;
  if (m_width == MISSING_INT || m_width == kUnsetSize) m_width = m_codec->Width();
  if (m_height == MISSING_INT || m_height == kUnsetSize) m_height = m_codec->Height();
  return 0;
}

// The frames are opened before the window is created, because OpenFrames fills in a missing width
// and height. If the window class cannot be registered, the object stays without codec, frames and
// window, which is why other methods test for null.
void CIAnimation::CreateAnimWindow(const CValue* name) {
  if (!RegisterAnimationWindowClass()) return;
  if (const std::int32_t error = OpenFrames(name); error != 0) m_run.RaiseError(error);
  // The window text is not the animation's name.
  const char* text = m_text;
  m_text = nullptr;
  win::HWND window = CreateControlWindow(kAnimationWindowClassName, nullptr, this, nullptr,
                                         kCreateKeepChild | kCreateSetProperty);
  m_text = text;
  if (window != nullptr) Create();
}

// Stop comes first, to take the stepper off the interpreter's list while this object still exists.
// The codec was opened on a raw pointer to the stream and is therefore closed and released before
// it. No member may be touched after the last statement.
void CIAnimation::Destroy() {
  Stop();
  if (m_codec != nullptr) m_codec->Close();
  m_codec.reset();
  m_stream.reset();
  m_frames.reset();
  m_parentSurface = nullptr;
  CIChildWindow::Destroy();
  delete this;
}

// Once its parent surface is deleted the animation has nothing to draw on, so it drops the pointer
// and marks itself for deletion.
bool CIAnimation::OnObjectDeleted(CIBaseClassImpl* object) {
  if (object == nullptr) return false;
  if (object == m_parentSurface) {
    m_parentSurface = nullptr;
    return MarkForDeletion();
  }
  return CIChildWindow::OnObjectDeleted(object);
}

// Brings the frame surface to m_currentFrame and returns at once if the codec is already there. A
// codec position of -1 means that no frame has been read yet.
void CIAnimation::DecodeFrame() {
  if (m_codec == nullptr || m_frames == nullptr || m_codec->CurrentFrame() == m_currentFrame) return;
  cSurface* surface = m_frames->GetSurface();
  auto* pixels = static_cast<std::uint8_t*>(m_frames->Lock());
  if (pixels == nullptr) return;
  const int pitch = surface->SignedPitch();
  if (m_codec->CurrentFrame() == -1) {
    m_codec->Rewind();
    const win::LOGPALETTE* palette = nullptr;
    if (surface->Bpp() <= 8) {
      if (cPalette* object = m_frames->GetPaletteObject()) palette = &object->log;
    }
    // The first read also hands over the surface's size, depth and palette, which SeekFrame does
    // not take. If the first paint wants frame 5, this read is followed by a seek to 5; a later
    // change to 6 needs the seek alone.
    const int read = m_codec->ReadFrame(pixels, surface->Width(), surface->Height(), pitch, surface->Bpp(), palette, nullptr);
    if (read == 0 && m_currentFrame != 0) m_codec->SeekFrame(pixels, pitch, m_currentFrame);
  } else {
    m_codec->SeekFrame(pixels, pitch, m_currentFrame);
  }
  m_frames->Unlock();
}

// Painting the same frame again costs only the stretch, since DecodeFrame then has nothing to do.
void CIAnimation::PaintFrame(cSurfaceHandle* target, std::int32_t width, std::int32_t height) {
  if (m_frames == nullptr || target == nullptr) return;
  DecodeFrame();
  m_frames->StretchAllTo(target, 0, 0, width, height, 0, 0, 0, 0);
}

// Draws at once, without waiting for WM_PAINT. A window takes precedence over a parent surface,
// and without frames only the dirty mark is cleared.
void CIAnimation::Refresh() {
  if (m_frames == nullptr) {
    m_dirty = 0;
    return;
  }
  if (m_window != nullptr) {
    if (win::HDC dc = win::GetDC(m_window)) {
      {
        // The braces end the life of this handle before ReleaseDC gives the DC back.
        cSurfaceHandle target;
        if (target.CreateFromDC(dc) != nullptr) PaintFrame(&target, m_width, m_height);
      }
      win::ReleaseDC(m_window, dc);
    }
    CIChildWindow::Refresh();
    return;
  }
  if (m_parentSurface != nullptr && m_parentSurface->GetPixels() != nullptr) {
    const std::int32_t width = m_parentSurface->GetWidth(), height = m_parentSurface->GetHeight();
    PaintFrame(m_parentSurface->GetPixels(), width, height);
    // The whole surface changed, so that a window showing it paints the new frame.
    m_parentSurface->InvalidateArea({0, 0, width, height});
  }
  m_dirty = 0;
}

// With 10 frames, 12 becomes 9 and -3 becomes 0. The inner max keeps the upper bound at 0 for an
// empty file, because std::clamp needs its bounds in order.
void CIAnimation::SetFrame(std::int32_t frame) {
  if (m_codec != nullptr) frame = std::clamp(frame, 0, std::max(0, m_codec->FrameCount() - 1));
  m_currentFrame = frame;
  SetDirty();
}

// Does nothing unless playing, so the list id is removed once only. The current frame stays as it
// is.
void CIAnimation::Stop() {
  if (!m_playing) return;
  m_paused = m_playing = 0;
  m_run.RemoveAnimatedObject(m_animListId);
  m_animListId = 0;
}

std::int32_t CIAnimation::GetFrameDelay(std::int32_t frame) {
  return ScaleFrameDelay(m_codec != nullptr ? m_codec->FrameDelay(frame) : 20, m_speedFactor);
}

// Without a codec this is -1, so callers that need a usable index raise it to 0.
std::int32_t CIAnimation::GetLastFrame() { return m_codec != nullptr ? m_codec->FrameCount() - 1 : -1; }

// A running animation is stopped and started afresh. Only numbers take up a position, in the order
// loops, loop frame, flags: for the arguments "a", 3, 5 the loops are 3 and the loop frame is 5.
void CIAnimation::Play() {
  if (m_playing) Stop();
  std::int32_t loops = m_loopCount, loopFrame = m_loopFrame;
  std::uint32_t flags = 0;
  std::int32_t position = 0;
  for (std::int32_t i = 0; i < m_run.GetArgumentCount() && position < 3; ++i) {
    const CValue* value = m_run.GetArgument(i);
    if (value->GetKind() != ValueKind::Integer && value->GetKind() != ValueKind::Real) continue;
    const std::int32_t v = m_run.GetIntArgument(i);
    if (position == 0) {
      loops = v;
    } else if (position == 1) {
      loopFrame = m_codec != nullptr ? std::min(v, std::max(0, m_codec->FrameCount() - 1)) : v;
    } else {
      // The tag bits show that the number is an animation flag constant. Only its low 16 bits go
      // on to the stepper.
      if ((static_cast<std::uint32_t>(v) & ANIM_FLAG_TAG) != ANIM_FLAG_TAG) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
      flags = static_cast<std::uint32_t>(v) & 0xFFFF;
    }
    ++position;
  }
  // Both values are kept, so a later Play without arguments uses them again.
  m_loopCount = loops;
  m_loopFrame = loopFrame;
  m_stepper.AddFlags(flags);
  // The flags were added just before, so a backwards flag given in this call already decides the
  // start frame.
  const std::int32_t start = (m_stepper.GetFlags() & ANIM_BACKWARDS) ? GetLastFrame() : GetFirstFrame();
  m_stepper.SetLoops(loops);
  const std::uint32_t now = win::timeGetTime();
  if (start != m_currentFrame) {
    m_stepper.SetFrame(now, start);
  } else {
    // The start frame is already current, so only the time of the last step is renewed.
    m_stepper.lastStep = now;
  }
  m_currentFrame = start;
  m_animListId = m_run.AddAnimatedObject(&m_stepper);
  // A list id of 0 means that the stepper was not taken into the list, and the animation then
  // counts as not playing.
  m_playing = m_animListId != 0 ? 1 : 0;
}

void CIAnimation::CallMember(std::int32_t id) {
  if (id >= 1 && id <= 37) {
    CallSharedMember(id);
    return;
  }
  CValue* result = m_run.ResultCell();
  switch (id) {
    case kPlay: Play(); return;
    case kStop: Stop(); return;
    case kPause:
      // Pausing needs a playing animation, and a paused one still reports that it is playing. Stop
      // clears both marks.
      if (m_playing) m_paused = 1;
      return;
    case kResume:
      if (m_playing) m_paused = 0;
      return;
    // A missing argument leaves the frame unchanged. Without a codec the last frame is -1, and the
    // max keeps the bounds of the clamp in order.
    case kSetFrame:
      // A frame beyond either end shows the frame at that end.
      if (!m_run.IsArgumentMissing(0))
        m_stepper.SetFrame(win::timeGetTime(), std::clamp(m_run.GetIntArgument(0), GetFirstFrame(), std::max(0, GetLastFrame())));
      return;
    case kGetFrame: result->SetInt(m_currentFrame); return;
    case kIsPlaying: result->SetInt(m_playing); return;
    case kIsPaused: result->SetInt(m_paused); return;
    case kGetNFrames: result->SetInt(m_codec != nullptr ? m_codec->FrameCount() : 0); return;
    case kNextFrame:
      if (m_codec != nullptr) m_stepper.Next(win::timeGetTime());
      return;
    case kPrevFrame:
      if (m_codec != nullptr) m_stepper.Prev(win::timeGetTime());
      return;
    case kSetSpeedFactor: {
      // No argument restores 100, and 0 or less becomes 1, so the factor that GetFrameDelay passes
      // on is at least 1.
      const std::int32_t factor = m_run.IsArgumentMissing(0) ? 100 : m_run.GetIntArgument(0);
      m_speedFactor = factor <= 0 ? 1 : factor;
      return;
    }
    case kGetSpeedFactor: result->SetInt(m_speedFactor); return;
    default: CIChildWindow::CallMember(id); return;
  }
}

void RegisterAnimationClass(const AnimationClassServices& services) {
  // The services are stored before the class is registered, so they are in place when the first
  // object is made.
  g_services = services;
  ScriptClassEntry entry;
  entry.create = &MakeAnimation;
  entry.firstStaticId = 51;
  entry.statics = kStatics;
  entry.staticCount = static_cast<std::int32_t>(std::size(kStatics));
  RegisterScriptClass(kClassAnimation, entry);
}
