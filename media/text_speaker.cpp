/*
 * Connects to the voice-text COM server and passes its start and end of speech on to a voice
 * object. CTextSpeaker creates the server and registers a sink with it; CIT2SSinkSite is a sink
 * that lives by its own reference count and forwards to its voice until Detach.
 */
#include "media/text_speaker.h"

#include <cstring>

#include "media/voice_class.h"

namespace {

bool SameIid(const win::IID& a, const win::IID& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

template <typename T>
void ReleaseInterface(T*& p) {
  if (p != nullptr) p->Release();
  p = nullptr;
}

}  // namespace

CTextSpeaker::~CTextSpeaker() {
  ReleaseInterface(m_attributes);
  ReleaseInterface(m_second);
  ReleaseInterface(m_dialogs);
  ReleaseInterface(m_voiceText);
}

win::HRESULT CTextSpeaker::Open(const win::WCHAR* siteName, win::IUnknown* sink, const win::WCHAR* site,
                                win::DWORD flags, void* siteInfo) {
  if (m_voiceText != nullptr) return win::E_FAIL;
  void* main = nullptr;
  const win::HRESULT created =
      win::CoCreateInstance(win::CLSID_VTxt, nullptr, win::CLSCTX_LOCAL_SERVER, win::IID_IVoiceText, &main);
  if (created != 0) return created;
  m_voiceText = static_cast<win::IVoiceText*>(main);
  void* p = nullptr;
  // A query that fails leaves its pointer null and does not stop the opening, so attributes() can
  // answer null afterwards.
  if (m_voiceText->QueryInterface(win::IID_IVTxtAttributes, &p) == 0) m_attributes = static_cast<win::IVTxtAttributes*>(p);
  p = nullptr;
  if (m_voiceText->QueryInterface(win::IID_IVTxtSecond, &p) == 0) m_second = static_cast<win::IUnknown*>(p);
  p = nullptr;
  if (m_voiceText->QueryInterface(win::IID_IVTxtDialogs, &p) == 0) m_dialogs = static_cast<win::IVTxtDialogs*>(p);
  // When the registration fails the interfaces stay held, so another Open on this speaker gives
  // E_FAIL.
  return m_voiceText->Register(site, siteName, sink, win::IID_IVTxtNotifySink, flags, siteInfo);
}

win::HRESULT CIT2SSinkSite::QueryInterface(const win::IID& iid, void** out) {
  if (out == nullptr) return win::E_POINTER;
  if (SameIid(iid, win::IID_IUnknown) || SameIid(iid, win::IID_IVTxtNotifySink)) {
    *out = static_cast<win::IVTxtNotifySink*>(this);
    AddRef();
    return 0;
  }
  *out = nullptr;
  return win::E_NOINTERFACE;
}

win::ULONG CIT2SSinkSite::Release() {
  const win::ULONG left = --m_count;
  // The count is in a local, so it can still be returned once the object is gone.
  if (left == 0) delete this;
  return left;
}

win::HRESULT CIT2SSinkSite::SpeakingStarted() {
  if (m_voice != nullptr) m_voice->OnSpeakingStarted();
  return 0;
}

win::HRESULT CIT2SSinkSite::SpeakingDone() {
  if (m_voice != nullptr) m_voice->OnSpeakingDone();
  return 0;
}
