// A received payload from the game server: parsing and every reader must fail cleanly.
#include <cstddef>
#include <cstdint>

#include "client/net/InputPacket.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace Brennic::TCP;
  Bytes bytes(data, data + size);
  for (int mode = 0; mode < 2; ++mode) {
    try {
      InputPacket p = mode == 0 ? InputPacket(bytes, static_cast<int>(size), false) : InputPacket(bytes, false);
      // Walk the body with the readers, as a script would, until one fails.
      for (int i = 0; i < 64; ++i) {
        switch ((p.BodyLength() + i) % 5) {
          case 0: p.ReadByte(); break;
          case 1: p.ReadShort(); break;
          case 2: p.ReadInt(); break;
          case 3: p.ReadLong(); break;
          default: p.ReadString(); break;
        }
      }
    } catch (const PacketError&) {
    }
  }
  return 0;
}
