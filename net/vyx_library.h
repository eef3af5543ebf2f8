// CVyxLibrary: the root of the network library of one interpreter. It starts and stops the
// sockets, holds the 22 event callbacks through which the library reports what happens, the list
// of contexts (one per script Vyx object) and the list of raw sockets, and runs the polling round
// that the message pump calls on every pass. The library has no threads.
#pragma once

#include <cstdint>

#include "engine/services/neighbour_services.h"
#include "net/vyx_object.h"
#include "net/vyx_stats.h"

class CVyxLibrary;
class CVyxSocket;
class CVyxServer;
class CVyxPlayer;

using VyxEventCallback = void (*)(void* a, void* b, void* c, void* d);

inline constexpr int kVyxEventCount = 22;
// The events of raw sockets.
inline constexpr int kVyxEventSocketConnected = 18;
inline constexpr int kVyxEventSocketDisconnected = 19;
inline constexpr int kVyxEventSocketReceived = 20;
inline constexpr int kVyxEventSocketAccepted = 21;

// What one script Vyx object owns: its players and servers and the counter that numbers users
// and sessions (never 0).
class CVyxContext : public CVyxObject {
 public:
  explicit CVyxContext(CVyxLibrary& root);
  ~CVyxContext() override;

  CVyxLibrary& Root() const { return m_root; }
  std::uint32_t NextId();
  CVyxStats& Stats() { return m_stats; }
  // One polling round over the context's objects.
  void Poll();
  CVyxContext* Next() const { return m_next; }

  // Players and servers, in the order they were made.
  CVyxServer* FirstServer() const { return m_servers; }
  CVyxPlayer* FirstPlayer() const { return m_players; }
  std::int32_t ServerCount() const;
  std::int32_t PlayerCount() const;
  CVyxServer* ServerAt(std::int32_t index) const;
  CVyxPlayer* PlayerAt(std::int32_t index) const;
  CVyxPlayer* FindPlayer(std::uint32_t userId) const;
  // The server of this context that holds a connection with that user id.
  CVyxServer* ServerHolding(std::uint32_t userId) const;

 private:
  friend class CVyxLibrary;
  friend class CVyxServer;
  friend class CVyxPlayer;
  CVyxLibrary& m_root;
  CVyxServer* m_servers = nullptr;
  CVyxPlayer* m_players = nullptr;
  std::uint32_t m_nextId = 1;
  CVyxContext* m_next = nullptr;
  CVyxStats m_stats;
};

class CVyxLibrary final : public CVyxObject, public CNetworkRoot {
 public:
  explicit CVyxLibrary(CInterpretor* interpreter = nullptr);
  ~CVyxLibrary() override;

  CInterpretor* Interpreter() const { return m_interpreter; }
  // Whether the host asked the run to end (blocking socket operations then stop waiting).
  bool StopRequested() const;
  void SetCallback(int index, VyxEventCallback callback);
  // Calls callback [index] with (a, b, c, d) when it is set.
  void DispatchEvent(int index, void* a, void* b = nullptr, void* c = nullptr, void* d = nullptr) const;

  CVyxContext* CreateContext();
  CVyxContext* FirstContext() const { return m_contexts; }
  // Whether the interpreter's event queue is so full that rounds should leave peers waiting.
  bool EventsBackedUp() const;
  void PollAll() override;

  // Alive tests: whether the object is still linked into this library.
  bool IsLinked(const CVyxContext* context) const;
  bool IsLinked(const CVyxSocket* socket) const;

  std::int32_t RawSocketCount() const;
  std::int32_t ContextCount() const;

 private:
  friend class CVyxContext;
  friend class CVyxSocket;
  void LinkContext(CVyxContext* context);
  void UnlinkContext(CVyxContext* context);
  void LinkSocket(CVyxSocket* socket);
  void UnlinkSocket(CVyxSocket* socket);

  CInterpretor* m_interpreter;
  VyxEventCallback m_callbacks[kVyxEventCount] = {};
  CVyxContext* m_contexts = nullptr;
  CVyxSocket* m_rawSockets = nullptr;
};

// The network root of the interpreter (made on first use); null when none can be made.
CVyxLibrary* GetVyxLibrary(CInterpretor& interpreter);
// Installs the factory of the interpreter's network root.
void InstallVyxLibrary();
