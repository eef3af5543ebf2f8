// CIQTime: the script class QTime, a movie of the movie library shown either in a child window of
// its own with a controller (class "class_KORVANE_QT3"), or drawn into a script Surface through an
// offscreen GWorld that the refresh copies into it. The library is started once per process and
// counted by its users (AcquireQuickTime / ReleaseQuickTime).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gui/child_window.h"
#include "platform/media/atom_container.h"
#include "platform/media/gworld.h"
#include "platform/media/movie_controller.h"
#include "platform/media/movie_tracks.h"

class CISurface;
class cSurfaceHandle;

class CIQTime final : public CIChildWindow {
 public:
  CIQTime(CInterpretor& interpreter, const ClassDescriptor* descriptor);
  ~CIQTime() override;

  void Construct() override;
  void CallMember(std::int32_t member_id) override;
  void Destroy() override;
  bool OnObjectDeleted(CIBaseClassImpl* object) override;

  // CIRefresh: with a target surface, the GWorld is copied into it.
  void Refresh() override;
  std::int32_t HasWindow() override;

  // The window procedure's work for one message of the movie window.
  void OnWindowMessage(win::HWND window, win::UINT message, win::WPARAM wparam, win::LPARAM lparam);
  win::LRESULT OnEraseBackground(win::HWND window, win::HDC dc);
  bool IsOpen() const { return m_open != 0; }

  // The message pump's service of movies drawn into surfaces.
  void ServiceSurfaceMovie();
  qt::Movie GetMovie() const { return m_movie; }
  qt::GWorldPtr GetWorld() const { return m_world; }
  qt::MovieController GetController() const { return m_controller; }

  // The action filter of the controller.
  qt::Boolean FilterAction(short action);

 private:
  void OpenFile(const char* path);
  void CloseMovie();
  void AttachController();
  void DisposeController();
  void AttachToSurface(CISurface* surface);
  void DetachFromSurface();
  void UpdateControllerBounds();
  void StopSoundForMovie();
  bool HasEnabledSoundTrack() const;
  std::int64_t MsToTime(std::int64_t ms, bool unsignedDivision) const;
  void GoToTime(std::int64_t at);
  void Action(short action, void* params);
  void CreateEmptyMovie();
  void DeleteTemporaryMovie();
  void InsertSegment();
  void DeleteSegment();
  void AppendVideoFrame();
  void EndVideoEdit();
  void VrMember(std::int32_t id);
  void EffectMember(std::int32_t id);
  void ChooseEffectDialog();

  const BlockRecord* m_vrHandlers[5] = {};
  std::int32_t m_barVisible = 0;
  qt::CGrafPtr m_windowPort = nullptr;
  qt::MovieController m_controller = nullptr;
  qt::Movie m_movie = nullptr;
  qt::QTAtomContainer m_effectDescription = nullptr;
  std::int32_t m_open = 0;
  qt::Fixed m_playRate = qt::fixed1;
  qt::CGrafPtr m_moviePort = nullptr;
  qt::CTabHandle m_colourTable = nullptr;
  qt::GWorldPtr m_world = nullptr;
  CISurface* m_targetSurface = nullptr;
  cSurfaceHandle* m_targetHandle = nullptr;
  qt::Media m_editMedia = nullptr;
  qt::Track m_editTrack = nullptr;
  std::string m_temporaryMovie;
  bool m_counted = false;
};

// 1 when the movie library could be started (the use count was raised), else 0.
std::int32_t AcquireQuickTime();
void ReleaseQuickTime();
std::int32_t IsQuickTimeVRAvailable();
// The interpreter's poll of movies drawn into surfaces (UpdateQTimeMovies reaches it through
// the neighbour hooks).
void PollQTimeMovies(CInterpretor& interpreter);

// For tests: the process's use count, and the data of the first atom of `type` in the effect
// description of the last video track of the newest QTime object's movie (false when none).
std::int32_t QuickTimeUseCountForTesting();
bool ReadNewestEffectAtomForTesting(qt::OSType type, std::vector<std::uint8_t>* bytes);
// The controller bounds of the newest QTime object (false without a controller).
bool NewestControllerBoundsForTesting(qt::Rect* bounds);

void RegisterQTimeClass();
