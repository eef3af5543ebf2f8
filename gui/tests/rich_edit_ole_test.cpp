// The RichEdit's OLE objects on their own: what CreateInstance makes and deletes, the reference
// counts through the callback, drag and drop effects, the storages handed out, OLE's count.
#include <gtest/gtest.h>

#include "gui/rich_edit_ole.h"

namespace gui {
namespace {

using namespace win::com;

// Checks for leaks after every test: once the factory's last reference is gone, no factory and no
// object may be alive.
class RichEditOle : public ::testing::Test {
 protected:
  void SetUp() override {
    factory_ = new CRichCtrnClassFactory;
    // A new factory starts at count 0, so this reference is what keeps it. The Release in TearDown
    // takes it back to 0.
    factory_->AddRef();
  }
  void TearDown() override {
    EXPECT_EQ(factory_->Release(), 0u);
    EXPECT_EQ(CRichCtrnClassFactory::Live(), 0);
    EXPECT_EQ(CRichCtrn::Live(), 0);
  }
  CRichCtrnClassFactory* factory_ = nullptr;
};

// Any object will do as an outer unknown; only its address is kept.
struct Outer final : IUnknown {
  // Refuses every interface and clears the out pointer. The object lives on the stack, so Release
  // only counts and deletes nothing.
  HRESULT QueryInterface(const GUID&, void** out) override { *out = nullptr; return E_NOINTERFACE; }
  ULONG AddRef() override { return ++count; }
  ULONG Release() override { return --count; }
  ULONG count = 1;
};

// The owner's count goes 1, 2 with AddRef, 3 with the query for IUnknown, then 2, 1 and 0 with the
// releases. The callback's AddRef and Release return this count, not its own.
TEST_F(RichEditOle, TheCallbackWithoutAnOuterObjectCountsOnItsOwner) {
  void* out = reinterpret_cast<void*>(1);
  ASSERT_EQ(factory_->CreateInstance(nullptr, IID_IRichEditOleCallback, &out), S_OK);
  // The void pointer holds an IRichEditOleCallback, so it must be cast back to that type first. A
  // direct cast to the class could give a wrong address when that base is not at its start.
  auto* callback = static_cast<CImpIRichEditOleCallback*>(static_cast<IRichEditOleCallback*>(out));
  EXPECT_EQ(callback->owner()->count(), 1);
  EXPECT_EQ(callback->own_count(), 1);
  EXPECT_EQ(callback->AddRef(), 2u);
  void* unknown = nullptr;
  EXPECT_EQ(callback->QueryInterface(IID_IUnknown, &unknown), S_OK);
  // COM identity: a query for IUnknown through the callback must give the owner's pointer, not the
  // callback's.
  EXPECT_EQ(unknown, static_cast<IUnknown*>(callback->owner()));
  EXPECT_EQ(static_cast<IUnknown*>(unknown)->Release(), 2u);
  EXPECT_EQ(callback->Release(), 1u);
  EXPECT_EQ(CRichCtrn::Live(), 1);
  EXPECT_EQ(callback->Release(), 0u);  // the last one deletes both
  EXPECT_EQ(CRichCtrn::Live(), 0);
}

TEST_F(RichEditOle, CreateInstanceRefusals) {
  Outer outer;
  // An outer object may only be combined with a request for IUnknown, which is why the first case
  // fails for an interface that is otherwise supported.
  struct Case { IUnknown* outer; const GUID* riid; HRESULT answer; };
  const Case cases[] = {
      {&outer, &IID_IRichEditOleCallback, E_NOINTERFACE},  // nothing is made
      {nullptr, &IID_IClassFactory, E_NOINTERFACE},        // made, then deleted
      {nullptr, &IID_IStorage, E_NOINTERFACE},
  };
  for (const Case& c : cases) {
    // Starts as a non-null value, so a refusal that forgets to clear the pointer is caught.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(factory_->CreateInstance(c.outer, *c.riid, &out), c.answer);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(CRichCtrn::Live(), 0);
  }
  // Aggregated: the inner unknown, and the callback counts on the outer object.
  void* inner = nullptr;
  ASSERT_EQ(factory_->CreateInstance(&outer, IID_IUnknown, &inner), S_OK);
  auto* object = static_cast<CRichCtrn*>(static_cast<IUnknown*>(inner));
  // The inner object keeps its own count for the creator, apart from the outer one.
  EXPECT_EQ(object->count(), 1);
  void* cb = nullptr;
  ASSERT_EQ(object->QueryInterface(IID_IRichEditOleCallback, &cb), S_OK);
  // The query adds its reference to the outer object, from 1 to 2, and releasing the callback
  // takes it back to 1. The inner count is still 1, so the next Release reaches 0.
  EXPECT_EQ(outer.count, 2u);
  static_cast<IRichEditOleCallback*>(cb)->Release();
  EXPECT_EQ(outer.count, 1u);
  EXPECT_EQ(object->Release(), 0u);
}

// The count runs from 1 to 3 over two successful queries; the refused one adds nothing. Two
// releases leave 1, the reference TearDown gives back.
TEST_F(RichEditOle, FactoryInterfacesAndCounts) {
  void* out = nullptr;
  EXPECT_EQ(factory_->QueryInterface(IID_IClassFactory, &out), S_OK);
  EXPECT_EQ(out, static_cast<IClassFactory*>(factory_));
  EXPECT_EQ(factory_->count(), 2);
  EXPECT_EQ(factory_->QueryInterface(IID_IUnknown, &out), S_OK);
  EXPECT_EQ(factory_->QueryInterface(IID_IRichEditOleCallback, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(factory_->Release(), 2u);
  EXPECT_EQ(factory_->Release(), 1u);
  // Lock and unlock must balance, or the Release in TearDown would not return 0.
  EXPECT_EQ(factory_->LockServer(TRUE), S_OK);
  EXPECT_EQ(factory_->LockServer(FALSE), S_OK);
}

TEST_F(RichEditOle, CallbackAnswersAndDragDropEffects) {
  void* out = nullptr;
  ASSERT_EQ(factory_->CreateInstance(nullptr, IID_IRichEditOleCallback, &out), S_OK);
  auto* cb = static_cast<IRichEditOleCallback*>(out);
  // These calls pass null pointers, so the methods have to answer without reading or writing
  // through them.
  EXPECT_EQ(cb->GetInPlaceContext(nullptr, nullptr, nullptr), E_NOTIMPL);
  EXPECT_EQ(cb->ShowContainerUI(TRUE), E_NOTIMPL);
  EXPECT_EQ(cb->QueryInsertObject(nullptr, nullptr, 0), S_OK);
  EXPECT_EQ(cb->DeleteObject(nullptr), S_OK);
  EXPECT_EQ(cb->QueryAcceptData(nullptr, nullptr, 0, FALSE, nullptr), E_NOTIMPL);
  EXPECT_EQ(cb->ContextSensitiveHelp(FALSE), E_NOTIMPL);
  EXPECT_EQ(cb->GetClipboardData(nullptr, 0, nullptr), E_NOTIMPL);
  EXPECT_EQ(cb->GetContextMenu(0, nullptr, nullptr, nullptr), E_NOTIMPL);

  // Here allowed is the effect mask passed in and after is what must remain. Control narrows it to
  // copy, Shift to move and both together to link, but a link that is not allowed leaves the mask
  // unchanged, as in the first case. With drag TRUE the keys have no effect.
  struct Case { BOOL drag; DWORD keys; DWORD allowed; DWORD after; };
  const Case cases[] = {
      {FALSE, MK_CONTROL_KEY | MK_SHIFT_KEY, DROPEFFECT_COPY | DROPEFFECT_MOVE, DROPEFFECT_COPY | DROPEFFECT_MOVE},
      {FALSE, MK_CONTROL_KEY | MK_SHIFT_KEY, DROPEFFECT_LINK | DROPEFFECT_COPY, DROPEFFECT_LINK},
      {FALSE, MK_CONTROL_KEY, DROPEFFECT_COPY | DROPEFFECT_MOVE, DROPEFFECT_COPY},
      {FALSE, MK_SHIFT_KEY, DROPEFFECT_COPY | DROPEFFECT_MOVE, DROPEFFECT_MOVE},
      {FALSE, 0, DROPEFFECT_COPY, DROPEFFECT_COPY},
      {TRUE, MK_CONTROL_KEY, DROPEFFECT_COPY | DROPEFFECT_MOVE, DROPEFFECT_COPY | DROPEFFECT_MOVE},
  };
  for (const Case& c : cases) {
    // The effect is both input and output, so it is set afresh for each case.
    DWORD effect = c.allowed;
    EXPECT_EQ(cb->GetDragDropEffect(c.drag, c.keys, &effect), S_OK);
    EXPECT_EQ(effect, c.after) << c.keys << " " << c.allowed;
  }

  // Each call hands out a separate storage that belongs to the caller, whose single Release brings
  // it to 0.
  IStorage* first = nullptr;
  IStorage* second = nullptr;
  ASSERT_EQ(cb->GetNewStorage(&first), S_OK);
  ASSERT_EQ(cb->GetNewStorage(&second), S_OK);
  EXPECT_NE(first, second);
  // A refused CreateStream must still clear the pointer, so it starts as non-null.
  void* stream = reinterpret_cast<void*>(1);
  EXPECT_EQ(first->CreateStream("x", 0, &stream), STG_E_ACCESSDENIED);
  EXPECT_EQ(stream, nullptr);
  EXPECT_EQ(first->Commit(0), STG_E_ACCESSDENIED);
  EXPECT_EQ(first->Release(), 0u);
  EXPECT_EQ(second->Release(), 0u);
  EXPECT_EQ(cb->Release(), 0u);
}

// The first OleInitialize on a thread answers S_OK and later ones S_FALSE, but both count and need
// their own OleUninitialize. Comparing with the count read at the start lets the test run on a
// thread where OLE is already started.
TEST(OleStart, CountsPerThread) {
  const int before = OleInitializeCount();
  EXPECT_EQ(OleInitialize(nullptr), before == 0 ? S_OK : S_FALSE);
  EXPECT_EQ(OleInitialize(nullptr), S_FALSE);
  EXPECT_EQ(OleInitializeCount(), before + 2);
  OleUninitialize();
  OleUninitialize();
  EXPECT_EQ(OleInitializeCount(), before);
}

}  // namespace
}  // namespace gui
