// The phone's device services as the desktop has them: device information read from the real
// system, a location service and a vibrator (stand-ins: the desktop has neither, tests set the
// fix), the clipboard (the system's when asked to and a tool for it exists, otherwise one kept
// in the process) and opening addresses with the desktop's opener (or only recording them).
// Main thread only.
#pragma once
#include <string>
#include <vector>

namespace engine::native {

class DeviceInfo {
 public:
  // The machine's model: the firmware's product name, else the processor architecture.
  static std::string model();
  // The operating system: the distribution's name and version and the kernel's, e.g.
  // "Debian GNU/Linux 12 (bookworm) Linux 6.1.0-18-amd64".
  static std::string operatingSystem();
  // A stable id of this machine (the system's machine id), "" when it has none.
  static std::string deviceId();
  // Free bytes on the file system that holds `path`; -1 when it cannot be asked.
  static long long freeDiskSpace(const std::string& path);
};

class Location {
 public:
  // Whether the user allows location (true unless a test or the player says otherwise).
  static bool isEnabledByUser();
  static void set_enabledByUser(bool on);
  static bool running();
  static void Start(float desiredAccuracyMeters, float updateDistanceMeters);
  static void Stop();
  static float desiredAccuracy();
  static float updateDistance();
  // The last fix, in degrees; (0, 0) until one is set.
  static void SetFix(float latitude, float longitude);
  static float latitude();
  static float longitude();
  static void Reset();
};

class Vibration {
 public:
  static void Vibrate();
  static int count();  // vibrations asked for so far
  static void Reset();
};

class Clipboard {
 public:
  // With the system clipboard on (the player turns it on), text goes to and comes from the
  // desktop's clipboard tool when a display and one of xclip, xsel, wl-copy/wl-paste exist;
  // otherwise the clipboard is kept in this process.
  static void UseSystem(bool on);
  static void SetText(const std::string& text);
  static std::string GetText();
  static void Reset();
};

class UrlOpener {
 public:
  // On: addresses are handed to the desktop's opener (xdg-open) without waiting for it; off (the
  // default; tests and headless runs): they are only recorded.
  static void UseDesktop(bool on);
  static bool usesDesktop();
  // Only http, https and mailto addresses are opened; others are refused with a warning (false).
  static bool Open(const std::string& url);
  static std::vector<std::string> opened();  // every address accepted, oldest first
  static void Reset();
};

}  // namespace engine::native
