// The native side's way back into the game: a method of a named scene object called with one
// text argument, on the main thread. Components that take such calls implement
// NativeMessageReceiver. The native side (and the player's --native-events feed) sends from
// anywhere; delivery happens at the start of the next frame, in send order.
#pragma once
#include <string>
#include <vector>

namespace engine::native {

class NativeMessageReceiver {
 public:
  virtual ~NativeMessageReceiver() = default;
  // True when the method is one of this component's entry points.
  virtual bool OnNativeMessage(const std::string& method, const std::string& arg) = 0;
};

class NativeMessages {
 public:
  // Posted to the main thread; delivered at the start of the next frame.
  static void Send(const std::string& objectName, const std::string& method, const std::string& arg);
  // Delivers now: the first active object of that name whose components take the method. False
  // (and a warning) when no such object lives or none of its components takes the method: the
  // answer is lost, as on the phone.
  static bool Deliver(const std::string& objectName, const std::string& method, const std::string& arg);
};

// Native answers for headless runs: a file of one JSON object per line,
//   {"frame": 40, "message": {"Method": "OnFBLogin", "info": "..."}}
//   {"frame": 60, "object": "NativeToolkit", "method": "OnDialogPress", "arg": "Yes"}
// "object" defaults to "SDKMgr" and "method" to "AndroidNotifyHandle"; "message" (an object,
// sent as its JSON text) or "arg" (a text) is the argument. Blank lines and lines starting with
// "#" are skipped. Each entry is sent once the frame count reaches its frame, in file order.
struct NativeFeedEntry {
  int frame = 0;
  std::string object;
  std::string method;
  std::string arg;
};

class NativeEventFeed {
 public:
  // Parses the text; false and *error ("line N: ...") for a line that is not such an object.
  static bool Parse(const std::string& text, std::vector<NativeFeedEntry>& out, std::string* error);
  // Reads and parses the file (at most 16 MiB), then sends its entries from the frame loop's
  // platform events. False and *error when the file cannot be read or parsed.
  static bool Install(const std::string& path, std::string* error);
  // Sends every entry due at `frame` that was not sent yet (the installed hook calls it).
  static void Pump(int frame);
  static void Clear();
  static std::size_t pending();
};

}  // namespace engine::native
