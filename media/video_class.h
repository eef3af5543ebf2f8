// The Video class (class id 11). A Video shows a movie either in a movie window ("MCIWndClass")
// that is a script window like the controls, or, when the script gives a Surface, by decoding the
// frames itself into that Surface (CSurfaceAviPlayer). CMCIWnd holds the whole behaviour; CIVideo
// fixes the class and forwards to it.
//
// A movie window keeps the device state itself and is asked for it (mode, position) on demand;
// every command's answer is kept as the last result (IsError). A software Video is advanced by the
// refresh pass, which the message pump prods for every such Video (UpdateSurfaceVideos).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "gui/child_window.h"

class CISurface;
class CSurfaceAviPlayer;
class cSurfaceHandle;

// Option-word bits (the low 16 bits of every option argument; an option argument has all of
// kVideoOptionTag set).
inline constexpr std::uint32_t kVideoOptionTag = 0xABCD0000u;
inline constexpr std::uint32_t kVideoOptionsUnset = 0x80000000u;
inline constexpr std::uint32_t kVideoPlayAtOnce = 0x0002;
inline constexpr std::uint32_t kVideoOwnSize = 0x0004;
inline constexpr std::uint32_t kVideoApplyZoom = 0x0008;
inline constexpr std::uint32_t kVideoCountFrames = 0x0010;
inline constexpr std::uint32_t kVideoContainerPalette = 0x0020;

class CMCIWnd : public CIChildWindow {
 public:
  CMCIWnd(CInterpretor& interpreter, const ClassDescriptor* descriptor);
  ~CMCIWnd() override;

  void Destroy() override;
  bool OnObjectDeleted(CIBaseClassImpl* object) override;
  void Construct() override;
  std::int32_t Create() override;
  void Refresh() override;

  virtual std::int32_t IsPaused();
  virtual std::int32_t IsPlaying();
  virtual std::int32_t GetFrame();
  virtual std::int32_t GetTime();
  virtual void OpenSurfacePlayer(CISurface* surface, cSurfaceHandle* handle, const char* fileName);

  // Members 38 to 55.
  void CallVideoMember(std::int32_t memberId);

  bool HasSurfacePlayer() const { return m_player != nullptr; }
  std::int32_t GetLastResult() const { return m_lastResult; }

 protected:
  // After the movie window exists: 1, or 0 at the first command that fails.
  std::int32_t SetupMedia();

 private:
  win::LRESULT Send(win::UINT message, win::WPARAM wparam = 0, win::LPARAM lparam = 0);
  win::LRESULT SetTimeFormat(const char* name);
  std::int32_t Mode();
  std::int32_t IsStopped();
  void Play();
  void Resume();
  void Reverse();
  void SeekTime(std::int32_t ms);
  void SeekFrame(std::int32_t frame);
  std::int32_t IntArgument(std::int32_t index);

  CISurface* m_target = nullptr;
  std::unique_ptr<CSurfaceAviPlayer> m_player;
  std::int32_t m_reverse = 0;
  std::int32_t m_frameCount = 0;
  std::int32_t m_duration = 0;
  std::int32_t m_lastResult = 0;
  std::int32_t m_zoom = 0;
  std::uint32_t m_options = 0;
  std::string m_fileName;
};

class CIVideo final : public CMCIWnd {
 public:
  CIVideo(CInterpretor& interpreter, const ClassDescriptor* descriptor) : CMCIWnd(interpreter, descriptor) {}

  void CallMember(std::int32_t memberId) override;
  void Destroy() override;
};

// Registers the Video class and installs the pump's poll of the Videos that draw into Surfaces.
void RegisterVideoClass();
// Marks every Video with a software player dirty, so that the next refresh pass advances it.
void UpdateSurfaceVideosOf(CInterpretor& interpreter);
