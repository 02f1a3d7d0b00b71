#include "client/net/TcpClient.h"

#include <openssl/evp.h>

#include <climits>

#include "client/base/Logger.h"

namespace Brennic::TCP {

namespace {
// The per-packet lines are built only when they would be shown.
bool InformationLogged() { return Logger::GetLevel() <= LogLevel::InformationLevel; }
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

void TcpClient::connectWithIP(const std::string& serverIP, int serverPort) {
  IsEncrypt = false;
  sendQueue.clear();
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
  sendQueue.clear();
  if (client) {
    client->Disconnect();
    client.reset();
  }
}

bool TcpClient::isConnected() const { return client && client->Connected(); }

void TcpClient::send(int id) {
  static const Bytes none;
  TcpClient& self = getInstance();
  send(self.MakePacket(id, 0, none, 8192));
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
  send(getInstance().MakePacket(id, mark, *body, static_cast<int>(body->size()) + 28));
  return true;
}

void TcpClient::send(std::shared_ptr<OutputPacket> pack) {
  if (pack) getInstance().sendQueue.push_back(std::move(pack));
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
  Message& message = message_;
  // The handlers may disconnect (or reconnect) while events are delivered, so the transport is
  // looked up again for every event.
  std::size_t delivered = 0, bytes = 0;
  while (delivered < tickMessages && bytes < tickBytes && client && client->GetNextMessage(message)) {
    ++delivered;
    bytes += message.data.size();
    switch (message.eventType) {
      case EventType::Connected:
        TcpConnectHandler.Invoke("");
        break;
      case EventType::Data:
        Deliver(message.data);  // message.data keeps its storage for the next payload
        break;
      case EventType::Disconnected:
        TcpErrorHandler.Invoke("Disconnect");
        break;
    }
  }
  SendQueued();
}

void TcpClient::SendQueued() {
  // The tick's frames are joined into one buffer for the transport. A handler may disconnect or
  // connect again while they are gathered: frames gathered for an ended connection are dropped
  // with it.
  const std::uint64_t connection = connection_;
  // A send handler that ticks again gets a buffer of its own.
  Bytes nested;
  const bool outer = !batching_;
  Bytes& batch = outer ? batch_ : nested;
  batch.clear();
  batching_ = true;
  struct Done {
    bool& flag;
    bool outer;
    ~Done() {
      if (outer) flag = false;
    }
  } done{batching_, outer};
  while (!sendQueue.empty() && client && connection_ == connection && client->Connected()) {
    std::shared_ptr<OutputPacket> pack = std::move(sendQueue.front());
    if (pack->CommandID() == 0) {
      // Command id 0 has no frame; keeping it would block every packet behind it.
      sendQueue.pop_front();
      Logger::Warning("[TCP]drop packet without frame: command id 0, index = " + std::to_string(pack->IndexID()));
      continue;
    }
    if (!client->Accepts(static_cast<std::size_t>(pack->PacketLength()))) {
      sendQueue.front() = std::move(pack);  // stays first in the queue
      break;
    }
    pack->AppendFrameTo(batch);
    sendQueue.pop_front();
    if (InformationLogged())
      Logger::Log("[TCP]send packet success\nID" + std::to_string(pack->CommandID()) + "\tmsgLen = " +
                  std::to_string(pack->BodyLength() + 14) + "\tindex = " + std::to_string(pack->IndexID()));
    SendTcpHanler.Invoke(pack);
    const auto capacity = static_cast<std::size_t>(pack->Capacity());
    if (pack.use_count() == 1 && spareBytes_ + capacity <= kSparePacketBytes) {
      spareBytes_ += capacity;
      spare_.push_back(std::move(pack));
    }
  }
  if (!client || connection_ != connection) return;
  // The tick's packets in one write from here when the socket takes them (no hand-over to the
  // send thread); the send thread writes what it does not take. The buffer is kept for the next
  // tick, so a steady stream of ticks allocates nothing here.
  client->SendFrames(batch.data(), batch.size());
  if (batch.capacity() > kKeptBatchBytes) Bytes().swap(batch);
}

bool TcpClient::WaitForMessages(int milliseconds) { return client && client->WaitForMessage(milliseconds); }

void TcpClient::ParseMessage(const Bytes& bytes) { ParseMessage(Bytes(bytes)); }

void TcpClient::Deliver(const Bytes& payload) {
  if (ReceiveTcpHanler.Empty()) return;
  if (payload.size() < static_cast<std::size_t>(Packet::HEAD_LENGTH)) {
    Logger::Warning("[TCP]drop packet shorter than the head: " + std::to_string(payload.size()) + " bytes");
    return;
  }
  const int size = static_cast<int>(payload.size());
  std::shared_ptr<InputPacket> pack;
  if (spareInput_ && spareInput_.use_count() == 1) {
    pack = std::move(spareInput_);
    pack->Reset(payload.data(), payload.size(), size);
  } else {
    spareInput_.reset();
    pack = std::make_shared<InputPacket>(payload, size, false);
  }
  if (InformationLogged())
    Logger::Log("input packet command id : " + std::to_string(pack->CommandID()) +
                ". index:" + std::to_string(pack->IndexID()));
  ReceiveTcpHanler.Invoke(pack);
  // Kept only when no handler holds it (nobody can see it change); capped so a rare large body
  // does not stay held.
  if (pack.use_count() == 1 && pack->Body().capacity() <= kKeptInputBytes) spareInput_ = std::move(pack);
}

void TcpClient::ParseMessage(Bytes&& bytes) {
  if (ReceiveTcpHanler.Empty()) return;
  if (bytes.size() < static_cast<std::size_t>(Packet::HEAD_LENGTH)) {
    Logger::Warning("[TCP]drop packet shorter than the head: " + std::to_string(bytes.size()) + " bytes");
    return;
  }
  const int size = static_cast<int>(bytes.size());
  auto pack = std::make_shared<InputPacket>(std::move(bytes), size, false);
  if (InformationLogged())
    Logger::Log("input packet command id : " + std::to_string(pack->CommandID()) +
                ". index:" + std::to_string(pack->IndexID()));
  ReceiveTcpHanler.Invoke(pack);
}

}  // namespace Brennic::TCP
