// The script classes Vyx (the entry point, owning a library context), VyxServer, VyxConnection
// and VyxSession, and the wrapping rules every Vyx class shares: a library object gets its one
// script object on demand, which keeps a reference for the library object until it ends.
#pragma once

#include <cstdint>
#include <new>

#include "net/vyx_class_base.h"

struct BlockRecord;
class CVyxContext;
class CVyxServer;
class CVyxConnection;
class CVyxSession;

// A wrapper of one kind of library object.
template <class Library>
class CIVyxWrapper : public CIVYXClassImpl {
 public:
  using CIVYXClassImpl::CIVYXClassImpl;
  void DetachNative() override { m_native = nullptr; }
  CVyxObject* Native() const override { return m_native; }
  Library* Object() const { return m_native; }
  void Adopt(Library* native) { m_native = native; }

 protected:
  Library* m_native = nullptr;
};

class CIVyx final : public CIVyxWrapper<CVyxContext> {
 public:
  using CIVyxWrapper::CIVyxWrapper;
  void CallMember(std::int32_t member_id) override;
  void Construct() override;
  std::int32_t Create() override;
};

class CIVyxServer final : public CIVyxWrapper<CVyxServer> {
 public:
  using CIVyxWrapper::CIVyxWrapper;
  void CallMember(std::int32_t member_id) override;
  void Construct() override {}
  static CIVyxServer* WrapNative(CVyxServer* server);

  const BlockRecord* onNewConnection = nullptr;
  const BlockRecord* onDeadConnection = nullptr;
  const BlockRecord* onSessionCreated = nullptr;
  const BlockRecord* onSessionDestroyed = nullptr;
};

class CIVyxConnection final : public CIVyxWrapper<CVyxConnection> {
 public:
  using CIVyxWrapper::CIVyxWrapper;
  void CallMember(std::int32_t member_id) override;
  void Construct() override {}
  static CIVyxConnection* WrapNative(CVyxConnection* connection);

  const BlockRecord* onMsgFromClient = nullptr;
  const BlockRecord* onSessionLeft = nullptr;
  const BlockRecord* onSessionJoined = nullptr;
};

class CIVyxSession final : public CIVyxWrapper<CVyxSession> {
 public:
  using CIVyxWrapper::CIVyxWrapper;
  void CallMember(std::int32_t member_id) override;
  void Construct() override {}
  static CIVyxSession* WrapNative(CVyxSession* session);
};

// The script object of a library object of context (made for its Vyx object's interpreter);
// null when there is no Vyx object or it cannot be made.
CInterpretor* VyxOwnerRun(CVyxContext& context);
const ClassDescriptor* VyxDescriptor(CInterpretor& run, std::int32_t classId);
template <class Wrapper, class Library>
Wrapper* WrapVyxObject(Library* native, CVyxContext& context, std::int32_t classId) {
  if (native == nullptr) return nullptr;
  if (CIVYXClassImpl* existing = CIVYXClassImpl::WrapperOf(native)) return static_cast<Wrapper*>(existing);
  CInterpretor* run = VyxOwnerRun(context);
  if (run == nullptr) return nullptr;
  auto* wrapper = new (std::nothrow) Wrapper(*run, VyxDescriptor(*run, classId));
  if (wrapper == nullptr) return nullptr;
  wrapper->Adopt(native);
  wrapper->CIVYXClassImpl::Create();
  wrapper->LinkNative(native, true);
  return wrapper;
}

// Texts and codes of the Vyx members' arguments: a missing or empty text is null; the code is
// the low 16 bits of argument index, 0 when missing.
const char* VyxTextArgument(CInterpretor& run, std::int32_t index);
std::uint16_t VyxCodeArgument(CInterpretor& run, std::int32_t index);
std::int32_t VyxIndexArgument(CInterpretor& run, std::int32_t index);

void RegisterVyxClasses();
