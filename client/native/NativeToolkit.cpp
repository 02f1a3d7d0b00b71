/*
 * Passes device requests to the Android toolkit class by static calls and turns the answers, which
 * come back by method name through OnNativeMessage, into event messages for the scripts. Saves
 * share one path: SavePath checks the names and builds the target, ReadScreen or the caller
 * supplies the pixels, and RunSave encodes, writes and reports. Screenshots and picked images run
 * as tasks started on the component. Many static entries call Instance() just for its effect, so
 * that the component is there when an answer arrives. Service calls are recorded in the journal or
 * logged as analytics events.
 */
#include "client/native/NativeToolkit.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include <filesystem>
#include <fstream>

#include "client/base/Logger.h"
#include "client/native/NativeEventConst.h"
#include "client/native/NativeUtils.h"
#include "client/native/SDKMgr.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/native/DesktopPlugins.h"
#include "engine/native/Device.h"
#include "engine/native/Java.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderDevice.h"
#include "engine/services/Services.h"

namespace {
namespace fs = std::filesystem;
using engine::native::AndroidJavaClass;
using engine::native::AndroidJavaObject;
namespace plugin = engine::native::plugin;

bool OnAndroid() { return engine::Application::platform() == engine::RuntimePlatform::Android; }
AndroidJavaClass ToolkitClass() { return AndroidJavaClass(plugin::kNativeToolKit); }

// One plain name: not empty, no folder separators, not "." or "..", no NUL.
bool PlainName(const std::string& name) {
  // ".." is refused anywhere in the name, so "a..b" fails too. The explicit length 3 keeps the NUL
  // in the set of forbidden characters; without it the string would end before the NUL.
  return !name.empty() && name != "." && name.find("..") == std::string::npos &&
         name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

// The image type picks the event name. The path is sent on failure too, and is "" when the file
// name was refused.
void RaiseSaved(NativeToolkit::ImageType type, bool ok, const std::string& path) {
  auto e = NativeUtils::Event(type == NativeToolkit::ImageType::SCREENSHOT ? NativeEventConst::SCREEN_SHOT
                                                                           : NativeEventConst::IMAGE_SAVE);
  e["res"] = ok;
  e["path"] = path;
  NativeUtils::CallBackToLua(e);
}

// Carries the reason alone; each caller follows it with RaiseSaved(..., false, ...), which scripts
// can take as the end of the save.
void RaiseSaveError(const std::string& error) {
  auto e = NativeUtils::Event(NativeEventConst::IMAGE_SAVE_ERROR);
  e["error"] = error;
  NativeUtils::CallBackToLua(e);
}

// Flattens the top level of a JSON object into strings: {"a":"x","b":2,"c":[1]} gives a = x, b =
// 2, c = [1]. Empty text gives an empty map; other text that is not an object throws.
std::map<std::string, std::string> JsonProperties(const std::string& text) {
  std::map<std::string, std::string> out;
  if (text.empty()) return out;
  // With exceptions off, broken text yields a discarded value, which is_object() refuses as well,
  // so bad syntax and a wrong type end in the same throw.
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (!j.is_object()) throw std::invalid_argument("not a JSON object: " + text);
  for (const auto& [k, v] : j.items()) out[k] = v.is_string() ? v.get<std::string>() : v.dump();
  return out;
}
}  // namespace

// ---- images -----------------------------------------------------------------------------------

engine::GameObject* NativeToolkit::CreateScreenShotCamera() {
  NativeToolkit* self = Instance();
  // One camera is kept for the component; it is built again when the kept object is gone.
  if (auto* go = self->screenshotCamera_.get()) return go;
  engine::GameObject* go = engine::GameObject::Create("ScreenShotCamera");
  go->transform()->set_localScale({1.f / 360, 1.f / 360, 1.f / 360});
  go->set_layer(8);
  auto* cam = go->AddComponent<engine::Camera>();
  cam->depth = -1;
  cam->orthographic = true;
  cam->orthographicSize = 1;
  cam->nearClipPlane = -5;
  cam->farClipPlane = 5;
  cam->set_rect({0, 0, 1, 1});
  cam->clearFlags = engine::CameraClearFlags::Depth;
  // 256 is 1 << 8, the bit of the layer 8 set above; change the two together or the camera no
  // longer draws its own layer.
  cam->cullingMask = 256;
  self->screenshotCamera_ = go;
  return go;
}

std::shared_ptr<engine::Texture2D> NativeToolkit::ReadScreen(engine::Rect area) {
  auto& device = engine::render::renderDevice();
  std::shared_ptr<engine::Texture2D> screen = device.ReadPixels();
  if (!screen || screen->width() == 0 || screen->height() == 0) {
    // No painted frame (the null renderer): a screen of the window's size, black.
    auto s = device.settings();
    // At least 1 by 1, so that the code below has a real texture even when the device reports no
    // size.
    screen = std::make_shared<engine::Texture2D>(std::max(1, s.width), std::max(1, s.height));
    for (int y = 0; y < screen->height(); ++y)
      for (int x = 0; x < screen->width(); ++x) screen->SetPixel(x, y, {0, 0, 0, 255});
  }
  // The whole screen is handed back as it was read, without a copy.
  if (area.x == 0 && area.y == 0 && area.width == 0 && area.height == 0) return screen;
  // The origin is clamped first and the size then cut to what is left. On a screen 800 wide, x 700
  // with width 200 gives x0 700 and w 100; x 900 gives x0 800 and w 0. A negative x moves to 0 and
  // leaves the width as asked, if it fits.
  int x0 = std::clamp(static_cast<int>(area.x), 0, screen->width());
  int y0 = std::clamp(static_cast<int>(area.y), 0, screen->height());
  int w = std::clamp(static_cast<int>(area.width), 0, screen->width() - x0);
  int h = std::clamp(static_cast<int>(area.height), 0, screen->height() - y0);
  // An area wholly outside the screen still gives a 1 by 1 image, and the loops below then copy
  // nothing.
  auto out = std::make_shared<engine::Texture2D>(std::max(1, w), std::max(1, h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      auto c = screen->GetPixel(x0 + x, y0 + y);
      c.a = 255;  // an RGB image
      out->SetPixel(x, y, c);
    }
  return out;
}

std::optional<std::string> NativeToolkit::SavePath(const std::string& fileName, const std::string& albumName,
                                                  const std::string& fileType, std::string* error) {
  if (!PlainName(fileName)) {
    if (error) *error = "invalid file name '" + fileName + "': one plain name without '/', '\\' or '..'";
    return std::nullopt;
  }
  fs::path dir = engine::Application::persistentDataPath();
  // The album counts on Android alone. Elsewhere it is neither used nor checked, so a bad album
  // name does not stop a save there.
  if (OnAndroid() && !albumName.empty()) {
    if (!PlainName(albumName)) {
      if (error) *error = "invalid album name '" + albumName + "': one plain name without '/', '\\' or '..'";
      return std::nullopt;
    }
    dir /= albumName;
  }
  // Exactly "png" gives ".png"; other text, "PNG" included, gives ".jpg". RunSave makes the same
  // test when it encodes, so keep both alike or the extension and the content will differ. For
  // example, "shot1" with "png" and album "Trip" on Android ends in Trip/shot1.png.
  return (dir / (fileName + (fileType == "png" ? ".png" : ".jpg"))).string();
}

// Runs to the end within the call. Failures are gathered in one string, so each outcome ends in a
// single saved event, preceded by the error event when something failed.
void NativeToolkit::RunSave(const engine::Texture2D& image, const std::string& fileType, const std::string& path,
                            ImageType type) {
  std::string bytes = fileType == "png" ? image.EncodeToPNG() : image.EncodeToJPG();
  std::string error;
  std::error_code ec;
  // A folder that already exists is not an error here, so ec is set just for real failures.
  fs::create_directories(fs::path(path).parent_path(), ec);
  if (ec) {
    error = "cannot create " + fs::path(path).parent_path().string() + ": " + ec.message();
  } else if (bytes.empty()) {
    error = "the image could not be encoded";
  } else {
    // Written beside the target and renamed over it, so a failed write leaves no torn file.
    std::string temp = path + ".part";
    {
      std::ofstream out(temp, std::ios::binary | std::ios::trunc);
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      // Closed before the test because buffered bytes may fail to reach the disk only when they
      // are flushed.
      out.close();
      if (!out) error = "cannot write " + path;
    }
    // The temporary file lies in the same folder, so this is a plain rename, and it replaces an
    // earlier save of the same name.
    if (error.empty()) fs::rename(temp, path, ec);
    if (error.empty() && ec) error = "cannot write " + path + ": " + ec.message();
    // This call overwrites ec, which is why the message was built from it beforehand.
    if (!error.empty()) fs::remove(temp, ec);
  }
  if (!error.empty()) {
    Logger::Warning("Image save failed: " + error);
    RaiseSaveError(error);
    RaiseSaved(type, false, path);
    return;
  }
  RaiseSaved(type, true, path);
}

void NativeToolkit::ScreenShotCameraSaveImage(const std::string& fileName, const std::string& albumName,
                                              const std::string& fileType, engine::Rect screenArea) {
  // Makes sure the camera exists. The pixels come from ReadScreen within this call, without
  // waiting for a frame as SaveScreenshot does.
  CreateScreenShotCamera();
  std::string error;
  auto path = SavePath(fileName, albumName, fileType, &error);
  if (!path) {
    RaiseSaveError(error);
    RaiseSaved(ImageType::SCREENSHOT, false, "");
    return;
  }
  auto image = ReadScreen(screenArea);
  RunSave(*image, fileType, *path, ImageType::SCREENSHOT);
}

// The strings are taken by value because the coroutine outlives the call that started it;
// references to the caller's strings would dangle after the first wait.
engine::Task NativeToolkit::ScreenshotTask(std::string fileName, std::string albumName, std::string fileType,
                                           engine::Rect area) {
  // The picture of this frame as the player sees it: the render device has it once the frame is
  // presented, which is after its end-of-frame work, so the read waits for the next frame to begin.
  co_await engine::EndOfFrame();
  co_await engine::NextFrame();
  std::string error;
  // Checked after the waits, so even a refused name is reported in a later frame and not inside
  // SaveScreenshot.
  auto path = SavePath(fileName, albumName, fileType, &error);
  if (!path) {
    RaiseSaveError(error);
    RaiseSaved(ImageType::SCREENSHOT, false, "");
    co_return;
  }
  auto image = ReadScreen(area);
  RunSave(*image, fileType, *path, ImageType::SCREENSHOT);
}

void NativeToolkit::SaveScreenshot(const std::string& fileName, const std::string& albumName,
                                   const std::string& fileType, engine::Rect screenArea) {
  Logger::Log("Save screenshot to gallery " + fileName);
  Instance()->StartTask(ScreenshotTask(fileName, albumName, fileType, screenArea));
}

void NativeToolkit::SaveImage(std::shared_ptr<engine::Texture2D> texture, const std::string& fileName,
                              const std::string& fileType) {
  Logger::Log("Save image to gallery " + fileName);
  Instance();
  std::string error;
  // The empty album puts these images directly into the persistent data folder on Android as well.
  auto path = SavePath(fileName, "", fileType, &error);
  // Replaces a name error when both are wrong. With a good name and no image, the failed event
  // below still carries the path.
  if (!texture) error = "no image to save";
  if (!path || !texture) {
    RaiseSaveError(error);
    RaiseSaved(ImageType::IMAGE, false, path.value_or(""));
    return;
  }
  RunSave(*texture, fileType, *path, ImageType::IMAGE);
}

std::shared_ptr<engine::Texture2D> NativeToolkit::LoadImageFromFile(const std::string& path) {
  // The picker's answer when the user backs out; it gives none without a warning, unlike a file
  // that cannot be read.
  if (path == "Cancelled") return nullptr;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    Logger::Warning("LoadImageFromFile: cannot read " + path);
    return nullptr;
  }
  // The whole file goes into memory, and the decoder is given the bytes without the name, so the
  // extension plays no part.
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto image = std::make_shared<engine::Texture2D>(128, 128);
  std::string error;
  if (!image->LoadImage(bytes, &error)) {
    Logger::Warning("LoadImageFromFile: " + path + ": " + error);
    return nullptr;
  }
  return image;
}

// ---- answers later ----------------------------------------------------------------------------

engine::Task NativeToolkit::PickTask(std::string path) {
  auto image = LoadImageFromFile(path);
  // Called with a null image too, so a cancelled or unreadable pick is still passed on.
  SDKMgr::Instance()->TextureNotifyHandle(NativeEventConst::IMAGE_PICKED, std::move(image));
  // Nothing is awaited here; this statement is what makes the function a coroutine that StartTask
  // can take.
  co_return;
}

void NativeToolkit::PickImage(const std::string& json) {
  Instance();
  if (OnAndroid()) ToolkitClass().CallStatic("pickImageFromGallery", json);
}
void NativeToolkit::OnPickImage(const std::string& path) { Instance()->StartTask(PickTask(path)); }
void NativeToolkit::TakeCameraShot(const std::string& json) {
  Instance();
  if (OnAndroid()) ToolkitClass().CallStatic("takeCameraShot", json);
}
// A camera shot ends in the same IMAGE_PICKED event as a gallery pick, so the event name does not
// tell them apart.
void NativeToolkit::OnCameraFinished(const std::string& path) { OnPickImage(path); }
void NativeToolkit::PickContact() {
  Instance();
  if (OnAndroid()) ToolkitClass().CallStatic("pickContact");
}

void NativeToolkit::OnPickContactFinished(const std::string& data) {
  nlohmann::json j = nlohmann::json::parse(data, nullptr, false);
  // When the answer came through OnNativeMessage, the throw is caught and logged there, and no
  // event is raised.
  if (!j.is_object()) throw std::invalid_argument("a contact answer must be a JSON object");
  // A missing or null member becomes "", and a value that is not a string becomes its JSON text:
  // 123 gives "123".
  auto text = [&](const char* key) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return std::string();
    return it->is_string() ? it->get<std::string>() : it->dump();
  };
  auto e = NativeUtils::Event(NativeEventConst::PICK_CONTACT);
  e["name"] = text("name");
  e["number"] = text("number");
  e["email"] = text("email");
  NativeUtils::CallBackToLua(e);
}

void NativeToolkit::OnIOSContact(const std::string& jsonStr) {
  auto e = NativeUtils::Event(NativeEventConst::IOS_CONTACT);
  // The key is spelled this way in the message, and readers must use the same spelling. The text
  // is passed on without being parsed.
  e["josnData"] = jsonStr;
  SDKMgr::Instance()->AndroidNotifyHandle(e.dump());
}

void NativeToolkit::SendEmail(const std::string& subject, const std::string& body,
                              const std::string& pathToImageAttachment, const std::string& to, const std::string& cc,
                              const std::string& bcc) {
  Instance();
  // The order differs from this method's own: recipients come first, then the content. All six are
  // strings, so a swap would compile without complaint.
  if (OnAndroid()) ToolkitClass().CallStatic("sendEmail", to, cc, bcc, subject, body, pathToImageAttachment);
}

// The unnamed callback parameter is ignored; the answer is reported through OnDialogPress.
void NativeToolkit::ShowConfirm(const std::string& title, const std::string& message, const std::string&,
                                const std::string& positiveBtnText, const std::string& negativeBtnText) {
  Instance();
  if (OnAndroid()) ToolkitClass().CallStatic("showConfirm", title, message, positiveBtnText, negativeBtnText);
}

void NativeToolkit::ShowAlert(const std::string& title, const std::string& message, const std::string&,
                              const std::string& btnText) {
  Instance();
  if (OnAndroid()) ToolkitClass().CallStatic("showAlert", title, message, btnText);
}

void NativeToolkit::OnDialogPress(const std::string& result) {
  auto e = NativeUtils::Event(NativeEventConst::DIALOG_PRESS);
  // Only the exact text "Yes" counts as consent; every other answer gives false.
  e["res"] = result == "Yes";
  NativeUtils::CallBackToLua(e);
}

// The last two parameters, the Apple id and the callback, are ignored; the answer is reported
// through OnRatePress.
void NativeToolkit::RateApp(const std::string& title, const std::string& message, const std::string& positiveBtnText,
                            const std::string& neutralBtnText, const std::string& negativeBtnText, const std::string&,
                            const std::string&) {
  Instance();
  if (OnAndroid())
    ToolkitClass().CallStatic("rateThisApp", title, message, positiveBtnText, neutralBtnText, negativeBtnText);
}

void NativeToolkit::OnRatePress(const std::string& result) {
  auto e = NativeUtils::Event(NativeEventConst::RATE_PRESS);
  // Passed on as text because the dialog has three buttons, which a boolean could not tell apart.
  e["res"] = result;
  NativeUtils::CallBackToLua(e);
}

// ---- location ---------------------------------------------------------------------------------

bool NativeToolkit::StartLocation() {
  Instance();
  using engine::native::Location;
  if (!Location::isEnabledByUser()) {
    Logger::Log("Location service disabled");
    return false;
  }
  // Skipped while the service runs, so calling again is harmless. True means that the service was
  // asked to run, not that a position is known yet.
  if (!Location::running()) {
    Logger::Log("Start location service");
    Location::Start(10, 1);
  }
  return true;
}
// 0 stands for location being switched off but is also a real coordinate, so callers should rely
// on StartLocation's answer to tell the two apart. The same holds for the latitude.
float NativeToolkit::GetLongitude() {
  return engine::native::Location::isEnabledByUser() ? engine::native::Location::longitude() : 0.f;
}
float NativeToolkit::GetLatitude() {
  return engine::native::Location::isEnabledByUser() ? engine::native::Location::latitude() : 0.f;
}
void NativeToolkit::StopLocation() { engine::native::Location::Stop(); }

// ---- device -----------------------------------------------------------------------------------

std::string NativeToolkit::GetCountryCode() {
  Instance();
  return OnAndroid() ? ToolkitClass().CallStatic<std::string>("getLocale") : std::string();
}
std::string NativeToolkit::GetLanguageCode() {
  Instance();
  // The Java method is looked up by this text at run time, so its spelling must stay as it is on
  // the Java side.
  return OnAndroid() ? ToolkitClass().CallStatic<std::string>("getLanuageCode") : std::string();
}
void NativeToolkit::LineLogin() {
  if (!OnAndroid()) return;
  AndroidJavaObject::New(plugin::kLineSdk).Call("LineLogin");
}
void NativeToolkit::LineLogout() {
  if (!OnAndroid()) return;
  // Log-out acts on the instance held in the class's static field, whereas log-in creates a new
  // object.
  AndroidJavaObject(AndroidJavaClass(plugin::kLineSdk).GetStatic<std::shared_ptr<engine::native::JavaObject>>(
                        "currentActivity"))
      .Call("LineLogout");
}
void NativeToolkit::ScheduleLocalNotification(const std::string& title, const std::string& message, int id,
                                              int delayInMinutes, const std::string& sound, bool vibrate,
                                              const std::string& smallIcon, const std::string& largeIcon) {
  Instance();
  if (OnAndroid())
    ToolkitClass().CallStatic("scheduleLocalNotification", title, message, std::int32_t{id},
                              std::int32_t{delayInMinutes}, sound, vibrate, smallIcon, largeIcon);
}
void NativeToolkit::ClearLocalNotification(int id) {
  Instance();
  if (OnAndroid()) ToolkitClass().CallStatic("clearLocalNotification", std::int32_t{id});
}
void NativeToolkit::ClearAllLocalNotifications() {
  Instance();
  if (OnAndroid()) ToolkitClass().CallStatic("clearAllLocalNotifications");
}
bool NativeToolkit::WasLaunchedFromNotification() {
  Instance();
  // Off Android the && stops before the Java class is touched.
  return OnAndroid() && ToolkitClass().CallStatic<bool>("wasLaunchedFromNotification");
}
void NativeToolkit::DownloadApp(const std::string& url, const std::string& savePath) {
  if (OnAndroid()) ToolkitClass().CallStatic("downloadApp", url, savePath);
}
void NativeToolkit::InstallApk(const std::string& apkPath) {
  if (OnAndroid()) ToolkitClass().CallStatic("installApk", apkPath);
}
void NativeToolkit::OnDownloadChange(const std::string& progress) {
  // Progress goes to the static delegate and not out as an event message; with no listener it is
  // dropped.
  if (!OnDownload.Empty()) OnDownload.Invoke(progress);
}
int NativeToolkit::GetAPILevel() { return OnAndroid() ? ToolkitClass().CallStatic<std::int32_t>("getAPILevel") : 0; }
bool NativeToolkit::FixAndroidOCrash() {
  Instance();
  if (!OnAndroid()) return false;
  return AndroidJavaClass(plugin::kFixAndroidO).CallStatic<bool>("TryFix", true);
}
// The four edges are ignored; the address opens through the same opener as in OpenURL.
void NativeToolkit::LoadUrl(const std::string& url, int, int, int, int) { engine::native::UrlOpener::Open(url); }
void NativeToolkit::OpenURL(const std::string& url) {
  Instance();
  engine::native::UrlOpener::Open(url);
}

// ---- services ---------------------------------------------------------------------------------

void NativeToolkit::GameInfoInit(const std::string& userid, const std::string&, const std::string& channel,
                                 const std::string&, const std::string& version) {
  // The user name and user type are not recorded. The user id goes into both records below.
  Instance();
  engine::services::ServiceJournal::Record({"crash", "SetUserId", {{"userId", userid}}});
  engine::services::ServiceJournal::Record(
      {"crash", "Configure", {{"channel", channel}, {"version", version}, {"user", userid}, {"delay", "0"}}});
}
void NativeToolkit::SendPushTag(const std::string& tags, const std::string& tagValue) {
  Instance();
  engine::services::ServiceJournal::Record({"push", "SendTag", {{tags, tagValue}}});
}
void NativeToolkit::SendPushTags(const std::string& json) {
  Instance();
  // Empty text records nothing, whereas "{}" records a SendTags entry without properties.
  if (json.empty()) return;
  engine::services::ServiceJournal::Record({"push", "SendTags", JsonProperties(json)});
}
void NativeToolkit::RecordAmplitudeEvent(const std::string& eventName) {
  engine::services::Analytics::LogEvent("amplitude", eventName);
}
void NativeToolkit::RecordAmplitudeEventTable(const std::string& eventName, const std::string& parmaJson) {
  // Empty text still logs the event, just without properties; text that is not a JSON object
  // throws before anything is logged.
  engine::services::Analytics::LogEvent("amplitude", eventName, JsonProperties(parmaJson));
}
void NativeToolkit::SetUserId(const std::string& userId) {
  engine::services::ServiceJournal::Record({"analytics", "SetUserId", {{"provider", "amplitude"}, {"userId", userId}}});
}
void NativeToolkit::logRevenue(const std::string& productId, int quantity, double price) {
  // The price is written through JSON to keep its short form: 4.99 gives "4.99", where
  // std::to_string would give "4.990000".
  engine::services::ServiceJournal::Record(
      {"analytics",
       "Revenue",
       {{"provider", "amplitude"},
        {"productId", productId},
        {"quantity", std::to_string(quantity)},
        {"price", nlohmann::json(price).dump()}}});
}

// Dispatches on the exact method name. False means that the name is unknown here; a handler that
// throws still gives true, because the message was meant for this component.
bool NativeToolkit::OnNativeMessage(const std::string& method, const std::string& arg) {
  try {
    if (method == "OnPickImage")
      OnPickImage(arg);
    else if (method == "OnCameraFinished")
      OnCameraFinished(arg);
    else if (method == "OnPickContactFinished")
      OnPickContactFinished(arg);
    else if (method == "OnDialogPress")
      OnDialogPress(arg);
    else if (method == "OnRatePress")
      OnRatePress(arg);
    else if (method == "OnDownloadChange")
      OnDownloadChange(arg);
    else
      return false;
  } catch (const std::exception& e) {
    // Stops a malformed answer here, so that its exception does not reach the code delivering
    // native messages.
    Logger::Error("NativeToolkit." + method + ": " + e.what());
  }
  return true;
}
