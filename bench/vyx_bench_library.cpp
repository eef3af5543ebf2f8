// The library side of vyx_bench, kept apart from the host's socket headers: a server and a player
// of one context on loopback, and one text round trip between them.
#include <cstdlib>

#include "net/vyx_library.h"
#include "net/vyx_player.h"
#include "net/vyx_protocol.h"
#include "net/vyx_server.h"

namespace {

bool g_answered = false;

void AnswerClient(void* connection, void*, void*, void*) {
  static_cast<CVyxConnection*>(connection)->SendText("pong", 1);
}

void Answered(void*, void*, void*, void*) { g_answered = true; }

struct Session {
  CVyxLibrary root{nullptr};
  CVyxPlayer* player = nullptr;
};

}  // namespace

void* StartVyxSession(int port) {
  setenv("MARQUEE_NET_BIND_ADDRESS", "127.0.0.1", 1);
  auto* session = new Session;
  session->root.SetCallback(vyx::kEventMsgFromClient, &AnswerClient);
  session->root.SetCallback(vyx::kEventMsgFromServer, &Answered);
  CVyxContext* context = session->root.CreateContext();
  new CVyxServer(port, *context);
  session->player = new CVyxPlayer("127.0.0.1", port, "bench", *context);
  for (int i = 0; i < 1000000 && session->player->UserId() == 0; ++i) session->root.PollAll();
  if (session->player->UserId() != 0) return session;
  delete session;
  return nullptr;
}

void VyxRoundTrip(void* opaque) {
  auto* session = static_cast<Session*>(opaque);
  g_answered = false;
  session->player->SendText("ping", 1);
  while (!g_answered) session->root.PollAll();
}

void StopVyxSession(void* opaque) { delete static_cast<Session*>(opaque); }
