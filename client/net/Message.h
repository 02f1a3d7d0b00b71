// One entry of the transport's receive queue: a connection event or a received payload.
#pragma once
#include "client/net/Packet.h"

namespace Brennic::TCP {

enum class EventType : int { Connected = 0, Data = 1, Disconnected = 2 };

struct Message {
  int connectionId = 0;  // always 0: the client has a single connection
  EventType eventType = EventType::Connected;
  Bytes data;  // Data only: the frame without its length field

  Message() = default;
  Message(int id, EventType type, Bytes payload = {}) : connectionId(id), eventType(type), data(std::move(payload)) {}
};

}  // namespace Brennic::TCP
