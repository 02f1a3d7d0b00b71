// What a script writer sees of drawing: the player run on a small content folder, painting its
// UI headless into a screenshot, and with a real window under a virtual display (Xvfb, started
// here on a display number it picks itself and stopped after), clicked through the display.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xlib.h>
#include <nlohmann/json.hpp>

#include "engine/media/Texture2D.h"
#include "engine/render/text/Fonts.h"
#include "tests/support/PlayerRun.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::PlayerOutcome;
using testsupport::TempDir;

// A UI root with its camera, a white label "HELLO" at the centre and a 200 x 200 button there
// whose click is logged, an input field 120 units below it whose value is logged as it changes;
// the game quits itself QUIT_AT frames after Main (0: never).
constexpr const char* kScreen = R"(
LuaAPI = LuaAPI or {}
LuaAPI.UI = LuaAPI.UI or {}
local frames, bound, quitAt, input, typed = 0, 0, QUIT_AT, nil, ""
function Main()
  local root = engine.GameObject.New("TestRoot")
  root:AddComponent("UIRoot")
  local cam = engine.GameObject.New("TestCamera")
  cam.transform:SetParent(root.transform, false)
  cam:AddComponent("UICamera")
  local text = engine.GameObject.New("Hello")
  text.transform:SetParent(root.transform, false)
  local label = text:AddComponent("UILabel")
  label.width, label.height, label.fontSize = 400, 60, 40
  label.text = "HELLO"
  local button = engine.GameObject.New("Buy")
  button.transform:SetParent(root.transform, false)
  local w = button:AddComponent("UIWidget")
  w:SetDimensions(200, 200)
  w.raycastTarget = true
  bound = UITools.AddEvtArg(button, 1, "onClick")
  Logger.Log(string.format("[w] printed %.2fx%.2f", label.printedSize.x, label.printedSize.y))
  local field = engine.GameObject.New("Name")
  field.transform:SetParent(root.transform, false)
  field.transform.localPosition = engine.Vector3.New(0, -120, 0)
  local shown = field:AddComponent("UILabel")
  shown.width, shown.height, shown.fontSize = 300, 40, 24
  shown.raycastTarget = true
  input = field:AddComponent("UIInput")
  input.label = shown
  UICamera.onScreenResize = UICamera.onScreenResize + function()
    Logger.Log("[w] resized to " .. engine.Screen.width .. "x" .. engine.Screen.height)
  end
end
function LuaAPI.UI.OnEvent(id, go, ...)
  Logger.Log("[w] clicked " .. tostring(id == bound) .. " " .. tostring(go and go.name))
end
function LuaAPI.GameUpdate()
  frames = frames + 1
  if frames == 5 then Logger.Log("[w] ready") end
  if input.value ~= typed then
    typed = input.value
    Logger.Log("[w] typed " .. typed)
  end
  if frames == quitAt then engine.Application.Quit() end
end
)";

class DrawnRun : public ::testing::Test, protected testsupport::ScriptFolder {
 protected:
  DrawnRun() : ScriptFolder(PC_PLAYER, "pc-window") {}
  void WriteScreen(int quitAt) {
    std::string main = kScreen;
    main.replace(main.find("QUIT_AT"), 7, std::to_string(quitAt));
    WriteMain(main);
  }
};

// The label's ink in the screenshot: white pixels within the middle band, none in the corners.
void ExpectLabelDrawn(const std::string& png, int width, int height) {
  std::string error;
  auto shot = engine::Texture2D::Decode(testsupport::ReadFile(png), &error);
  ASSERT_TRUE(shot) << error;
  ASSERT_EQ(shot->width(), width);
  ASSERT_EQ(shot->height(), height);
  int ink = 0;
  for (int y = height / 2 - 30; y < height / 2 + 30; ++y)
    for (int x = width / 2 - 200; x < width / 2 + 200; ++x)
      if (shot->GetPixel(x, y).r > 200 && shot->GetPixel(x, y).b > 200) ++ink;
  EXPECT_GT(ink, 200) << "the label's glyphs";
  for (auto [x, y] : {std::pair{2, 2}, std::pair{width - 3, height - 3}})
    EXPECT_LT(shot->GetPixel(x, y).r, 100) << "a corner holds the background";
}

TEST_F(DrawnRun, AHeadlessScreenshotPaintsTheScriptsLabel) {
  WriteScreen(10);
  std::string png = data.path() + "/shots/last.png";
  PlayerOutcome r = testsupport::RunPlayer(PC_PLAYER, Args({"--seconds", "30", "--screenshot", png}), 60);
  ASSERT_FALSE(r.timedOut) << r.output;
  ASSERT_EQ(r.exit, 0) << r.output;
  EXPECT_TRUE(r.Has("Screenshot saved: " + png)) << r.output;
  EXPECT_TRUE(r.Has("[w] printed ")) << r.output;
  EXPECT_FALSE(r.Has("[w] printed 100.00x")) << "the label measures with the font, not the simple metric\n" << r.output;
  ExpectLabelDrawn(png, 1280, 720);
}

TEST_F(DrawnRun, AScreenshotFrameIsTakenAtThatFrame) {
  WriteScreen(10);
  // Frame 2 is in the splash, long before the scripts start: nothing of theirs is drawn yet.
  std::string png = data.path() + "/early.png";
  PlayerOutcome r = testsupport::RunPlayer(
      PC_PLAYER, Args({"--seconds", "30", "--screenshot", png, "--screenshot-frame", "2"}), 60);
  ASSERT_EQ(r.exit, 0) << r.output;
  std::string error;
  auto shot = engine::Texture2D::Decode(testsupport::ReadFile(png), &error);
  ASSERT_TRUE(shot) << error;
  int ink = 0;
  for (int x = 440; x < 840; ++x) ink += shot->GetPixel(x, 360).r > 200;
  EXPECT_EQ(ink, 0) << "no label yet at frame 2";
  EXPECT_EQ(r.Count("Screenshot saved: "), 1) << "one screenshot, not another at the end\n" << r.output;
}

// The package's splash scene plays its skeleton's animation: at frame 2 its logo is still a faint
// speck; by frame 40 (1.3 s) it stands at the centre: red diamonds above and below, ivory ones to
// the sides, a gold one between them.
TEST_F(DrawnRun, TheSplashLogoGrowsInAsItsAnimationPlays) {
  WriteScreen(0);
  struct Shot {
    int frame;
    bool logo;
  } shots[] = {{2, false}, {40, true}};
  for (const Shot& s : shots) {
    std::string png = data.path() + "/splash-" + std::to_string(s.frame) + ".png";
    PlayerOutcome r = testsupport::RunPlayer(PC_PLAYER, Args({"--frames", std::to_string(s.frame), "--screenshot", png}), 60);
    ASSERT_EQ(r.exit, 0) << r.output;
    std::string error;
    auto shot = engine::Texture2D::Decode(testsupport::ReadFile(png), &error);
    ASSERT_TRUE(shot) << error;
    auto red = [&](int x, int y) { auto c = shot->GetPixel(x, y); return c.r > 180 && c.g < 80 && c.b < 80; };
    auto ivory = [&](int x, int y) { auto c = shot->GetPixel(x, y); return c.r > 200 && c.g > 200 && c.b > 180; };
    auto gold = [&](int x, int y) { auto c = shot->GetPixel(x, y); return c.r > 200 && c.g > 150 && c.b < 110; };
    EXPECT_EQ(red(640, 360 - 62) && red(640, 360 + 62), s.logo) << "frame " << s.frame;
    EXPECT_EQ(ivory(640 - 62, 360) && ivory(640 + 62, 360), s.logo) << "frame " << s.frame;
    EXPECT_EQ(gold(640, 360), s.logo) << "frame " << s.frame;
    EXPECT_FALSE(red(100, 100) || ivory(100, 100)) << "a corner holds the background";
  }
}

TEST_F(DrawnRun, BadScreenshotAndWindowOptionsAreRefusedInOneLine) {
  WriteScreen(1);
  struct Case {
    std::vector<std::string> args;
    std::string text;
  } cases[] = {
      {{"--screenshot-frame", "3"}, "--screenshot-frame needs --screenshot FILE"},
      {{"--screenshot"}, "--screenshot needs a value"},
      {{"--window", "10x10"}, "--window needs a size from 64x64 to 8192x8192, not '10x10'"},
      {{"--screenshot", "/proc/no/such/dir/x.png", "--frames", "2"}, "screenshot: cannot write /proc/no/such/dir/x.png"},
  };
  for (const Case& c : cases) {
    PlayerOutcome r = testsupport::RunPlayer(PC_PLAYER, Args(c.args), 30);
    EXPECT_EQ(r.exit, 2) << r.output;
    EXPECT_TRUE(r.Has(c.text)) << r.output;
  }
}

// The package's fonts (player.json "fonts") come first in the chain: a monospaced face prints
// HELLO at five of its advances; a font outside the app folder or a setting of the wrong type
// stops the start.
TEST_F(DrawnRun, ThePackagesFontsComeFirst) {
  const std::string mono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
  if (!fs::is_regular_file(mono)) GTEST_SKIP() << "no " << mono;
  WriteScreen(3);
  auto package = [&](const std::string& name, nlohmann::json fonts) {
    fs::path app = fs::path(data.path()) / name;
    fs::copy(fs::path(PC_SOURCE_DIR) / "package", app, fs::copy_options::recursive);
    fs::create_directories(app / "Fonts");
    fs::copy_file(mono, app / "Fonts/Mono.ttf");
    nlohmann::json settings = nlohmann::json::parse(testsupport::ReadFile((app / "player.json").string()));
    settings["fonts"] = std::move(fonts);
    std::ofstream(app / "player.json", std::ios::trunc) << settings.dump(2);
    return app.string();
  };
  engine::render::FontChain own;
  ASSERT_TRUE(own.AddFont(mono));
  char expected[64];
  std::snprintf(expected, sizeof expected, "[w] printed %.2fx", 5 * own.Advance(U'H', 40));
  PlayerOutcome r = testsupport::RunPlayer(
      PC_PLAYER, Args({"--app", package("app", {"Fonts/Mono.ttf"}), "--seconds", "30"}), 60);
  EXPECT_EQ(r.exit, 0) << r.output;
  EXPECT_TRUE(r.Has(expected)) << expected << "\n" << r.output;

  struct Case {
    nlohmann::json fonts;
    std::string text;
  } refused[] = {
      {{"../../etc/passwd"}, "player.json: the font ../../etc/passwd is outside the app folder"},
      {"Fonts/Mono.ttf", "player.json: fonts must be a list of font files"},
      {{"player.json"}, "player.json: cannot read the font"},
  };
  int n = 0;
  for (const Case& c : refused) {
    PlayerOutcome bad = testsupport::RunPlayer(PC_PLAYER, Args({"--app", package("bad" + std::to_string(n++), c.fonts), "--frames", "2"}), 30);
    EXPECT_EQ(bad.exit, 2) << bad.output;
    EXPECT_TRUE(bad.Has(c.text)) << c.text << "\n" << bad.output;
  }
}

// An Xvfb server on a display it chooses (-displayfd), stopped with the object.
class VirtualDisplay {
 public:
  VirtualDisplay(int width, int height) {
    std::string xvfb = testsupport::FindProgram("Xvfb");
    if (xvfb.empty()) {
      why_ = "Xvfb is not installed";
      return;
    }
    log_ = dir_.path() + "/xvfb.out";
    int fd = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_ = testsupport::SpawnTiedToTest(
        {xvfb, "-displayfd", "1", "-nolisten", "tcp", "-screen", "0", std::to_string(width) + "x" + std::to_string(height) + "x24"},
        fd);
    ::close(fd);
    if (pid_ <= 0) {
      why_ = "Xvfb could not be started";
      return;
    }
    // It writes the display's number once it takes connections.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < end) {
      // Its console shares the file: the number is the line of digits alone.
      std::string out = testsupport::ReadFile(log_);
      for (size_t at = 0, nl; (nl = out.find('\n', at)) != std::string::npos; at = nl + 1) {
        std::string line = out.substr(at, nl - at);
        if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) {
          display_ = ":" + line;
          return;
        }
      }
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        why_ = "Xvfb ended at start: " + out;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    why_ = "Xvfb gave no display number in 15 s";
  }
  ~VirtualDisplay() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  bool ready() const { return !display_.empty(); }
  const std::string& display() const { return display_; }
  const std::string& why() const { return why_; }

 private:
  TempDir dir_{"pc-xvfb"};
  std::string log_, display_, why_;
  pid_t pid_ = -1;
};

// Asks the window called `name` on `display` to close, as a window manager's close button does
// (WM_DELETE_WINDOW); false when there is no such window.
bool CloseWindowNamed(const std::string& display, const std::string& name) {
  Display* dpy = XOpenDisplay(display.c_str());
  if (!dpy) return false;
  Window found = 0;
  std::vector<Window> todo{DefaultRootWindow(dpy)};
  for (size_t seen = 0; !todo.empty() && !found && seen < 10000; ++seen) {
    Window w = todo.back();
    todo.pop_back();
    char* title = nullptr;
    if (XFetchName(dpy, w, &title) && title) {
      if (name == title) found = w;
      XFree(title);
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (XQueryTree(dpy, w, &root, &parent, &children, &n)) {
      todo.insert(todo.end(), children, children + n);
      if (children) XFree(children);
    }
  }
  if (found) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = found;
    ev.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy, found, False, NoEventMask, &ev);
    XFlush(dpy);
  }
  XCloseDisplay(dpy);
  return found != 0;
}

TEST_F(DrawnRun, AWindowUnderAVirtualDisplayTakesClicksTypingTheScreenshotKeyAResizeAndClosing) {
  VirtualDisplay x(640, 360);
  if (!x.ready()) GTEST_SKIP() << "no virtual display: " << x.why();
  std::string xdotool = testsupport::FindProgram("xdotool");
  if (xdotool.empty()) GTEST_SKIP() << "xdotool is not installed";
  WriteScreen(0);
  ::setenv("DISPLAY", x.display().c_str(), 1);
  std::string png = data.path() + "/window.png";
  testsupport::RunningPlayer player(PC_PLAYER, Args({"--window", "640x360", "--seconds", "60", "--screenshot", png}));
  ASSERT_TRUE(player.started());
  ASSERT_TRUE(player.WaitForText("[w] ready", 30)) << player.Output();
  // The window fills the display (no window manager: it sits centred, as large as the screen).
  auto xdo = [&](std::vector<std::string> args) { return testsupport::RunPlayer("/bin/sh", {"-c", "exec " + xdotool + " " + [&] {
    std::string s;
    for (auto& a : args) s += a + " ";
    return s;
  }()}, 15); };
  PlayerOutcome moved = xdo({"mousemove", "320", "180", "click", "1"});
  ASSERT_EQ(moved.exit, 0) << moved.output;
  EXPECT_TRUE(player.WaitForText("[w] clicked true Buy", 15)) << player.Output();
  // Typed text goes to the input field the click selected.
  PlayerOutcome typing = xdo({"mousemove", "320", "300", "click", "1", "type", "abc"});
  ASSERT_EQ(typing.exit, 0) << typing.output;
  EXPECT_TRUE(player.WaitForText("[w] typed abc", 15)) << player.Output();
  PlayerOutcome key = xdo({"key", "F12"});
  ASSERT_EQ(key.exit, 0) << key.output;
  EXPECT_TRUE(player.WaitForText("Screenshot saved: " + data.path() + "/screenshot-", 15)) << player.Output();
  // A resize reaches the screen size and the scripts' OnScreenResize; the frames follow it.
  PlayerOutcome resized = xdo({"search", "--name", "pokerclient", "windowsize", "%@", "480", "320"});
  ASSERT_EQ(resized.exit, 0) << resized.output;
  EXPECT_TRUE(player.WaitForText("[w] resized to 480x320", 15)) << player.Output();
  // Closing the window ends the run as SIGTERM does: status 0, the store saved, the last frame shot.
  ASSERT_TRUE(CloseWindowNamed(x.display(), "pokerclient"));
  EXPECT_EQ(player.Signal(0, 15), 0) << player.Output();
  EXPECT_TRUE(fs::exists(fs::path(data.path()) / "prefs.json"));
  ExpectLabelDrawn(png, 480, 320);
  bool keyShot = false;
  for (const auto& e : fs::directory_iterator(data.path()))
    keyShot = keyShot || e.path().filename().string().starts_with("screenshot-");
  EXPECT_TRUE(keyShot) << "F12 wrote its file into the data folder";
}

}  // namespace
