// COM's shapes as the player uses them: identifiers, the result codes, IUnknown, IClassFactory, the
// storage and the rich edit control's OLE callback as plain C++ interfaces, and OLE's per-thread
// start. Nothing is registered with a system-wide class table and nothing is ever embedded.
#pragma once

#include <cstdint>

#include "platform/base/win_types.h"
#include "platform/system/module.h"

namespace win {
// Kept apart from the other COM-shaped corners of the layer (sound, speech), which declare their own.
namespace com {

using win::BOOL;
using win::BYTE;
using win::DWORD;
using win::FALSE;
using win::HRESULT;
using win::LONG;
using win::S_FALSE;
using win::S_OK;
using win::TRUE;
using win::UINT;
using win::ULONG;
using win::WORD;

struct GUID {
  DWORD Data1;
  WORD Data2;
  WORD Data3;
  BYTE Data4[8];
};
static_assert(sizeof(GUID) == 16);
// Identifiers are compared as their 16 bytes.
bool IsEqualGUID(const GUID& a, const GUID& b);

inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001);
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000E);
inline constexpr HRESULT STG_E_ACCESSDENIED = static_cast<HRESULT>(0x80030005);

inline constexpr DWORD DROPEFFECT_NONE = 0;
inline constexpr DWORD DROPEFFECT_COPY = 1;
inline constexpr DWORD DROPEFFECT_MOVE = 2;
inline constexpr DWORD DROPEFFECT_LINK = 4;
inline constexpr DWORD MK_SHIFT_KEY = 0x0004;    // the MK_SHIFT bit of a key state
inline constexpr DWORD MK_CONTROL_KEY = 0x0008;  // the MK_CONTROL bit

inline constexpr GUID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr GUID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr GUID IID_IStorage = {0x0000000B, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr GUID IID_IRichEditOleCallback = {0x00020D03, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

struct IUnknown {
  virtual HRESULT QueryInterface(const GUID& riid, void** out) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IUnknown() = default;
};

struct IClassFactory : IUnknown {
  virtual HRESULT CreateInstance(IUnknown* outer, const GUID& riid, void** out) = 0;
  virtual HRESULT LockServer(BOOL lock) = 0;

 protected:
  ~IClassFactory() = default;
};

// The storage calls a rich edit control would make for an embedded object.
struct IStorage : IUnknown {
  virtual HRESULT CreateStream(const char* name, DWORD mode, void** stream) = 0;
  virtual HRESULT OpenStream(const char* name, DWORD mode, void** stream) = 0;
  virtual HRESULT CreateStorage(const char* name, DWORD mode, IStorage** storage) = 0;
  virtual HRESULT OpenStorage(const char* name, DWORD mode, IStorage** storage) = 0;
  virtual HRESULT Commit(DWORD flags) = 0;
  virtual HRESULT Revert() = 0;
  virtual HRESULT DestroyElement(const char* name) = 0;

 protected:
  ~IStorage() = default;
};

struct IRichEditOleCallback : IUnknown {
  virtual HRESULT GetNewStorage(IStorage** storage) = 0;
  virtual HRESULT GetInPlaceContext(void** frame, void** document, void* frame_info) = 0;
  virtual HRESULT ShowContainerUI(BOOL show) = 0;
  virtual HRESULT QueryInsertObject(GUID* clsid, IStorage* storage, LONG position) = 0;
  virtual HRESULT DeleteObject(void* object) = 0;
  virtual HRESULT QueryAcceptData(void* data, UINT* format, DWORD reco, BOOL really, void* metafile) = 0;
  virtual HRESULT ContextSensitiveHelp(BOOL enter) = 0;
  virtual HRESULT GetClipboardData(void* range, DWORD reco, void** data) = 0;
  virtual HRESULT GetDragDropEffect(BOOL drag, DWORD key_state, DWORD* effect) = 0;
  virtual HRESULT GetContextMenu(WORD selection_type, void* object, void* range, void** menu) = 0;

 protected:
  ~IRichEditOleCallback() = default;
};

// Counted per thread like CoInitialize: the first answers S_OK, the others S_FALSE.
HRESULT OleInitialize(void* reserved);
void OleUninitialize();
int OleInitializeCount();

}  // namespace com
}  // namespace win

