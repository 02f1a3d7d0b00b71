#include "client/net/TcpClient.h"

#include <openssl/evp.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>

#include "client/base/Logger.h"

namespace Brennic::TCP {

namespace {
// The per-packet lines are built only when they would be shown.
bool InformationLogged() { return Logger::GetLevel() <= LogLevel::InformationLevel; }

// An unsigned value little-endian at `p`.
template <class T>
void PutLE(std::uint8_t* p, T value) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(p, &value, sizeof(value));
  } else {
    for (std::size_t i = 0; i < sizeof(value); ++i) p[i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
}
}  // namespace

TcpClient& TcpClient::getInstance() {
  static TcpClient instance;
  return instance;
}

TcpClient::~TcpClient() { disConnect(); }

void TcpClient::SetEncrypt(bool encrypt, const std::string& key) {
  IsEncrypt = encrypt;
  EncryptKey = key;
}

void TcpClient::FrameBuffer::Reserve(std::size_t n) {
  const std::size_t want = std::max({size_ + n, capacity_ * 2, std::size_t{4096}});
  std::unique_ptr<std::uint8_t[]> more(new std::uint8_t[want]);
  if (size_ > 0) std::memcpy(more.get(), data_.get(), size_);
  data_ = std::move(more);
  capacity_ = want;
}

void TcpClient::FrameBuffer::Append(const std::uint8_t* p, std::size_t n) {
  if (n > 0) std::memcpy(Grow(n), p, n);
}

void TcpClient::FrameBuffer::Release() {
  data_.reset();
  size_ = capacity_ = 0;
}

void TcpClient::DropQueued() {
  sendQueue.clear();
  sendHead_ = 0;
  frames_.clear();
}

void TcpClient::PopQueued() {
  if (sendQueue[sendHead_].pack) sendQueue[sendHead_].pack.reset();
  if (++sendHead_ == sendQueue.size()) {
    sendQueue.clear();
    sendHead_ = 0;
  } else if (sendHead_ >= 4096 && sendHead_ * 2 >= sendQueue.size()) {
    // A queue that never empties (a frame over the limit holds it): drop the taken part.
    sendQueue.erase(sendQueue.begin(), sendQueue.begin() + static_cast<std::ptrdiff_t>(sendHead_));
    sendHead_ = 0;
  }
}

void TcpClient::connectWithIP(const std::string& serverIP, int serverPort) {
  IsEncrypt = false;
  DropQueued();
  ip = serverIP;
  port = serverPort;
  ++connection_;
  client = std::make_unique<Client>();
  client->Connect(false, ip, port);
}

void TcpClient::connectWithName(const std::string& serverName, int serverPort) {
  connectWithIP(serverName, serverPort);
}

void TcpClient::disConnect() {
  ++connection_;
  DropQueued();
  if (client) {
    client->Disconnect();
    client.reset();
  }
}

bool TcpClient::isConnected() const { return client && client->Connected(); }

void TcpClient::send(int id) { getInstance().QueueFrame(id, 0, nullptr, 0, 8192); }

void TcpClient::QueueFrame(int cmdId, std::int16_t mark, const std::uint8_t* body, std::size_t size, int capacity) {
  if (frames_.size() + size + 14 > UINT32_MAX) {
    // (A queue held up for this long: its entries address frames_ in 32 bits.)
    send(MakePacket(cmdId, mark, Bytes(body, body + size), capacity));
    return;
  }
  Queued q;
  q.cmd = static_cast<std::uint16_t>(cmdId & 0xFFFF);
  q.mark = mark;
  q.capacity = capacity;
  q.index = OutputPacket::GetNextIndexID();
  q.at = static_cast<std::uint32_t>(frames_.size());
  if (q.cmd != 0) {
    // The frame as OutputPacket::AppendFrameTo lays it out: length, command, index, mark, error
    // code (0), body; the head little-endian.
    q.length = static_cast<std::uint32_t>(Packet::PACK_LENGTH + Packet::HEAD_LENGTH + size);
    std::uint8_t* frame = frames_.Grow(q.length);
    PutLE(frame, static_cast<std::uint32_t>(size + Packet::HEAD_LENGTH));
    PutLE(frame + 4, q.cmd);
    PutLE(frame + 6, static_cast<std::uint32_t>(q.index));
    PutLE(frame + 10, static_cast<std::uint16_t>(mark));
    PutLE(frame + 12, std::uint16_t{0});
    if (size > 0) std::memcpy(frame + 14, body, size);
  }
  sendQueue.push_back(std::move(q));
}

std::shared_ptr<OutputPacket> TcpClient::PacketOf(const Queued& q) {
  const std::uint8_t* body = frames_.data() + q.at + Packet::PACK_LENGTH + Packet::HEAD_LENGTH;
  const std::size_t size = q.length - static_cast<std::size_t>(Packet::PACK_LENGTH + Packet::HEAD_LENGTH);
  std::shared_ptr<OutputPacket> pack;
  if (spare_.empty()) {
    pack.reset(new OutputPacket());  // takes no index: the frame has one
  } else {
    pack = std::move(spare_.back());
    spare_.pop_back();
    spareBytes_ -= static_cast<std::size_t>(pack->Capacity());
  }
  pack->Fill(q.cmd, q.mark, body, size, q.capacity);
  pack->m_iIndexId = q.index;
  return pack;
}

void TcpClient::KeepSpare(std::shared_ptr<OutputPacket>& pack) {
  const auto capacity = static_cast<std::size_t>(pack->Capacity());
  if (pack.use_count() == 1 && spareBytes_ + capacity <= kSparePacketBytes) {
    spareBytes_ += capacity;
    spare_.push_back(std::move(pack));
  }
}

std::shared_ptr<OutputPacket> TcpClient::MakePacket(int cmdId, std::int16_t mark, const Bytes& body, int size) {
  if (spare_.empty()) return std::make_shared<OutputPacket>(cmdId, mark, body, size);
  std::shared_ptr<OutputPacket> pack = std::move(spare_.back());
  spare_.pop_back();
  spareBytes_ -= static_cast<std::size_t>(pack->Capacity());
  pack->Rebuild(cmdId, mark, body, size);
  return pack;
}

bool TcpClient::sendPbf(int id, const Bytes& mes) {
  Bytes encrypted;
  const Bytes* body = &mes;
  std::int16_t mark = 0;
  if (IsEncrypt) {
    auto cipher = Encrypt(mes, EncryptKey);
    if (!cipher) return false;
    encrypted = std::move(*cipher);
    body = &encrypted;
    mark = 1;
  }
  if (body->size() > static_cast<std::size_t>(INT_MAX - 28)) {
    Logger::Error("[TCP]sendPbf: body of " + std::to_string(body->size()) + " bytes is too big");
    return false;
  }
  TcpClient& self = getInstance();
  const int capacity = static_cast<int>(body->size()) + 28;
  if (body->size() + 14 <= kLargestQueuedFrame)
    self.QueueFrame(id, mark, body->data(), body->size(), capacity);
  else
    send(self.MakePacket(id, mark, *body, capacity));
  return true;
}

void TcpClient::send(std::shared_ptr<OutputPacket> pack) {
  if (!pack) return;
  Queued q;
  q.pack = std::move(pack);
  getInstance().sendQueue.push_back(std::move(q));
}

std::optional<Bytes> TcpClient::Encrypt(const Bytes& bytes, const std::string& key) {
  const EVP_CIPHER* cipher = nullptr;
  switch (key.size()) {
    case 16: cipher = EVP_aes_128_ecb(); break;
    case 24: cipher = EVP_aes_192_ecb(); break;
    case 32: cipher = EVP_aes_256_ecb(); break;
    default:
      Logger::Error("[TCP]Encrypt: the key must be 16, 24 or 32 bytes, not " + std::to_string(key.size()));
      return std::nullopt;
  }
  if (bytes.size() > static_cast<std::size_t>(INT_MAX - 32)) {
    Logger::Error("[TCP]Encrypt: input of " + std::to_string(bytes.size()) + " bytes is too big");
    return std::nullopt;
  }
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  Bytes out(bytes.size() + 16);
  int n = 0;
  int tail = 0;
  bool ok = ctx && EVP_EncryptInit_ex(ctx.get(), cipher, nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                                      nullptr) == 1;
  ok = ok && EVP_CIPHER_CTX_set_padding(ctx.get(), 1) == 1;
  ok = ok && EVP_EncryptUpdate(ctx.get(), out.data(), &n, bytes.data(), static_cast<int>(bytes.size())) == 1;
  ok = ok && EVP_EncryptFinal_ex(ctx.get(), out.data() + n, &tail) == 1;
  if (!ok) {
    Logger::Error("[TCP]Encrypt: the cipher failed");
    return std::nullopt;
  }
  out.resize(static_cast<std::size_t>(n + tail));
  return out;
}

void TcpClient::TickClient() {
  if (!client) return;
  // The handlers may disconnect (or reconnect) while events are delivered: the queue is held
  // while it is drained, and a new connection's queue is drained on from there.
  std::size_t delivered = 0, bytes = 0;
  while (client && delivered < tickMessages && bytes < tickBytes) {
    const std::shared_ptr<ReceiveQueue> queue = client->Incoming();
    if (!queue) break;
    const std::uint64_t connection = connection_;
    bool changed = false;
    queue->Drain(tickMessages - delivered, [&](EventType type, const std::uint8_t* data, std::size_t size) {
      ++delivered;
      bytes += size;
      switch (type) {
        case EventType::Connected:
          TcpConnectHandler.Invoke("");
          break;
        case EventType::Data:
          Deliver(data, size);
          break;
        case EventType::Disconnected:
          TcpErrorHandler.Invoke("Disconnect");
          break;
      }
      changed = connection_ != connection;
      return !changed && bytes < tickBytes;
    });
    if (!changed) break;
  }
  SendQueued();
}

void TcpClient::SendQueued() {
  // The tick's frames go to the transport in one buffer: straight from frames_ while they lie
  // there in order (the common case), else joined in batch_. A handler may disconnect or
  // connect again while they are gathered: frames gathered for an ended connection are dropped
  // with it.
  const std::uint64_t connection = connection_;
  // A send handler that ticks again gets a buffer of its own and joins its frames there.
  FrameBuffer nested;
  const bool outer = !batching_;
  FrameBuffer& batch = outer ? batch_ : nested;
  batch.clear();
  batching_ = true;
  struct Done {
    bool& flag;
    bool outer;
    ~Done() {
      if (outer) flag = false;
    }
  } done{batching_, outer};
  // The frames taken so far as a span of frames_ (offsets: a handler may grow frames_), until one
  // does not follow the last; from then on every frame is copied to batch.
  bool inPlace = outer;
  std::size_t spanBegin = 0, spanEnd = 0;
  auto toBatch = [&](const std::uint8_t* p, std::size_t n) {
    if (inPlace) {
      batch.Append(frames_.data() + spanBegin, spanEnd - spanBegin);
      inPlace = false;
    }
    batch.Append(p, n);
  };
  while (sendHead_ < sendQueue.size() && client && connection_ == connection && client->Connected()) {
    Queued& front = sendQueue[sendHead_];
    if (front.pack ? front.pack->CommandID() == 0 : front.cmd == 0) {
      // Command id 0 has no frame; keeping it would block every packet behind it.
      const int index = front.pack ? front.pack->IndexID() : front.index;
      PopQueued();
      Logger::Warning("[TCP]drop packet without frame: command id 0, index = " + std::to_string(index));
      continue;
    }
    const std::size_t length = front.pack ? static_cast<std::size_t>(front.pack->PacketLength()) : front.length;
    // (The loop's condition has just checked the connection.)
    if (length > static_cast<std::size_t>(client->MaxMessageSize) && !client->Accepts(length))
      break;  // stays first in the queue
    std::shared_ptr<OutputPacket> pack = std::move(front.pack);
    const Queued q = front;  // (no packet left in it: a plain copy)
    PopQueued();
    if (pack) {
      toBatch(nullptr, 0);
      pack->WriteFrame(batch.Grow(length));
    } else if (inPlace && (spanEnd == spanBegin || q.at == spanEnd)) {
      if (spanEnd == spanBegin) spanBegin = q.at;
      spanEnd = q.at + q.length;
    } else {
      toBatch(frames_.data() + q.at, q.length);
    }
    if (InformationLogged()) {
      const int cmd = pack ? pack->CommandID() : q.cmd;
      const int index = pack ? pack->IndexID() : q.index;
      Logger::Log("[TCP]send packet success\nID" + std::to_string(cmd) + "\tmsgLen = " +
                  std::to_string(length) + "\tindex = " + std::to_string(index));
    }
    if (SendTcpHanler.Empty()) continue;  // nobody sees a packet: a queued frame needs none
    if (!pack) pack = PacketOf(q);
    SendTcpHanler.Invoke(pack);
    KeepSpare(pack);
  }
  if (!client || connection_ != connection) return;
  // The tick's packets in one write from here when the socket takes them (no hand-over to the
  // send thread); the send thread writes what it does not take. The buffers are kept for the
  // next tick, so a steady stream of ticks allocates nothing here.
  if (inPlace)
    client->SendFrames(frames_.data() + spanBegin, spanEnd - spanBegin);
  else
    client->SendFrames(batch.data(), batch.size());
  if (batch.capacity() > kKeptBatchBytes) batch.Release();
  if (outer && sendHead_ == sendQueue.size()) {
    frames_.clear();
    if (frames_.capacity() > kKeptBatchBytes) frames_.Release();
  }
}

bool TcpClient::WaitForMessages(int milliseconds) { return client && client->WaitForMessage(milliseconds); }

void TcpClient::Deliver(const std::uint8_t* payload, std::size_t size) {
  if (ReceiveTcpHanler.Empty()) return;
  if (size < static_cast<std::size_t>(Packet::HEAD_LENGTH)) {
    Logger::Warning("[TCP]drop packet shorter than the head: " + std::to_string(size) + " bytes");
    return;
  }
  std::shared_ptr<InputPacket> pack;
  if (spareInput_ && spareInput_.use_count() == 1) {
    pack = std::move(spareInput_);
  } else {
    spareInput_.reset();
    pack = std::make_shared<InputPacket>(0, Bytes());
  }
  pack->Reset(payload, size, static_cast<int>(size));
  if (InformationLogged())
    Logger::Log("input packet command id : " + std::to_string(pack->CommandID()) +
                ". index:" + std::to_string(pack->IndexID()));
  ReceiveTcpHanler.Invoke(pack);
  // Kept only when no handler holds it (nobody can see it change); capped so a rare large body
  // does not stay held.
  if (pack.use_count() == 1 && pack->Body().capacity() <= kKeptInputBytes) spareInput_ = std::move(pack);
}

// The same path as a received frame (the kept packet reused when no handler held it).
void TcpClient::ParseMessage(const Bytes& bytes) { Deliver(bytes.data(), bytes.size()); }

}  // namespace Brennic::TCP
