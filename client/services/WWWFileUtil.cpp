/*
 * Runs web downloads as coroutine tasks and hands their results to the script callbacks. A static
 * Download call starts a Get coroutine on the shared instance and enters its handle in
 * downloadingMap; the coroutine waits for the request, takes itself out of the map, then reports.
 * Paths given by scripts go through ResolveLocalPath before the disk is touched, and received
 * files are stored through WriteReplacing. Because the map entry goes before the report, a
 * callback can start the same URL again at once.
 */
#include "client/services/WWWFileUtil.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "client/base/Logger.h"
#include "client/base/TaskRunner.h"
#include "client/base/Util.h"
#include "engine/core/Application.h"
#include "engine/media/Texture2D.h"
#include "engine/net/WebRequest.h"
#include "engine/ui/TextureWidget.h"

namespace fs = std::filesystem;
using engine::net::WebRequest;

namespace {

// Compares whole path components without touching the disk, so the file need not exist yet. With
// root "/a/cache", "/a/cache/x.png" becomes "x.png" and passes, while "/a/cache2/x.png" becomes
// "../cache2/x.png" and fails.
bool Within(const fs::path& path, const std::string& root) {
  if (root.empty()) return false;
  fs::path r = fs::path(root).lexically_normal();
  auto rel = path.lexically_relative(r);
  // An empty result means no relative path can be formed, for instance between a relative and an
  // absolute one; that counts as outside.
  return !rel.empty() && *rel.begin() != "..";
}

std::optional<std::string> ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream s;
  // An empty file sets the fail state on s, not on in, so it comes back as an empty string;
  // nullopt is kept for a file that cannot be opened or read.
  s << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return s.str();
}

// Falls back on the status code when the request has no error text, so a 404 reads "HTTP 404".
std::string ErrorText(const WebRequest& www) {
  return www.error().empty() ? "HTTP " + std::to_string(www.responseCode()) : www.error();
}

}  // namespace

WWWFileUtil* WWWFileUtil::Instance() {
  if (!instance_) instance_ = std::make_unique<WWWFileUtil>();
  return instance_.get();
}

void WWWFileUtil::Release() { instance_.reset(); }

std::optional<std::string> WWWFileUtil::ResolveLocalPath(const std::string& path) {
  if (path.empty()) return std::nullopt;
  // A std::string may hold a NUL, where system file calls end the name; the path checked here
  // would then differ from the one opened.
  for (char c : path)
    if (c == '\0') return std::nullopt;
  // No climbing, whatever the separator.
  std::string unified = path;
  for (char& c : unified)
    if (c == '\\') c = '/';
  // Looks at whole components, and before normalising, which would fold the ".." away: "a/../b" is
  // refused, "a..b" passes.
  std::stringstream parts(unified);
  for (std::string part; std::getline(parts, part, '/');)
    if (part == "..") return std::nullopt;
  fs::path p(unified);
  if (p.is_relative()) p = fs::path(Orrinet::Util::CacheFilePath()) / p;
  p = p.lexically_normal();
  for (const std::string& root :
       {Orrinet::Util::CacheFilePath(), Orrinet::Util::TempCachePath(), Orrinet::Util::DataPath(),
        engine::Application::persistentDataPath(), engine::Application::temporaryCachePath()})
    if (Within(p, root)) return p.string();
  return std::nullopt;
}

void WWWFileUtil::ReportText(const std::string& url, WWWRequestResult r, const std::string& text) {
  if (onTextDownload) onTextDownload(url, static_cast<int>(r), text);
}

void WWWFileUtil::DownloadText(const std::string& url) {
  auto* self = Instance();
  self->AddDownloadCoroutine(url, Brennic::TaskRunner::AddTask(self->GetText(url)));
}

void WWWFileUtil::DownloadTexture(const std::string& url, const std::string& nativePath) {
  auto* self = Instance();
  self->AddDownloadCoroutine(url, Brennic::TaskRunner::AddTask(self->GetTexture(url, nativePath)));
}

void WWWFileUtil::DownloadMP4(const std::string& url, const std::string& localUrl) {
  auto* self = Instance();
  self->AddDownloadCoroutine(url, Brennic::TaskRunner::AddTask(self->GetMP4(url, localUrl)));
}

void WWWFileUtil::AddDownloadCoroutine(const std::string& url, engine::TaskHandle ie) {
  if (ie.done()) return;  // ended already (nothing left to track or stop)
  auto it = downloadingMap.find(url);
  if (it != downloadingMap.end()) {
    Logger::Warning("当前已有当前url" + url + ", 将会覆盖掉!");
    // Only the entry is replaced: no Stop() is called on the earlier task, which finds a handle
    // other than its own in ForgetSelf and leaves it there.
    it->second = std::move(ie);
  } else {
    downloadingMap.emplace(url, std::move(ie));
  }
}

void WWWFileUtil::RemoveDownloadCoroutine(const std::string& url, bool isStopCoroutine) {
  auto it = downloadingMap.find(url);
  if (it == downloadingMap.end()) return;
  // Copied out first, since erase destroys the map's handle; Stop() then runs with the URL already
  // free.
  engine::TaskHandle h = it->second;
  downloadingMap.erase(it);
  if (isStopCoroutine) h.Stop();
}

void WWWFileUtil::ForgetSelf(const std::string& url) {
  auto it = downloadingMap.find(url);
  // Tasks::Current() identifies the caller, so this has an effect only from inside the download's
  // own coroutine.
  if (it != downloadingMap.end() && it->second.state().get() == engine::Tasks::Current()) downloadingMap.erase(it);
}

// error must not be null and should come in empty: an old text would be kept if Decode gives no
// reason.
std::shared_ptr<engine::Texture2D> WWWFileUtil::DecodeFile(const std::string& path, std::string* error) {
  auto bytes = ReadWhole(path);
  if (!bytes) {
    *error = "cannot read " + path;
    return nullptr;
  }
  auto tex = engine::Texture2D::Decode(*bytes, error);
  if (!tex && error->empty()) *error = "not an image";
  return tex;
}

bool WWWFileUtil::WriteReplacing(const std::string& path, const std::string& bytes, std::string* error) {
  std::error_code ec;
  fs::path p(path);
  // ec is not tested here; a folder that could not be made shows up as a failed open below.
  if (p.has_parent_path()) fs::create_directories(p.parent_path(), ec);
  const std::string tmp = path + ".part";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushed before the test so that an error on data still in the buffer, such as a full disk,
    // is seen. The end of the block closes the file before it is renamed.
    out.flush();
    if (!out) {
      *error = "cannot write " + tmp;
      fs::remove(tmp, ec);
      return false;
    }
  }
  // Sets ec afresh, so an earlier folder error does not count here, and takes the place of a file
  // already at path.
  fs::rename(tmp, path, ec);
  if (ec) {
    *error = "cannot rename " + tmp + ": " + ec.message();
    // The message is built before this call because remove overwrites ec.
    fs::remove(tmp, ec);
    return false;
  }
  return true;
}

// url is taken by value: the coroutine keeps its own copy across co_await, when the caller's
// string may be gone.
engine::Task WWWFileUtil::GetText(std::string url) {
  auto www = WebRequest::Get(url);
  www->set_timeout(timeoutSeconds);
  co_await www->Send();
  ForgetSelf(url);
  if (www->isNetworkError() || www->isHttpError()) {
    Logger::Warning("GetText Error: " + ErrorText(*www) + ". url=" + url);
    ReportText(url, WWWRequestResult::Error, ErrorText(*www));
    co_return;
  }
  ReportText(url, WWWRequestResult::Success, www->text());
}

// Tries the cache file first, then the network. An empty nativePath leaves cachePath unset, so no
// cache is read or written.
engine::Task WWWFileUtil::GetTexture(std::string url, std::string nativePath) {
  std::optional<std::string> cachePath;
  if (!nativePath.empty()) {
    cachePath = ResolveLocalPath(nativePath);
    if (!cachePath) {
      // Waits a frame so that the refusal is not reported from within the call that asked for the
      // download.
      co_await engine::NextFrame{};
      ForgetSelf(url);
      Logger::Error("GetTexture Exception: the cache path leaves the app's storage. native=" + nativePath);
      ReportText(url, WWWRequestResult::Error, "Read Native Texture Error. err=unsafe cache path " + nativePath);
      co_return;
    }
    std::error_code ec;
    if (fs::is_regular_file(*cachePath, ec)) {
      co_await engine::WaitForSeconds(kCacheHitDelay);
      std::string error;
      auto tex = DecodeFile(*cachePath, &error);
      if (tex) {
        ForgetSelf(url);
        if (onTextureDownload) onTextureDownload(url, static_cast<int>(WWWRequestResult::Success), tex);
        co_return;
      }
      // A damaged cache file (a torn write of an older build, bit rot): drop it and fetch anew.
      Logger::Warning("GetTexture Exception: " + error + ". native=" + nativePath + " (deleted; fetching again)");
      // Removing the file also lets the exists() test at the end succeed in storing the fresh
      // bytes.
      fs::remove(*cachePath, ec);
    }
  }
  auto www = WebRequest::Get(url);
  www->set_timeout(timeoutSeconds);
  co_await www->Send();
  ForgetSelf(url);
  if (www->isNetworkError() || www->isHttpError()) {
    Logger::Warning("GetTexture Error: " + ErrorText(*www) + ". url=" + url);
    ReportText(url, WWWRequestResult::Error, ErrorText(*www));
    co_return;
  }
  std::string bytes = www->text();
  std::string error;
  auto tex = engine::Texture2D::Decode(bytes, &error);
  if (!tex) {
    if (error.empty()) error = "not an image";
    Logger::Warning("GetTexture Error: " + error + ". url=" + url);
    ReportText(url, WWWRequestResult::Error, error);
    co_return;
  }
  // Reported before the file is stored, so a failed write is only logged and the scripts still get
  // the picture.
  if (onTextureDownload) onTextureDownload(url, static_cast<int>(WWWRequestResult::Success), tex);
  if (cachePath) {
    std::error_code ec;
    // Stores the bytes as received, not re-encoded. A file that appeared while the request ran is
    // kept.
    if (!fs::exists(*cachePath, ec) && !WriteReplacing(*cachePath, bytes, &error))
      Logger::Error("GetTexture Exception: " + error + ". native=" + nativePath);
  }
}

engine::Task WWWFileUtil::GetMP4(std::string url, std::string localUrl) {
  auto target = ResolveLocalPath(localUrl);
  auto www = WebRequest::Get(url);
  www->set_timeout(timeoutSeconds);
  // The request is sent only for an accepted target. Otherwise one frame passes, and both ways
  // meet at ForgetSelf.
  if (target) co_await www->Send();
  else co_await engine::NextFrame{};
  ForgetSelf(url);
  if (!target) {
    Logger::Error("GetMP4 Error: the local path leaves the app's storage. localUrl=" + localUrl);
    ReportText(url, WWWRequestResult::Error, "unsafe local path " + localUrl);
    co_return;
  }
  if (www->isNetworkError() || www->isHttpError()) {
    Logger::Warning("GetMP4 Error: " + ErrorText(*www) + ". url=" + url);
    ReportText(url, WWWRequestResult::Error, ErrorText(*www));
    co_return;
  }
  std::string error;
  // Unlike the image cache, a file already at the target is replaced.
  if (!WriteReplacing(*target, www->text(), &error)) {
    Logger::Error("GetMP4 Exception: " + error);
    ReportText(url, WWWRequestResult::Error, error);
    co_return;
  }
  ReportText(url, WWWRequestResult::Success, "Success");
}

// Works at once and from disk only. A missing file gives false without a log entry; one that does
// not decode is logged but left in place, and the widget keeps its texture.
bool WWWFileUtil::SetTextureFromCache(engine::ui::TextureWidget* comp, const std::string& nativePath) {
  auto path = ResolveLocalPath(nativePath);
  std::error_code ec;
  if (!comp || !path || !fs::is_regular_file(*path, ec)) return false;
  std::string error;
  auto tex = DecodeFile(*path, &error);
  if (!tex) {
    Logger::Error("SetTextureFromCache: " + error + ". native=" + nativePath);
    return false;
  }
  comp->mainTexture = tex;
  return true;
}
