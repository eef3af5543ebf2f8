// The client-side script classes VyxPlayer, VyxChannel and VyxUser.
#pragma once

#include <cstdint>

#include "net/vyx_server_classes.h"

class CVyxLibrary;
class CVyxPlayer;
class CVyxChannel;
class CVyxUser;

// Wraps one native CVyxPlayer for scripts. The base's constructors are inherited, and the empty
// Construct means that constructing the wrapper adds no step of its own.
class CIVyxPlayer final : public CIVyxWrapper<CVyxPlayer> {
 public:
  using CIVyxWrapper::CIVyxWrapper;
  void CallMember(std::int32_t member_id) override;
  void Construct() override {}
  static CIVyxPlayer* WrapNative(CVyxPlayer* player);

  // The handler slots start null, so a new wrapper has no handler for any of these events.
  // onNameChanged has its slot here, although kEventNameChanged passes a channel, not a player, as
  // its first argument.
  const BlockRecord* onConnected = nullptr;
  const BlockRecord* onDisconnected = nullptr;
  const BlockRecord* onSignedOn = nullptr;
  const BlockRecord* onSignedOff = nullptr;
  const BlockRecord* onMsgFromServer = nullptr;
  const BlockRecord* onNameChanged = nullptr;
  const BlockRecord* onMessage = nullptr;
};

class CIVyxChannel final : public CIVyxWrapper<CVyxChannel> {
 public:
  using CIVyxWrapper::CIVyxWrapper;
  void CallMember(std::int32_t member_id) override;
  void Construct() override {}
  static CIVyxChannel* WrapNative(CVyxChannel* channel);

  const BlockRecord* onUserIsOn = nullptr;
  const BlockRecord* onUserJoined = nullptr;
  const BlockRecord* onUserLeft = nullptr;
};

// Has no handler slots: the events that concern a user pass a player or a channel as their first
// argument.
class CIVyxUser final : public CIVyxWrapper<CVyxUser> {
 public:
  using CIVyxWrapper::CIVyxWrapper;
  void CallMember(std::int32_t member_id) override;
  void Construct() override {}
  static CIVyxUser* WrapNative(CVyxUser* user);
};

// The event callbacks 1 to 17, installed by every new Vyx object.
void InstallVyxEventCallbacks(CVyxLibrary& root);
