// CIClipboard: the script class Clipboard, which moves text, pictures, sounds and named binary
// formats between the script and the clipboard. It holds nothing: every member opens the
// clipboard without an owner window, does its work and closes it on every path.
//
// Pictures and sounds are Surface and Sound objects, whose classes sit above this area: the
// layer that has them all installs ClipboardObjectHooks (player/clipboard_objects.cpp). Without
// them a Surface or Sound given to PutData is an unsuitable value and the clipboard's pictures
// and sounds read as none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/values/object_base.h"
#include "platform/base/win_types.h"
#include "platform/system/clipboard_formats.h"

class CInterpretor;

struct ClipboardObjectHooks {
  // PutData of an object with the clipboard open and emptied: answers false when the object is
  // not of a kind it knows; else puts what the object holds (or nothing) and answers true.
  bool (*putObject)(CInterpretor& run, CIBaseClassImpl* object) = nullptr;
  // A new Surface of the checked packed DIB at block (script errors of the Surface travel on);
  // null when it could not be loaded.
  CIBaseClassImpl* (*surfaceFromDib)(CInterpretor& run, const void* block,
                                     const platform::clipboard::DibLayout& layout) = nullptr;
  // The packed DIB of a CF_BITMAP handle; false when the handle is no bitmap.
  bool (*dibOfBitmap)(win::HANDLE bitmap, std::vector<std::uint8_t>* dib) = nullptr;
  // A new Sound playing a copy of the checked wave image; null when none was made.
  CIBaseClassImpl* (*soundFromWave)(CInterpretor& run, const void* image, std::size_t length) = nullptr;
};
void SetClipboardObjectHooks(const ClipboardObjectHooks& hooks);

class CIClipboard final : public CIBaseClassImpl {
 public:
  CIClipboard(CInterpretor& interpreter, const ClassDescriptor* descriptor);

  void CallMember(std::int32_t member_id) override;
  void Destroy() override;
  void Construct() override;

 private:
  void PutData();
  void GetText();
  void GetImage();
  void GetSound();
  void GetBinary();
  // The format of the name argument (error 14 when it is missing or not a text).
  win::UINT FormatArgument(std::int32_t index);

  CInterpretor& m_run;
};

void RegisterClipboardClass();
