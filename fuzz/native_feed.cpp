// The player's --native-events feed as a file of lines from outside, and the messages it carries
// on to the named scene objects: a parse must end in entries or one error line, never a crash,
// and every entry must be deliverable.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/native/NativeMessages.h"

namespace {

class FeedSink : public engine::Behaviour, public engine::native::NativeMessageReceiver {
 public:
  std::string TypeName() const override { return "FeedSink"; }
  bool WantsUpdate() const override { return false; }
  bool OnNativeMessage(const std::string& method, const std::string& arg) override {
    bytes += method.size() + arg.size();
    return method == "AndroidNotifyHandle";
  }
  std::size_t bytes = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FeedSink* sink = [] {
    engine::Log::SetEnabled(false);
    return engine::GameObject::Create("SDKMgr")->AddComponent<FeedSink>();
  }();
  std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<engine::native::NativeFeedEntry> entries;
  std::string error;
  if (!engine::native::NativeEventFeed::Parse(text, entries, &error)) {
    if (error.rfind("line ", 0) != 0) __builtin_trap();  // every failure names its line
    return 0;
  }
  int last = 0;
  for (const auto& e : entries) {
    if (e.frame < last || e.object.empty() || e.method.empty()) __builtin_trap();
    last = e.frame;
    engine::native::NativeMessages::Deliver(e.object, e.method, e.arg);
  }
  (void)sink;
  return 0;
}
