// The scene component "NativeToolkit": device features with answers that come later (picked
// images and contacts, dialogs, downloads), saved images and screenshots, location, local
// notifications and a few service calls. The operations marked Android do nothing elsewhere and
// answer "", 0 or false. Saving writes real files on every platform, into the persistent data
// folder (on Android below the album folder); a file or album name that is not one plain name
// ("/", "\\", "..", empty) is refused with "ImageSaveError" and a failed save reports "res" false.
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "client/base/SingletonComponent.h"
#include "engine/core/Delegate.h"
#include "engine/core/Math.h"
#include "engine/core/Task.h"
#include "engine/media/Texture2D.h"
#include "engine/native/NativeMessages.h"

class NativeToolkit final : public SingletonComponent<NativeToolkit>, public engine::native::NativeMessageReceiver {
 public:
  static constexpr const char* kTypeName = "NativeToolkit";
  std::string TypeName() const override { return "NativeToolkit"; }
  enum class ImageType { IMAGE = 0, SCREENSHOT = 1 };

  // Download progress as the native side reports it.
  static inline engine::Delegate<std::string> OnDownload;

  // --- images and screenshots ---
  static engine::GameObject* CreateScreenShotCamera();
  // screenArea (x, y, width, height) in pixels from the top-left; (0, 0, 0, 0): the whole screen.
  static void ScreenShotCameraSaveImage(const std::string& fileName, const std::string& albumName,
                                        const std::string& fileType, engine::Rect screenArea);
  // As above, read at the end of the current frame.
  static void SaveScreenshot(const std::string& fileName, const std::string& albumName, const std::string& fileType,
                             engine::Rect screenArea);
  static void SaveImage(std::shared_ptr<engine::Texture2D> texture, const std::string& fileName,
                        const std::string& fileType);
  // "Cancelled" and files that cannot be read or decoded give none.
  static std::shared_ptr<engine::Texture2D> LoadImageFromFile(const std::string& path);

  // --- answers later ---
  static void PickImage(const std::string& json);
  static void OnPickImage(const std::string& path);
  static void TakeCameraShot(const std::string& json);
  static void OnCameraFinished(const std::string& path);
  static void PickContact();
  static void OnPickContactFinished(const std::string& data);
  static void OnIOSContact(const std::string& jsonStr);
  static void SendEmail(const std::string& subject, const std::string& body, const std::string& pathToImageAttachment,
                        const std::string& to, const std::string& cc, const std::string& bcc);
  static void ShowConfirm(const std::string& title, const std::string& message, const std::string& callback,
                          const std::string& positiveBtnText, const std::string& negativeBtnText);
  static void ShowAlert(const std::string& title, const std::string& message, const std::string& callback,
                        const std::string& btnText);
  static void OnDialogPress(const std::string& result);
  static void RateApp(const std::string& title, const std::string& message, const std::string& positiveBtnText,
                      const std::string& neutralBtnText, const std::string& negativeBtnText, const std::string& appleId,
                      const std::string& callback);
  static void OnRatePress(const std::string& result);

  // --- location ---
  static bool StartLocation();
  static float GetLongitude();
  static float GetLatitude();
  static void StopLocation();

  // --- device ---
  static std::string GetCountryCode();
  static std::string GetLanguageCode();
  void LineLogin();
  void LineLogout();
  static void ScheduleLocalNotification(const std::string& title, const std::string& message, int id,
                                        int delayInMinutes, const std::string& sound, bool vibrate,
                                        const std::string& smallIcon, const std::string& largeIcon);
  static void ClearLocalNotification(int id);
  static void ClearAllLocalNotifications();
  static bool WasLaunchedFromNotification();
  void DownloadApp(const std::string& url, const std::string& savePath);
  void InstallApk(const std::string& apkPath);
  void OnDownloadChange(const std::string& progress);
  int GetAPILevel();
  static bool FixAndroidOCrash();
  void LoadUrl(const std::string& url, int top, int left, int bottom, int right);
  static void OpenURL(const std::string& url);

  // --- services ---
  static void GameInfoInit(const std::string& userid, const std::string& username, const std::string& channel,
                           const std::string& userType, const std::string& version);
  static void SendPushTag(const std::string& tags, const std::string& tagValue);
  static void SendPushTags(const std::string& json);
  void RecordAmplitudeEvent(const std::string& eventName);
  void RecordAmplitudeEventTable(const std::string& eventName, const std::string& parmaJson);
  void SetUserId(const std::string& userId);
  void logRevenue(const std::string& productId, int quantity, double price);

  bool OnNativeMessage(const std::string& method, const std::string& arg) override;
  bool WantsUpdate() const override { return false; }

  // The file a save writes: the persistent data folder (with the album folder on Android) +
  // name + ".png" or ".jpg"; none (and *error) for a name that is not one plain name.
  static std::optional<std::string> SavePath(const std::string& fileName, const std::string& albumName,
                                            const std::string& fileType, std::string* error);
  // Encodes and writes; raises "ImageSaveError" on failure, then the saved event with "res".
  static void RunSave(const engine::Texture2D& image, const std::string& fileType, const std::string& path,
                      ImageType type);
  static std::shared_ptr<engine::Texture2D> ReadScreen(engine::Rect area);

 private:
  static engine::Task PickTask(std::string path);
  static engine::Task ScreenshotTask(std::string fileName, std::string albumName, std::string fileType,
                                     engine::Rect area);
  engine::Ref<engine::GameObject> screenshotCamera_;
};
