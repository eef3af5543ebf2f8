/*
 * Keeps a script object and the library object it wraps in step, whichever ends first. LinkNative
 * stores the wrapper in the native's user pointer and may take one reference on its behalf. If the
 * native ends first, its destroy callback reaches UnlinkWrapper, which cuts the link and gives
 * that reference back; if the wrapper ends first, Destroy goes through DestroyNative.
 */
#include "net/vyx_class_base.h"

#include "engine/interpreter/interpreter.h"
#include "net/vyx_object.h"

CIVYXClassImpl::CIVYXClassImpl(CInterpretor& interpreter, const ClassDescriptor* descriptor)
    : CIBaseClassImpl(interpreter.Services(), descriptor, true), m_run(interpreter), m_privateData(interpreter.Services()) {}

CIVYXClassImpl::~CIVYXClassImpl() = default;

void CIVYXClassImpl::Destroy() {
  DestroyNative();
  CIBaseClassImpl::Destroy();
  m_privateData.SetInt(0);
  delete this;
}

void CIVYXClassImpl::DestroyNative() {
  CVyxObject* native = Native();
  if (native == nullptr) return;
  // Both are cleared before the delete below, so the native's destructor finds no callback to run
  // and does not come back into this wrapper.
  native->SetUserPointer(nullptr);
  native->SetDestroyCallback(nullptr);
  DetachNative();
  if (m_heldByNative) {
    m_heldByNative = false;
    ReleaseReference();
  }
  delete native;
}

void CIVYXClassImpl::LinkNative(CVyxObject* native, bool hold) {
  native->SetUserPointer(this);
  native->SetDestroyCallback(&CIVYXClassImpl::UnlinkWrapper);
  if (hold && !m_heldByNative) {
    m_heldByNative = true;
    AddReference();
  }
}

void CIVYXClassImpl::UnlinkWrapper(CVyxObject* native) {
  CIVYXClassImpl* wrapper = WrapperOf(native);
  if (wrapper == nullptr) return;
  native->SetUserPointer(nullptr);
  wrapper->DetachNative();
  if (wrapper->m_heldByNative) {
    wrapper->m_heldByNative = false;
    wrapper->ReleaseReference();
  }
}

CIVYXClassImpl* CIVYXClassImpl::WrapperOf(const CVyxObject* native) {
  return native != nullptr ? static_cast<CIVYXClassImpl*>(native->GetUserPointer()) : nullptr;
}

void CIVYXClassImpl::SetPrivateData() {
  if (m_run.IsArgumentMissing(0)) {
    m_privateData.SetInt(0);
    return;
  }
  m_privateData.Assign(*m_run.GetArgument(0));
}

void CIVYXClassImpl::GetPrivateData() { m_run.ResultCell()->Assign(m_privateData); }
