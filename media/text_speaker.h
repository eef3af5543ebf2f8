// The voice-text server's wrapper and the notification sink that a speaker registers with it.
#pragma once

#include <cstdint>

#include "platform/media/voice_text.h"

// Holds the server's four interfaces; its destruction releases every one that is set.
class CTextSpeaker {
 public:
  CTextSpeaker() = default;
  ~CTextSpeaker();
  CTextSpeaker(const CTextSpeaker&) = delete;
  CTextSpeaker& operator=(const CTextSpeaker&) = delete;

  // Creates the server object in a local server, asks it for the three further interfaces and
  // registers the sink under the site name; 0, or the COM error (E_FAIL when this speaker already
  // has a server).
  win::HRESULT Open(const win::WCHAR* siteName, win::IUnknown* sink, const win::WCHAR* site, win::DWORD flags,
                    void* siteInfo);

  win::IVTxtAttributes* attributes() const { return m_attributes; }
  win::IVoiceText* voiceText() const { return m_voiceText; }

 private:
  win::IVTxtAttributes* m_attributes = nullptr;
  win::IUnknown* m_second = nullptr;
  win::IVTxtDialogs* m_dialogs = nullptr;
  win::IVoiceText* m_voiceText = nullptr;
};

class CIVoice;

// Created with a reference count of 0; freed when a Release takes the count from 1 to 0.
class CIT2SSinkSite final : public win::IVTxtNotifySink {
 public:
  explicit CIT2SSinkSite(CIVoice* voice) : m_voice(voice) {}

  win::HRESULT QueryInterface(const win::IID& iid, void** out) override;
  win::ULONG AddRef() override { return ++m_count; }
  win::ULONG Release() override;
  win::HRESULT AttribChanged(win::DWORD) override { return 0; }
  win::HRESULT Visual(win::WCHAR, char, win::DWORD, void*) override { return 0; }
  win::HRESULT Speak(char*, char*, win::DWORD) override { return 0; }
  win::HRESULT SpeakingStarted() override;
  win::HRESULT SpeakingDone() override;

  // The Voice goes: later notifications reach nobody.
  void Detach() { m_voice = nullptr; }

 private:
  ~CIT2SSinkSite() = default;
  win::ULONG m_count = 0;
  CIVoice* m_voice;
};
