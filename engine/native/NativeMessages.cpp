/*
 * Carries calls from native code to components of named scene objects, and replays scripted calls
 * from a feed file. Send posts a closure to the player, which later runs Deliver to find the
 * object and offer the call to its receivers. The feed side parses a whole text into entries
 * sorted by frame and queues them in one process-wide Feed, from which a platform-events hook
 * pumps the due ones straight into Deliver. The feed has no lock of its own, so Install, Pump and
 * Clear belong on one thread.
 */
#include "engine/native/NativeMessages.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <deque>
#include <fstream>
#include <sstream>

#include "engine/core/GameObject.h"
#include "engine/core/JsonDepth.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Time.h"

namespace engine::native {

void NativeMessages::Send(const std::string& objectName, const std::string& method, const std::string& arg) {
  // The strings are captured by value because the caller's references may be gone when the closure
  // runs. The object is looked up only then, so it has to exist at delivery, not at the time of
  // Send.
  engine::Player::Post([objectName, method, arg] { Deliver(objectName, method, arg); });
}

bool NativeMessages::Deliver(const std::string& objectName, const std::string& method, const std::string& arg) {
  GameObject* go = GameObject::Find(objectName);
  if (!go) {
    Log::Warning("Native message " + objectName + "." + method + " lost: no object named " + objectName);
    return false;
  }
  // Components that are not receivers drop out at the cast. The first receiver to return true ends
  // the search, so a later one with the same entry point does not see the call.
  for (Component* c : go->GetComponents<Component>())
    if (auto* r = dynamic_cast<NativeMessageReceiver*>(c))
      if (r->OnNativeMessage(method, arg)) return true;
  Log::Warning("Native message " + objectName + "." + method + " lost: the object has no such entry point");
  return false;
}

namespace {

struct Feed {
  std::deque<NativeFeedEntry> entries;
  // Stays true once set, even after Clear, so the pump hook is added at most once.
  bool hooked = false;
};

Feed& F() {
  static Feed f;
  return f;
}

constexpr std::size_t kMaxFeedBytes = 16u << 20;

}  // namespace

// Entries are gathered in a local vector and moved to out at the very end, so a bad line anywhere
// leaves out untouched.
bool NativeEventFeed::Parse(const std::string& text, std::vector<NativeFeedEntry>& out, std::string* error) {
  std::istringstream in(text);
  std::string line;
  int number = 0;
  auto fail = [&](const std::string& why) {
    if (error) *error = "line " + std::to_string(number) + ": " + why;
    return false;
  };
  std::vector<NativeFeedEntry> parsed;
  while (std::getline(in, line)) {
    ++number;
    // getline splits at the line feed only; without this a blank line of a CRLF file would hold a
    // carriage return and fail as JSON.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    auto first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    // The line's nesting is bounded before it is parsed: a message is written out again as its
    // text, and writing is recursive, so a deep enough message would overflow the stack.
    if (!engine::json::DepthWithin(line)) return fail("nested deeper than " + std::to_string(engine::json::kMaxDepth) + " levels");
    // With exceptions turned off, broken JSON comes back as a discarded value, which the object
    // test below refuses like an array or a number.
    nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
    if (!j.is_object()) return fail("not a JSON object");
    NativeFeedEntry e;
    auto frame = j.find("frame");
    // The upper bound keeps the later conversion to int from overflowing. A number written as 40.0
    // is a float to the parser and is refused.
    if (frame == j.end() || !frame->is_number_integer() || frame->get<long long>() < 0 ||
        frame->get<long long>() > 1000000000)
      return fail("\"frame\" must be a whole number of at least 0");
    e.frame = frame->get<int>();
    // An absent key takes the fallback, while a key that is present but empty or not a string is
    // an error.
    auto text = [&](const char* key, std::string fallback, std::string& into) {
      auto it = j.find(key);
      if (it == j.end()) {
        into = std::move(fallback);
        return true;
      }
      if (!it->is_string() || it->get<std::string>().empty()) return false;
      into = it->get<std::string>();
      return true;
    };
    if (!text("object", "SDKMgr", e.object)) return fail("\"object\" must be a name");
    if (!text("method", "AndroidNotifyHandle", e.method)) return fail("\"method\" must be a name");
    auto message = j.find("message");
    auto arg = j.find("arg");
    // The two presence tests are equal when both keys are there or both are missing, and either
    // case is refused.
    if ((message != j.end()) == (arg != j.end())) return fail("give either \"message\" or \"arg\"");
    if (message != j.end()) {
      if (!message->is_object()) return fail("\"message\" must be a JSON object");
      e.arg = message->dump();
    } else {
      if (!arg->is_string()) return fail("\"arg\" must be a text");
      e.arg = arg->get<std::string>();
    }
    parsed.push_back(std::move(e));
  }
  // Pump looks only at the front, so the order must be by frame; the stable sort keeps file order
  // within a frame.
  std::stable_sort(parsed.begin(), parsed.end(), [](const auto& a, const auto& b) { return a.frame < b.frame; });
  out = std::move(parsed);
  return true;
}

bool NativeEventFeed::Install(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot read " + path;
    return false;
  }
  std::string text;
  char buf[65536];
  // The last read is usually short and fails, but gcount still reports its bytes: 100000 bytes
  // arrive as 65536 and then 34464.
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    text.append(buf, static_cast<std::size_t>(in.gcount()));
    if (text.size() > kMaxFeedBytes) {
      if (error) *error = path + " is larger than 16 MiB";
      return false;
    }
  }
  std::vector<NativeFeedEntry> entries;
  std::string why;
  if (!Parse(text, entries, &why)) {
    if (error) *error = path + ": " + why;
    return false;
  }
  for (auto& e : entries) F().entries.push_back(std::move(e));
  if (!F().hooked) {
    F().hooked = true;
    engine::Player::platformEvents.Add([] { Pump(engine::Time::frameCount()); });
  }
  return true;
}

// Stops at the first entry that is not yet due: with frames 40, 40 and 60 queued, Pump(45) sends
// two and keeps the third.
void NativeEventFeed::Pump(int frame) {
  while (!F().entries.empty() && F().entries.front().frame <= frame) {
    // The entry is moved out and popped before delivery, so a receiver that calls Clear or Install
    // cannot pull it away in mid-call.
    NativeFeedEntry e = std::move(F().entries.front());
    F().entries.pop_front();
    Log::Info("Native feed (frame " + std::to_string(frame) + "): " + e.object + "." + e.method);
    NativeMessages::Deliver(e.object, e.method, e.arg);
  }
}

void NativeEventFeed::Clear() { F().entries.clear(); }
std::size_t NativeEventFeed::pending() { return F().entries.size(); }

}  // namespace engine::native
