// CIVYXClassImpl: the common base of the script classes that wrap objects of the network
// library. A library object has at most one script object, found through its user pointer; a
// wrapper made on demand holds one reference on behalf of the library object, which it drops
// when the library object ends (UnlinkWrapper), and then answers as a wrapper without native
// object: 0 for numbers and objects, "" for texts.
#pragma once

#include <cstdint>

#include "engine/values/object_base.h"
#include "engine/values/value.h"

class CInterpretor;
class CVyxObject;

class CIVYXClassImpl : public CIBaseClassImpl {
 public:
  CIVYXClassImpl(CInterpretor& interpreter, const ClassDescriptor* descriptor);
  ~CIVYXClassImpl() override;

  // Forgets the native library object.
  virtual void DetachNative() = 0;
  virtual CVyxObject* Native() const = 0;

  void Destroy() override;
  bool OnObjectDeleted(CIBaseClassImpl*) override { return false; }
  bool IsAlive() override { return GetReferenceCount() > 0; }

  // Links this wrapper to a library object: its user pointer becomes this object and its destroy
  // callback UnlinkWrapper; with hold, the wrapper keeps one reference for the library object.
  void LinkNative(CVyxObject* native, bool hold);
  static void UnlinkWrapper(CVyxObject* native);
  static CIVYXClassImpl* WrapperOf(const CVyxObject* native);
  // The interpreter the object belongs to.
  CInterpretor& Script() const { return m_run; }

 protected:
  // The members every class shares.
  void SetPrivateData();
  void GetPrivateData();
  // Destroys the native object without calling back into this wrapper.
  void DestroyNative();
  CInterpretor& Run() const { return m_run; }

 private:
  CInterpretor& m_run;
  CValue m_privateData;
  bool m_heldByNative = false;
};
