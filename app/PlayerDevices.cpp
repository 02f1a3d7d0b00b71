/*
 * Turns the player's options into working audio, microphone and render devices and ties them to
 * the frame loop. Installing registers two hooks: one passes window events to the engine's input,
 * the other counts presented frames and writes the requested screenshot when its number comes. The
 * hooks and the functions share one record of the run. At the end, FinishScreenshot has to come
 * before ClosePlayerDevices, which closes the renderer the pixels are read from and forgets the
 * file name.
 */
#include "app/PlayerDevices.h"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>

#include <nlohmann/json.hpp>

#include "client/base/Logger.h"
#include "engine/core/Application.h"
#include "engine/core/Player.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/media/AudioDevice.h"
#include "engine/media/Microphone.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/text/Fonts.h"
#include "engine/ui/DrawList.h"
#include "engine/ui/DrawListQuads.h"
#include "engine/ui/Text.h"

namespace fs = std::filesystem;

namespace {

// What the hooks need between frames. An empty screenshot name means none was asked for, and a
// hook handle of 0 means not registered.
struct DeviceRun {
  std::string screenshot;  // --screenshot
  int screenshotFrame = 0;
  bool screenshotWritten = false;
  int presented = 0;
  std::uint64_t presentHook = 0, eventsHook = 0;
  std::vector<engine::render::WindowEvent> events;
};

DeviceRun& Run() {
  // Allocated once and never freed, so it outlives static destruction at exit.
  static DeviceRun* r = new DeviceRun;
  return *r;
}

// The UI's draw list as the render device paints it: its visible entries, in order, with their
// geometry. Built only when the device asks for quads (building the list raises the widgets' and
// panels' hooks).
void UiQuads(std::vector<engine::render::DrawQuad>& out) { engine::ui::AppendFrameQuads(out); }

// The package's fonts: player.json's optional "fonts", paths inside the app folder.
bool AddPackageFonts(const std::string& appDir, std::string& error) {
  std::ifstream in(fs::path(appDir) / "player.json");
  // Parsing without exceptions gives a discarded value for a missing or malformed file, which
  // counts here as a package without fonts of its own.
  nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
  if (j.is_discarded() || !j.is_object() || !j.contains("fonts")) return true;
  const nlohmann::json& fonts = j["fonts"];
  if (!fonts.is_array()) {
    error = "player.json: fonts must be a list of font files";
    return false;
  }
  const fs::path base = fs::absolute(appDir).lexically_normal();
  for (const nlohmann::json& f : fonts) {
    if (!f.is_string()) {
      error = "player.json: fonts must be a list of font files";
      return false;
    }
    // With the base /opt/app, "fonts/a.ttf" stays inside, while "../a.ttf" becomes /opt/a.ttf,
    // whose relative path starts with ".." and is refused. An absolute entry replaces the base
    // when joined, so it meets the same test.
    fs::path p = (base / f.get<std::string>()).lexically_normal();
    auto rel = p.lexically_relative(base);
    if (rel.empty() || *rel.begin() == "..") {
      error = "player.json: the font " + f.get<std::string>() + " is outside the app folder";
      return false;
    }
    std::string why;
    if (!engine::render::FontChain::Shared().AddFont(p.string(), &why)) {
      error = "player.json: " + why;
      return false;
    }
  }
  return true;
}

// The frame count at the end keeps two screenshots taken within one second, but on different
// frames, from sharing a name.
std::string ScreenshotName() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
  return engine::Application::persistentDataPath() + "/screenshot-" + stamp + "-" +
         std::to_string(engine::Time::frameCount()) + ".png";
}

void TakeKeyScreenshot() {
  std::string path = ScreenshotName(), error;
  if (WriteScreenshot(path, error))
    Logger::Log("Screenshot saved: " + path);
  else
    Logger::Warning("Screenshot failed: " + error);
}

// The window's events into the engine: what a phone's touch screen and keyboard would give.
void PumpWindowEvents() {
  DeviceRun& run = Run();
  // The buffer is kept from frame to frame; emptying it first keeps old events from being
  // delivered twice.
  run.events.clear();
  engine::render::renderDevice().PollEvents(run.events);
  using T = engine::render::WindowEvent::Type;
  for (const engine::render::WindowEvent& e : run.events) {
    switch (e.type) {
      case T::PointerDown: engine::Input::PointerDown(e.position, e.pointerId); break;
      case T::PointerUp: engine::Input::PointerUp(e.position, e.pointerId); break;
      case T::PointerMove: engine::Input::PointerMove(e.position, e.pointerId); break;
      case T::Scroll: engine::Input::Scroll(e.scroll); break;
      case T::KeyDown:
        // The key is not swallowed: it still goes on to the input when the engine knows it.
        if (e.key == "f12") TakeKeyScreenshot();
        if (engine::Input::IsKnownKey(e.key)) engine::Input::PressKey(e.key);
        break;
      case T::KeyUp:
        if (engine::Input::IsKnownKey(e.key)) engine::Input::ReleaseKey(e.key);
        break;
      case T::Text: engine::Input::TypeText(e.key); break;
      case T::Resize:
        // A size with a zero side is ignored, so the UI keeps the last usable screen size.
        if (e.width > 0 && e.height > 0) {
          engine::Screen::width = e.width;
          engine::Screen::height = e.height;
        }
        break;
      case T::Close: engine::Application::Quit(); break;
    }
  }
}

void AfterPresent() {
  DeviceRun& run = Run();
  ++run.presented;
  // Frame 0 stands for the last frame, which is not known here; FinishScreenshot writes that one.
  if (run.screenshot.empty() || run.screenshotWritten || run.screenshotFrame <= 0) return;
  // The count is raised first, so frames are numbered from 1: with --screenshot-frame 3 the file
  // is written after the third present.
  if (run.presented < run.screenshotFrame) return;
  std::string error;
  // Set before the write, so a path that fails is tried once and not again at every later present.
  run.screenshotWritten = true;
  if (WriteScreenshot(run.screenshot, error))
    Logger::Log("Screenshot saved: " + run.screenshot);
  else
    Logger::Error("Screenshot failed: " + error);
}

}  // namespace

// The devices stay in local variables until all of them are made and opened and the fonts are
// added, so a failure on the way returns without replacing the installed devices.
bool InstallPlayerDevices(const PlayerOptions& opt, const std::string& title, std::string& error) {
  auto audio = engine::media::CreateAudioDevice(opt.audio, &error);
  if (!audio) return false;
  if (!audio->Open(engine::AudioFormat{}, &error)) {
    error = "audio output '" + opt.audio + "': " + error;
    return false;
  }
  auto microphone = engine::media::CreateMicrophone(opt.microphone, &error);
  if (!microphone) return false;
  std::string rendererName = opt.renderer;
  // A window overrides the renderer asked for by name. The switch to "soft" touches only "null";
  // another named renderer is kept even with a screenshot.
  if (opt.window) rendererName = "sdl";
  else if (!opt.screenshot.empty() && rendererName == "null") rendererName = "soft";
  auto renderer = engine::render::CreateRenderDevice(rendererName, &error);
  if (!renderer) return false;
  // Has to precede the window settings below, which copy the screen size. A width of 0 means no
  // size was given and leaves the screen as it is.
  if (opt.window && opt.windowWidth > 0) {
    engine::Screen::width = opt.windowWidth;
    engine::Screen::height = opt.windowHeight;
  }
  engine::render::WindowSettings window;
  window.width = engine::Screen::width;  // the screen the UI lays out for
  window.height = engine::Screen::height;
  window.title = title;
  window.headless = !opt.window;
  if (!renderer->Open(window, &error)) {
    error = "renderer '" + rendererName + "': " + error;
    return false;
  }
  if (!opt.appDir.empty() && !AddPackageFonts(opt.appDir, error)) return false;
  engine::ui::UseFonts(&engine::render::FontChain::Shared());
  engine::media::SetAudioDevice(std::move(audio));
  engine::media::SetMicrophone(std::move(microphone));
  engine::render::SetDrawListSource(UiQuads);
  engine::render::SetRenderDevice(std::move(renderer));
  DeviceRun& run = Run();
  run.screenshot = opt.screenshot;
  run.screenshotFrame = opt.screenshotFrame;
  run.screenshotWritten = false;
  run.presented = 0;
  // The handle test keeps a repeated install from adding a second hook, which would count every
  // frame twice.
  if (!run.presentHook) run.presentHook = engine::Player::present.Add(AfterPresent);  // after the device's present
  if (!run.eventsHook) run.eventsHook = engine::Player::platformEvents.Add(PumpWindowEvents);
  return true;
}

bool WriteScreenshot(const std::string& path, std::string& error) {
  std::shared_ptr<engine::Texture2D> frame = engine::render::renderDevice().ReadPixels();
  if (!frame || frame->width() == 0 || frame->height() == 0) {
    error = "the renderer '" + engine::render::renderDevice().name() + "' keeps no frame";
    return false;
  }
  std::string png = frame->EncodeToPNG();
  std::error_code ec;
  fs::path target(path);
  // A failure here is not reported by itself: the file then cannot be opened, and the check after
  // the write catches it.
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(png.data(), static_cast<std::streamsize>(png.size()));
  // Closing flushes the buffered data, so the stream is tested only afterwards; a disk that fills
  // up at the last moment is still noticed.
  out.close();
  if (png.empty() || !out) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

// Covers frame 0 and runs that ended before the wanted frame. A screenshot already attempted is
// not attempted again.
bool FinishScreenshot(std::string& error) {
  DeviceRun& run = Run();
  if (run.screenshot.empty() || run.screenshotWritten) return true;
  run.screenshotWritten = true;
  if (!WriteScreenshot(run.screenshot, error)) return false;
  Logger::Log("Screenshot saved: " + run.screenshot);
  return true;
}

void ClosePlayerDevices() {
  DeviceRun& run = Run();
  // The hooks go first, so no later present or event round reaches a closed device. Zeroing the
  // handles lets a new install register them again.
  if (run.presentHook) engine::Player::present.RemoveHandle(run.presentHook);
  if (run.eventsHook) engine::Player::platformEvents.RemoveHandle(run.eventsHook);
  run.presentHook = run.eventsHook = 0;
  run.screenshot.clear();
  // Each Close acts on the device currently installed, so it must come before the call that
  // replaces that device.
  engine::render::renderDevice().Close();
  engine::render::SetRenderDevice(nullptr);
  engine::render::SetDrawListSource(nullptr);
  engine::ui::UseFonts(nullptr);
  engine::media::audioDevice().Close();
  engine::media::SetAudioDevice(nullptr);
  engine::media::SetMicrophone(nullptr);
}
