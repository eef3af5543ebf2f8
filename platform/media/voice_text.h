// The voice-text server of the speech engine, as the player's COM calls reach it:
// CoCreateInstance of the server's class id (CLSCTX_LOCAL_SERVER) gives an in-process engine object
// with IVoiceText (Register, Speak), IVTxtAttributes (IsSpeaking), IVTxtDialogs and one more
// interface that is only held and released. Other class ids answer REGDB_E_CLASSNOTREG, and so does
// the server's when espeak-ng or its data cannot be started.
//
// One espeak-ng synthesiser (voice "en", default rate, plain text only) runs on a worker thread
// that synthesises each queued utterance whole into a 22,050 Hz mono stream of the mixer; under the
// virtual clock the worker holds time while it works. An object is speaking from Speak until its
// last sample has been mixed; the sink hears SpeakingStarted when the first sample is mixed and
// SpeakingDone after the last, on the registering thread, through a hidden window of the server
// that receives them from that thread's message queue.
#pragma once

#include <cstdint>

#include "platform/audio/direct_sound.h"
#include "platform/base/win_types.h"

namespace win {

using WCHAR = char16_t;
using IID = GUID;
using CLSID = GUID;

inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
inline constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
inline constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
inline constexpr UINT CP_ACP = 0;

extern const IID IID_IUnknown;
extern const CLSID CLSID_VTxt;
extern const IID IID_IVoiceText;
extern const IID IID_IVTxtAttributes;
extern const IID IID_IVTxtDialogs;
extern const IID IID_IVTxtSecond;  // the server's fourth interface; its use is not settled
extern const IID IID_IVTxtNotifySink;

class IUnknown {
 public:
  virtual HRESULT QueryInterface(const IID& iid, void** out) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IUnknown() = default;
};

// What the server tells a registered site.
class IVTxtNotifySink : public IUnknown {
 public:
  virtual HRESULT AttribChanged(DWORD attribute) = 0;
  virtual HRESULT Visual(WCHAR ipa, char engine_phoneme, DWORD hints, void* mouth) = 0;
  virtual HRESULT Speak(char* text, char* application, DWORD type) = 0;
  virtual HRESULT SpeakingStarted() = 0;
  virtual HRESULT SpeakingDone() = 0;

 protected:
  ~IVTxtNotifySink() = default;
};

class IVoiceText : public IUnknown {
 public:
  // site null for the default site; the application name identifies the site (a name already
  // registered fails with E_INVALIDARG); sink queried for sink_iid. 0 on success.
  virtual HRESULT Register(const WCHAR* site, const WCHAR* application, IUnknown* sink, GUID sink_iid, DWORD flags,
                           void* site_info) = 0;
  // Queues the NUL-terminated text; 0 when accepted (an empty text is accepted and says nothing).
  virtual HRESULT Speak(const WCHAR* text, DWORD flags, const WCHAR* tags) = 0;

 protected:
  ~IVoiceText() = default;
};

class IVTxtAttributes : public IUnknown {
 public:
  virtual HRESULT IsSpeaking(BOOL* speaking) = 0;

 protected:
  ~IVTxtAttributes() = default;
};

class IVTxtDialogs : public IUnknown {
 protected:
  ~IVTxtDialogs() = default;
};

HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, DWORD context, const IID& iid, void** out);

// Code page CP_ACP is Windows-1252. A count of -1 takes the text with its NUL. With wide_count 0
// the length needed; else the characters written, 0 when they do not fit.
int MultiByteToWideChar(UINT code_page, DWORD flags, const char* text, int count, WCHAR* wide, int wide_count);

}  // namespace win

namespace platform::media {

// Whether the speech engine can be started (it is started on the first ask).
bool SpeechEngineAvailable();

}  // namespace platform::media
