/*
 * Answers short-link requests locally and passes received links to one listener. CreateShortLink
 * logs and journals a request, gets the answer at once from the responder or DefaultAnswer, and
 * posts only the callback for later; ReceiveLink calls its listener directly. The responder and
 * the listener are process-wide and stay set until replaced or Reset.
 */
#include "engine/services/DynamicLinks.h"

#include <cstdint>

#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/services/Services.h"

namespace engine::services {

namespace {
DynamicLinks::Responder g_responder;
std::function<void(const std::string&)> g_linkListener;
}  // namespace

void DynamicLinks::SetResponder(Responder r) { g_responder = std::move(r); }

DynamicLinks::Answer DynamicLinks::DefaultAnswer(const Description& description) {
  auto prefix = description.find("domainUriPrefix");
  if (prefix == description.end() || prefix->second.empty())
    return {Outcome::Failed, "the description has no domain prefix"};
  std::uint64_t h = 1469598103934665603ull;  // FNV-1a over the description, members in name order
  for (auto& [k, v] : description) {
    // The separator bytes mark where a name and its value end, so a=bc and ab=c feed different
    // bytes to the hash.
    for (char c : k + '\x1f' + v + '\x1e') h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  }
  static constexpr char kDigits[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string code;
  // Takes base-62 digits of the hash, lowest first: a remainder of 27 gives 'B'. Equal
  // descriptions get equal codes.
  for (int i = 0; i < 6; ++i, h /= 62) code += kDigits[h % 62];
  std::string base = prefix->second;
  while (!base.empty() && base.back() == '/') base.pop_back();
  return {Outcome::Success, base + "/" + code};
}

void DynamicLinks::CreateShortLink(const Description& description, std::function<void(const Answer&)> done) {
  std::string line = "[service] links.CreateShortLink";
  for (auto& [k, v] : description) line += " " + k + "=" + v;
  Log::Info(line);
  ServiceJournal::Record({"links", "CreateShortLink", description});
  Answer answer = g_responder ? g_responder(description) : DefaultAnswer(description);
  // The answer and the callback move into the task, so it does not depend on the caller's
  // arguments still existing.
  engine::Player::Post([answer = std::move(answer), done = std::move(done)] {
    if (done) done(answer);
  });
}

void DynamicLinks::OnLinkReceived(std::function<void(const std::string&)> listener) {
  g_linkListener = std::move(listener);
}

void DynamicLinks::ReceiveLink(const std::string& url) {
  Log::Info("[service] links.ReceiveLink url=" + url);
  ServiceJournal::Record({"links", "ReceiveLink", {{"url", url}}});
  if (g_linkListener) g_linkListener(url);
}

void DynamicLinks::Reset() {
  g_responder = nullptr;
  g_linkListener = nullptr;
}

}  // namespace engine::services
