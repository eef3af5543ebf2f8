// The voice-text server's COM side: the class ids it serves, the interfaces of its object, names of
// sites, and the code page conversion. Speaking itself is tested by the script tests.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/media/voice_text.h"
#include "platform/window/headless_desktop.h"

namespace win {
namespace {

// Lives on the test's stack, so Release only counts and never deletes. The count starts at 0, not
// at 1, and therefore equals the references that the server holds.
class CountingSink final : public IVTxtNotifySink {
 public:
  HRESULT QueryInterface(const IID& iid, void** out) override {
    // Interface ids are plain structures, compared here by their bytes. A successful query adds a
    // reference, which the caller has to release.
    if (std::memcmp(&iid, &IID_IVTxtNotifySink, sizeof iid) != 0 && std::memcmp(&iid, &IID_IUnknown, sizeof iid) != 0) {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    *out = static_cast<IVTxtNotifySink*>(this);
    AddRef();
    return 0;
  }
  ULONG AddRef() override { return ++count; }
  ULONG Release() override { return --count; }
  HRESULT AttribChanged(DWORD) override { return 0; }
  HRESULT Visual(WCHAR, char, DWORD, void*) override { return 0; }
  HRESULT Speak(char*, char*, DWORD) override { return 0; }
  HRESULT SpeakingStarted() override { return 0; }
  HRESULT SpeakingDone() override { return 0; }
  ULONG count = 0;
};

TEST(VoiceText, MultiByteToWideCharMapsWindows1252) {
  // 0x80, 0x93 and 0xE9 have characters in Windows-1252, while 0x81 has none and is expected to
  // pass through as U+0081.
  const char text[] = "a\x80\x93\xe9\x81";
  WCHAR wide[8] = {};
  // Without a buffer the call returns the length needed. A source length of -1 includes the
  // terminator, so 5 characters give 6.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0), 6);
  ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, text, -1, wide, 8), 6);
  const WCHAR want[] = {u'a', 0x20AC, 0x201C, 0x00E9, 0x0081, 0};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(wide[i], want[i]) << i;
  // Room for 3 of the 6 characters is a failure that returns 0, not a shortened result.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, -1, wide, 3), 0);
}

TEST(VoiceText, OtherClassesAreNotRegistered) {
  // Not null at first, so the check below proves that the failed call cleared it.
  void* out = reinterpret_cast<void*>(1);
  const CLSID other = {0x12345678, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
  EXPECT_EQ(CoCreateInstance(other, nullptr, CLSCTX_LOCAL_SERVER, IID_IVoiceText, &out), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(out, nullptr);
}

TEST(VoiceText, ServerInterfacesAndSiteNames) {
  platform::headless::ResetDesktop();
  ASSERT_TRUE(platform::media::SpeechEngineAvailable());
  void* main = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_VTxt, nullptr, CLSCTX_LOCAL_SERVER, IID_IVoiceText, &main), 0);
  auto* voice = static_cast<IVoiceText*>(main);
  void* p = nullptr;
  for (const IID* iid : {&IID_IVTxtAttributes, &IID_IVTxtDialogs, &IID_IVTxtSecond}) {
    ASSERT_EQ(voice->QueryInterface(*iid, &p), 0);
    // The query added a reference; dropping it here lets the last Release of voice really end the
    // object.
    static_cast<IUnknown*>(p)->Release();
  }
  EXPECT_EQ(voice->QueryInterface(IID_IVTxtNotifySink, &p), E_NOINTERFACE);
  EXPECT_EQ(voice->Speak(u"early", 0, nullptr), E_FAIL);  // not registered yet
  CountingSink sink;
  ASSERT_EQ(voice->Register(nullptr, u"12345", &sink, IID_IVTxtNotifySink, 0, nullptr), 0);
  EXPECT_EQ(sink.count, 1u);
  // An object registers once; a second site name is refused even though nobody else uses it.
  EXPECT_EQ(voice->Register(nullptr, u"other", &sink, IID_IVTxtNotifySink, 0, nullptr), E_FAIL);
  EXPECT_EQ(voice->Speak(u"", 0, nullptr), 0);

  void* second = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_VTxt, nullptr, CLSCTX_LOCAL_SERVER, IID_IVoiceText, &second), 0);
  auto* other = static_cast<IVoiceText*>(second);
  CountingSink sink2;
  // The first object still holds the site name 12345. The refusal must leave this object
  // unregistered, or the next call could not succeed.
  EXPECT_EQ(other->Register(nullptr, u"12345", &sink2, IID_IVTxtNotifySink, 0, nullptr), E_INVALIDARG);
  EXPECT_EQ(other->Register(nullptr, u"67890", &sink2, IID_IVTxtNotifySink, 0, nullptr), 0);
  other->Release();
  // Zero shows both that the release let go of the sink and that the refused registration kept no
  // reference to it.
  EXPECT_EQ(sink2.count, 0u);
  voice->Release();
  EXPECT_EQ(sink.count, 0u);
  platform::headless::ResetDesktop();
}

}  // namespace
}  // namespace win
