// The OLE side of a RichEdit: the class object CRichCtrnClassFactory, the object it makes,
// CRichCtrn (which may be aggregated and owns the callback), and the callback the rich edit control
// is given, CImpIRichEditOleCallback. Plain C++ objects with COM's calling shape and answers; the
// counts are plain counters, every call comes on the interpreter thread. No object is ever
// embedded: the storage the callback hands out refuses every use.
#pragma once

#include "platform/system/com.h"

namespace gui {

// The class identifier every RichEdit registers its class object for.
inline constexpr win::com::GUID CLSID_RichCtrn = {0x228D6CBB, 0x4AF2, 0x475A, {0xA2, 0x5C, 0xA8, 0xED, 0x26, 0x75, 0x09, 0x31}};

class CRichCtrn;

class CImpIRichEditOleCallback final : public win::com::IRichEditOleCallback {
 public:
  CImpIRichEditOleCallback(CRichCtrn* owner, win::com::IUnknown* controlling) : owner_(owner), controlling_(controlling) {}

  win::com::HRESULT QueryInterface(const win::com::GUID& riid, void** out) override;
  win::com::ULONG AddRef() override;
  win::com::ULONG Release() override;
  win::com::HRESULT GetNewStorage(win::com::IStorage** storage) override;
  win::com::HRESULT GetInPlaceContext(void**, void**, void*) override;
  win::com::HRESULT ShowContainerUI(win::com::BOOL) override;
  win::com::HRESULT QueryInsertObject(win::com::GUID*, win::com::IStorage*, win::com::LONG) override;
  win::com::HRESULT DeleteObject(void*) override;
  win::com::HRESULT QueryAcceptData(void*, win::com::UINT*, win::com::DWORD, win::com::BOOL, void*) override;
  win::com::HRESULT ContextSensitiveHelp(win::com::BOOL) override;
  win::com::HRESULT GetClipboardData(void*, win::com::DWORD, void**) override;
  win::com::HRESULT GetDragDropEffect(win::com::BOOL drag, win::com::DWORD key_state, win::com::DWORD* effect) override;
  win::com::HRESULT GetContextMenu(win::com::WORD, void*, void*, void**) override;

  int own_count() const { return count_; }
  CRichCtrn* owner() const { return owner_; }

 private:
  friend class CRichCtrn;
  ~CImpIRichEditOleCallback() = default;

  int count_ = 0;
  CRichCtrn* owner_;
  win::com::IUnknown* controlling_;
};

class CRichCtrn final : public win::com::IUnknown {
 public:
  CRichCtrn() { ++live_; }

  win::com::HRESULT QueryInterface(const win::com::GUID& riid, void** out) override;
  win::com::ULONG AddRef() override;
  win::com::ULONG Release() override;

  int count() const { return count_; }
  // The objects now alive, for tests of who deletes what.
  static int Live() { return live_; }

 private:
  friend class CRichCtrnClassFactory;
  ~CRichCtrn();

  int count_ = 0;
  CImpIRichEditOleCallback* callback_ = nullptr;
  static int live_;
};

class CRichCtrnClassFactory final : public win::com::IClassFactory {
 public:
  CRichCtrnClassFactory() { ++live_; }

  win::com::HRESULT QueryInterface(const win::com::GUID& riid, void** out) override;
  win::com::ULONG AddRef() override;
  win::com::ULONG Release() override;
  win::com::HRESULT CreateInstance(win::com::IUnknown* outer, const win::com::GUID& riid, void** out) override;
  win::com::HRESULT LockServer(win::com::BOOL lock) override;

  int count() const { return count_; }
  static int Live() { return live_; }

 private:
  ~CRichCtrnClassFactory() { --live_; }

  int count_ = 0;
  static int live_;
};

}  // namespace gui
