// The social SDK, the ad network and the platform's sign-in service as the desktop has them.
// The social SDK's graph requests are real HTTP to the graph server at graphBaseUrl (a build
// setting); log-in, dialogs and app links have no user on the desktop, so they answer on the
// next frame with what SetAccount/SetDialogAnswer/SetAppLink say (by default: no account, a
// cancelled dialog). Every call is recorded in the ServiceJournal (service "social", "ads",
// "signin"). Callbacks run on the main thread, as the vendors' SDKs call back there.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine::services {

struct AccessToken {
  std::string tokenString;
  std::string userId;
  std::vector<std::string> permissions;
};

class SocialSdk {
 public:
  using Result = std::function<void(const std::string& rawResult)>;
  using Fields = std::vector<std::pair<std::string, std::string>>;

  // "http://127.0.0.1:8080/" style; a "/" is added when missing.
  static void set_graphBaseUrl(std::string url);
  static const std::string& graphBaseUrl();

  // Init completes on the next frame (onInitComplete); onHideGame is the SDK's hook for showing
  // its own screens over the game (the desktop never calls it).
  static void Init(std::function<void()> onInitComplete, std::function<void(bool isGameShown)> onHideGame);
  static bool IsInitialized();
  static void ActivateApp();

  // The desktop user's account; without one a log-in answers as cancelled.
  static void SetAccount(std::string userId, std::string token);
  static void LogInWithReadPermissions(const std::vector<std::string>& permissions, Result done);
  static bool IsLoggedIn();
  static std::optional<AccessToken> CurrentAccessToken();
  static void RefreshCurrentAccessToken(Result done);
  static void LogOut();

  // Graph requests: method "GET", "POST" or "DELETE" on base + path with the access token; a POST
  // sends `fields` as a form. The answer is the response body (the server's JSON, errors
  // included) or, when no response came, {"error": <the transfer's error text>}.
  static void Graph(const std::string& method, const std::string& path, const Fields& fields, Result done);
  // A multipart POST with one file part.
  static void GraphUpload(const std::string& path, const std::string& fileField, const std::string& fileName,
                          std::string bytes, const Fields& fields, Result done);
  // The whole address of a graph path (base + path, no token); downloads use it.
  static std::string GraphUrl(const std::string& path);

  // Dialogs: the arguments are recorded; the answer is the dialog answer (default: cancelled).
  static void SetDialogAnswer(std::string rawResult);
  static void FeedShare(const std::map<std::string, std::string>& args, Result done);
  static void ShareLink(const std::map<std::string, std::string>& args, Result done);
  static void AppRequest(const std::map<std::string, std::string>& args, Result done);

  static void SetAppLink(std::string url);
  static void GetAppLink(Result done);
  static void FetchDeferredAppLink(Result done);

  static void LogAppEvent(const std::string& name, std::optional<double> value,
                          const std::map<std::string, std::string>& params);
  static void LogPurchase(double amount, const std::string& currency, const std::map<std::string, std::string>& params);

  static void Reset();
};

// The ad network. Ads load on the next frame (or fail there, for a placement told to fail);
// what a user does with a shown ad is Click/Close/Complete/DestroyScreen (tests and the desktop).
class Ad {
 public:
  enum class Kind { Banner, Interstitial, RewardedVideo };
  Ad(Kind kind, std::string placementId) : kind(kind), placementId(std::move(placementId)) {}
  const Kind kind;
  const std::string placementId;
  int size = 0;  // banners
  std::string rewardUserId, rewardCurrency;

  std::function<void()> onLoaded, onClick, onClose, onComplete, onScreenDestroyed;
  std::function<void(const std::string& error)> onError;

  void Load();
  void Show();                     // interstitials and rewarded videos
  void Show(int position);         // banners at a named position
  void Show(double x, double y);   // banners at a point
  void Dispose();
  bool loaded() const { return loaded_; }
  bool disposed() const { return disposed_; }
  int shownCount() const { return shown_; }

  void Click();
  void Close();
  void Complete();
  void DestroyScreen();

 private:
  bool loaded_ = false, disposed_ = false;
  int shown_ = 0;
};

class AdNetwork {
 public:
  // Throws std::runtime_error when told to fail (SetInitFailure).
  static void EnsureInitialized();
  static void SetInitFailure(std::string why);  // "" : initialisation works
  static void SetLoadFailure(const std::string& placementId, std::string error);
  static std::shared_ptr<Ad> Create(Ad::Kind kind, const std::string& placementId);
  static std::vector<std::shared_ptr<Ad>> Created();  // every ad made, oldest first
  static void Reset();
};

// The platform's own sign-in service; the desktop has none unless a test says so.
class PlatformSignIn {
 public:
  using Completion = std::function<void(int result, const std::string& info)>;
  static bool available();
  static void set_available(bool on);
  static void RequestLogin(Completion done);
  static void RequestCredentialState(const std::string& userId, Completion done);
  // The service answers the oldest request (tests).
  static bool CompleteNext(int result, const std::string& info);
  static void Reset();
};

}  // namespace engine::services
