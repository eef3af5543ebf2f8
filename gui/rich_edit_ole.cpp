/*
 * Implements a class factory, the object it creates, the callback that object owns, and a storage
 * the callback hands out, all with hand-written reference counts. CreateInstance builds the
 * object, gives it a callback, and lets QueryInterface take the first reference. The callback does
 * not decide its own lifetime: its QueryInterface, AddRef and Release go to a controlling unknown,
 * which is the aggregating object when there is one and otherwise the created object. The other
 * classes delete themselves when Release brings their count to zero.
 */
#include "gui/rich_edit_ole.h"

#include <new>

namespace gui {
namespace {

// An empty storage in memory: it exists so that the control has somewhere to keep an object, and
// refuses every use, because no object is ever embedded.
class CEmptyStorage final : public win::com::IStorage {
 public:
  win::com::HRESULT QueryInterface(const win::com::GUID& riid, void** out) override {
    if (!out) return win::com::E_NOINTERFACE;
    *out = nullptr;
    if (!win::com::IsEqualGUID(riid, win::com::IID_IUnknown) && !win::com::IsEqualGUID(riid, win::com::IID_IStorage)) return win::com::E_NOINTERFACE;
    *out = static_cast<win::com::IStorage*>(this);
    AddRef();
    return win::com::S_OK;
  }
  win::com::ULONG AddRef() override { return static_cast<win::com::ULONG>(++count_); }
  win::com::ULONG Release() override {
    const int left = --count_;
    if (left == 0) delete this;
    return static_cast<win::com::ULONG>(left);
  }
  win::com::HRESULT CreateStream(const char*, win::com::DWORD, void** stream) override { return Refuse(stream); }
  win::com::HRESULT OpenStream(const char*, win::com::DWORD, void** stream) override { return Refuse(stream); }
  win::com::HRESULT CreateStorage(const char*, win::com::DWORD, win::com::IStorage** storage) override { return Refuse(storage); }
  win::com::HRESULT OpenStorage(const char*, win::com::DWORD, win::com::IStorage** storage) override { return Refuse(storage); }
  win::com::HRESULT Commit(win::com::DWORD) override { return win::com::STG_E_ACCESSDENIED; }
  win::com::HRESULT Revert() override { return win::com::STG_E_ACCESSDENIED; }
  win::com::HRESULT DestroyElement(const char*) override { return win::com::STG_E_ACCESSDENIED; }

 private:
  ~CEmptyStorage() = default;
  // Clears the caller's pointer before refusing, so that no stale value is used or released after
  // the failure.
  template <typename T>
  static win::com::HRESULT Refuse(T** out) {
    if (out) *out = nullptr;
    return win::com::STG_E_ACCESSDENIED;
  }
  int count_ = 1;  // handed out with one reference
};

}  // namespace

int CRichCtrn::live_ = 0;
int CRichCtrnClassFactory::live_ = 0;

// --- CRichCtrnClassFactory ------------------------------------------------------------------------

win::com::HRESULT CRichCtrnClassFactory::QueryInterface(const win::com::GUID& riid, void** out) {
  if (!out) return win::com::E_NOINTERFACE;
  *out = nullptr;
  if (!win::com::IsEqualGUID(riid, win::com::IID_IUnknown) && !win::com::IsEqualGUID(riid, win::com::IID_IClassFactory)) return win::com::E_NOINTERFACE;
  *out = static_cast<win::com::IClassFactory*>(this);
  AddRef();
  return win::com::S_OK;
}

// The count starts at 0, so a new factory belongs to nobody until the first AddRef or
// QueryInterface; the Release that brings it back to 0 deletes it.
win::com::ULONG CRichCtrnClassFactory::AddRef() { return static_cast<win::com::ULONG>(++count_); }

win::com::ULONG CRichCtrnClassFactory::Release() {
  const int left = --count_;
  if (left == 0) delete this;
  return static_cast<win::com::ULONG>(left);
}

win::com::HRESULT CRichCtrnClassFactory::CreateInstance(win::com::IUnknown* outer, const win::com::GUID& riid, void** out) {
  if (!out) return win::com::E_NOINTERFACE;
  *out = nullptr;
  // An aggregating object may only ask for the inner unknown.
  if (outer && !win::com::IsEqualGUID(riid, win::com::IID_IUnknown)) return win::com::E_NOINTERFACE;
  // The callback answers for the aggregating object; the inner one needs no pointer to it.
  CRichCtrn* object = new (std::nothrow) CRichCtrn();
  if (!object) return win::com::E_OUTOFMEMORY;
  // The callback holds a bare pointer to its controlling unknown and adds no reference to it. A
  // counted reference to the outer object would form a cycle and keep both alive.
  object->callback_ = new (std::nothrow) CImpIRichEditOleCallback(object, outer ? outer : object);
  if (!object->callback_) {
    delete object;
    return win::com::E_OUTOFMEMORY;
  }
  const win::com::HRESULT answer = object->QueryInterface(riid, out);
  // A failed query has added no reference, so the count is still 0 and Release would take it to -1
  // without deleting anything; the object is therefore deleted directly.
  if (answer != win::com::S_OK) delete object;  // the callback goes with it
  return answer;
}

// Locking the server would keep it for other processes; nothing is offered to them.
win::com::HRESULT CRichCtrnClassFactory::LockServer(win::com::BOOL) { return win::com::S_OK; }

// --- CRichCtrn ------------------------------------------------------------------------------------

CRichCtrn::~CRichCtrn() {
  delete callback_;
  --live_;
}

win::com::HRESULT CRichCtrn::QueryInterface(const win::com::GUID& riid, void** out) {
  if (!out) return win::com::E_NOINTERFACE;
  *out = nullptr;
  if (win::com::IsEqualGUID(riid, win::com::IID_IUnknown)) {
    *out = static_cast<win::com::IUnknown*>(this);
    AddRef();
    return win::com::S_OK;
  }
  // Counted through the callback, so the reference lands on the controlling unknown: on count_
  // here when the object stands alone, on the outer object when it is aggregated.
  if (win::com::IsEqualGUID(riid, win::com::IID_IRichEditOleCallback) && callback_) {
    *out = static_cast<win::com::IRichEditOleCallback*>(callback_);
    callback_->AddRef();
    return win::com::S_OK;
  }
  return win::com::E_NOINTERFACE;
}

win::com::ULONG CRichCtrn::AddRef() { return static_cast<win::com::ULONG>(++count_); }

win::com::ULONG CRichCtrn::Release() {
  const int left = --count_;
  if (left == 0) delete this;
  return static_cast<win::com::ULONG>(left);
}

// --- CImpIRichEditOleCallback ---------------------------------------------------------------------

win::com::HRESULT CImpIRichEditOleCallback::QueryInterface(const win::com::GUID& riid, void** out) {
  // Asking the controlling unknown keeps one COM identity for the callback and the object it
  // belongs to.
  return controlling_->QueryInterface(riid, out);
}

win::com::ULONG CImpIRichEditOleCallback::AddRef() {
  ++count_;
  return controlling_->AddRef();
}

win::com::ULONG CImpIRichEditOleCallback::Release() {
  // Done before the forwarded call, because that call may delete the whole object and this
  // callback with it.
  --count_;
  return controlling_->Release();
}

// The storage is born with one reference, which passes to the caller, so no AddRef follows. A null
// target is answered with the same code as a failed allocation.
win::com::HRESULT CImpIRichEditOleCallback::GetNewStorage(win::com::IStorage** storage) {
  if (!storage) return win::com::E_OUTOFMEMORY;
  *storage = new (std::nothrow) CEmptyStorage;
  return *storage ? win::com::S_OK : win::com::E_OUTOFMEMORY;
}

win::com::HRESULT CImpIRichEditOleCallback::GetInPlaceContext(void**, void**, void*) { return win::com::E_NOTIMPL; }
win::com::HRESULT CImpIRichEditOleCallback::ShowContainerUI(win::com::BOOL) { return win::com::E_NOTIMPL; }
win::com::HRESULT CImpIRichEditOleCallback::QueryInsertObject(win::com::GUID*, win::com::IStorage*, win::com::LONG) { return win::com::S_OK; }
win::com::HRESULT CImpIRichEditOleCallback::DeleteObject(void*) { return win::com::S_OK; }
win::com::HRESULT CImpIRichEditOleCallback::QueryAcceptData(void*, win::com::UINT*, win::com::DWORD, win::com::BOOL, void*) {
  return win::com::E_NOTIMPL;
}
win::com::HRESULT CImpIRichEditOleCallback::ContextSensitiveHelp(win::com::BOOL) { return win::com::E_NOTIMPL; }
win::com::HRESULT CImpIRichEditOleCallback::GetClipboardData(void*, win::com::DWORD, void**) { return win::com::E_NOTIMPL; }
win::com::HRESULT CImpIRichEditOleCallback::GetContextMenu(win::com::WORD, void*, void*, void**) { return win::com::E_NOTIMPL; }

// Picks the effect from the keys held: Ctrl with Shift links, Ctrl alone copies, and everything
// else, Shift alone included, moves. A call with drag set, or with no effect to fill, changes
// nothing.
win::com::HRESULT CImpIRichEditOleCallback::GetDragDropEffect(win::com::BOOL drag, win::com::DWORD key_state, win::com::DWORD* effect) {
  if (drag || !effect) return win::com::S_OK;
  const bool control = (key_state & win::com::MK_CONTROL_KEY) != 0;
  const bool shift = (key_state & win::com::MK_SHIFT_KEY) != 0;
  const win::com::DWORD wanted = control && shift ? win::com::DROPEFFECT_LINK : control ? win::com::DROPEFFECT_COPY : win::com::DROPEFFECT_MOVE;
  // Narrows only to an effect already on offer. With copy (1) and move (2) offered as 3, Ctrl
  // gives 1; Ctrl with Shift wants link (4), which is not in 3, so 3 stays.
  if (*effect & wanted) *effect = wanted;
  return win::com::S_OK;
}

}  // namespace gui
