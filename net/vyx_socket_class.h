// CIVyxSocket: the script class VyxSocket, a plain TCP socket (the library's raw socket) that
// sends integers, texts, Binary objects and lines and receives into Binary objects or by lines.
#pragma once

#include <cstdint>

#include "net/vyx_class_base.h"

class CVyxSocket;
struct BlockRecord;

class CIVyxSocket final : public CIVYXClassImpl {
 public:
  CIVyxSocket(CInterpretor& interpreter, const ClassDescriptor* descriptor);

  void CallMember(std::int32_t member_id) override;
  void Construct() override;
  std::int32_t Create() override;
  void DetachNative() override { m_socket = nullptr; }
  CVyxObject* Native() const override;

  // The script object of a raw socket, made on demand for an accepted stream.
  static CIVyxSocket* WrapNative(CInterpretor& interpreter, CVyxSocket* socket);

  // Largest block that one Recv asks for.
  static constexpr std::int32_t kMaxReceive = 16 << 20;

 private:
  friend void QueueSocketEvent(int index, void* socket);
  void Send();
  void Receive();

  CVyxSocket* m_socket = nullptr;
  const BlockRecord* m_onConnected = nullptr;
  const BlockRecord* m_onDisconnected = nullptr;
  const BlockRecord* m_onAccepted = nullptr;
  const BlockRecord* m_onReceived = nullptr;
};

void RegisterVyxSocketClass();
