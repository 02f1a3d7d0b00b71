/*
 * Runs the whole content cycle on the device: it asks the server which lists are published,
 * downloads changed ones, measures and fetches missing bundles, and loads assets from them. A
 * check's first finished poll hands the answer to the library, which verifies and compares it;
 * changed lists are then staged by a transfer and switched in together. Everything reads the
 * shared current content and store, so a list switch also empties the cache of open bundles. The
 * content before a switch is kept until the new version is committed. With a simulation folder
 * set, assets come from that folder and no version request is sent.
 */
#include "bundlekit/Library.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <unordered_set>

#include "bundlekit/Logging.h"
#include "bundlekit/Md5.h"
#include "engine/assets/Resources.h"
#include "engine/core/Player.h"
#include "engine/media/AudioClip.h"
#include "engine/media/Texture2D.h"
#include "engine/net/WebRequest.h"

namespace fs = std::filesystem;

namespace bundlekit {

namespace {

// Reaching this count empties the whole cache of open bundles instead of dropping the oldest one.
constexpr std::size_t kMaxOpenBundles = 64;

bool EndsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Changes ASCII letters only, so the result does not depend on the locale and other bytes pass
// through as they are.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (auto& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// A manifest lobby with MD5 ab12 gives manifest:lobby@ab12, so a new revision of the same manifest
// gets a new key.
std::string ManifestKey(const ManifestRef& m) { return "manifest:" + m.name + "@" + m.md5; }

// A steady clock does not jump when the device time is changed. Only differences between two
// readings mean anything.
double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

std::string Asset::text() const {
  // The cast also gives null for a null object, so a released handle reads as empty text.
  auto* t = dynamic_cast<const engine::TextAsset*>(object.get());
  return t ? t->text() : std::string();
}

// ---------------------------------------------------------------------------------------------
// VersionCheck

bool VersionCheck::isDone() {
  // Once set, this flag keeps Finish from running again for the same check. Signed content waits
  // for both requests, since the list cannot be judged without its signature.
  if (done_) return true;
  if (!req_ || !req_->isDone() || (sigReq_ && !sigReq_->isDone())) return false;
  Library::Get().Finish(*this);
  done_ = true;
  answeredAt_ = SteadySeconds();
  return true;
}

std::shared_ptr<Transfer> VersionCheck::StartTransfer() {
  // Repeated calls share one transfer, so the manifests are not queued twice.
  if (transfer_) return transfer_;
  auto& lib = Library::Get();
  std::vector<TransferItem> items;
  for (auto& ref : changed_) {
    TransferItem item;
    item.key = ManifestKey(ref);
    item.name = "manifest " + ref.name;
    item.size = ref.size;
    item.md5 = ref.md5;
    if (lib.signedContent()) item.sha256 = ref.sha256;  // without keys: today's checks only
    item.needSha256 = lib.signedContent();
    item.url = lib.PlatformUrl() + "manifests/" + ref.name + "@" + ref.md5 + ".json";
    item.partialPath = lib.store().StagingPath(ref);
    item.install = [](const std::string&, std::string*) { return true; };  // stays staged until the switch
    items.push_back(std::move(item));
  }
  // The callback captures copies of the list and the changed refs, so it does not depend on this
  // check object still existing when the transfer ends.
  VersionList versions = published_ ? *published_ : VersionList{};
  auto changed = changed_;
  transfer_ = Downloader::Get().Start(std::move(items), [versions, changed](std::string* error) {
    return Library::Get().ApplyFetched(versions, changed, error);
  });
  return transfer_;
}

// ---------------------------------------------------------------------------------------------
// Library

Library& Library::Get() {
  static Library lib;
  return lib;
}

// An empty store and empty content let the accessors, which dereference both without a test, work
// before Configure is called.
Library::Library() : store_(std::make_unique<Store>("", "")), content_(std::make_shared<const Content>()) {}

void Library::Configure(Settings settings) {
  // Transfers are dropped before the store is replaced, because their callbacks reach whichever
  // store is current through Library::Get().
  Downloader::Get().Reset();
  s_ = std::move(settings);
  logging.store(s_.logging);
  Downloader::Get().set_maxConcurrent(s_.maxConcurrent);
  Downloader::Get().set_verifyByHash(s_.verifyByHash);
  Downloader::Get().set_offline(s_.offline);
  open_.clear();
  loads_.clear();
  // A pump posted earlier may still run. It finds an empty queue or takes the newly queued loads,
  // and a later pump then has nothing left to do.
  loadPumpQueued_ = false;
  published_.reset();
  initial_.reset();
  keys_.clear();
  keyError_.clear();
  // All keys are tried and the first failure is remembered. One bad key is enough to make
  // CheckSigned refuse every list, even when other keys are valid.
  for (const auto& hex : s_.publicKeys) {
    std::string why;
    if (auto key = PublicKey::Parse(hex, &why)) keys_.push_back(std::move(*key));
    else if (keyError_.empty()) keyError_ = "the public key \"" + hex + "\" is not valid: " + why;
  }
  if (!keyError_.empty()) engine::Log::Error("bundlekit: " + keyError_);
  // A data path of /data/Bundles with platform Android gives /data/Bundles/Android. Without a data
  // path the root stays empty rather than becoming /Android.
  std::string root = s_.dataPath.empty() ? std::string() : s_.dataPath + "/" + s_.platform;
  store_ = std::make_unique<Store>(root, s_.shippedPath);
  content_ = std::make_shared<const Content>();
  previous_.reset();
  // Simulation and a missing data path keep the empty content set above.
  if (simulation() || s_.dataPath.empty()) return;
  OpenInstalled();
}

// Also gives up any uncommitted switch, since the kept previous content is dropped here. Recovery
// comes last because it walks the content just read.
void Library::OpenInstalled() {
  std::string error;
  content_ = store_->Open(&error);
  previous_.reset();
  open_.clear();
  if (!error.empty()) engine::Log::Warning("bundlekit: " + error);
  RecoverDownloads();
}

// At start: an installed file of the wrong size is damaged (it is fetched again), and a download
// that got its last byte but was not installed before the process ended is verified and installed
// (or discarded) now, since nothing would ever fetch it again.
void Library::RecoverDownloads() {
  std::vector<BundleEntry> check;
  auto busy = Downloader::Get().BusyKeys();  // files a running download still writes or verifies
  content_->ForEachBundle([&](const BundleEntry& b) {
    // Bundles already present are skipped, so only absent or damaged ones cost file checks below.
    if (!store_->IsPresent(b) && !busy.count(b.Key())) check.push_back(b);
  });
  std::error_code ec;
  for (const auto& b : check) {
    std::string installed = store_->InstalledPath(b);
    // A missing file sets the error code, so the size test applies only to a file that exists. A
    // 700-byte file listed with 1000 bytes is removed, and its partial download is not looked at
    // in this pass.
    auto have = fs::file_size(installed, ec);
    if (!ec && have != b.size) {
      engine::Log::Warning("bundlekit: installed bundle " + b.name + " (" + installed + ") has " + std::to_string(have) +
                           " bytes, its list says " + std::to_string(b.size) + ": damaged, it is fetched again");
      store_->Remove(b);
      continue;
    }
    std::string partial = store_->PartialPath(b);
    // A shorter partial file is left in place, and AddMissing later counts only the bytes it
    // lacks. Only a full-length one is ready to be verified.
    if (store_->PartialLength(b) != b.size) continue;
    bool good = !s_.verifyByHash || Md5::OfFile(partial).value_or("") == b.md5;
    // The listed hash must be non-empty, otherwise an unreadable file, which yields an empty
    // value, would match an entry without a SHA-256.
    if (signedContent()) good = good && !b.sha256.empty() && Sha256OfFile(partial).value_or("") == b.sha256;
    std::string error;
    if (good && store_->Install(b, partial, &error)) {
      LogInfo("bundlekit: finished download of " + b.name + " verified and installed");
    } else {
      engine::Log::Warning("bundlekit: finished download of " + b.name + " (" + partial + ") " +
                           (good ? "cannot be installed: " + error : std::string("does not match its MD5")) +
                           "; discarded");
      // Removed whether the hash or the installation failed. A full-length file left here would
      // count as nothing left to download.
      fs::remove(partial, ec);
    }
  }
}

// A bundle that failed to open or to give an entry: an installed copy that no longer has its
// hash is damaged on disk; it is removed, so it counts as missing and is fetched again.
bool Library::CheckInstalledFile(const BundleEntry& b, std::string* why) {
  // True means no damage was found in an installed copy, which includes the case that there is
  // none. The file is hashed in full whatever verifyByHash says, so callers come here only after a
  // failure.
  if (!store_->IsInstalled(b)) return true;
  std::string path = store_->InstalledPath(b);
  auto md5 = Md5::OfFile(path);
  if (md5 && *md5 == b.md5) return true;
  *why = "its file " + path + (md5 ? " has MD5 " + *md5 + ", not " + b.md5 : std::string(" cannot be read")) +
         " (damaged on disk); removed, it is fetched again";
  // The cached bundle goes together with its file, so a later load is not served from the removed
  // copy.
  open_.erase(b.Key());
  store_->Remove(b);
  return false;
}

// A bundle blocks the commit only if the previous lists had it on the device, the new lists still
// name it and its new form is absent. If A and B were present and C is new, the commit waits for
// the new A and B but not for C.
void Library::TryCommit() {
  if (!store_->pending()) return;
  bool complete = true;
  if (previous_) {
    previous_->ForEachBundle([&](const BundleEntry& old) {
      // Once one bundle is found missing the answer is settled, and the rest of the walk skips its
      // presence checks.
      if (!complete) return;
      const BundleEntry* now = content_->Bundle(old.name);
      if (now && store_->IsPresent(old) && !store_->IsPresent(*now)) complete = false;
    });
  }
  if (complete) CommitVersion();
}

// The commit comes before the cleanup, so files of the previous version are deleted only after the
// store has been told that the new one stands. Keys of running downloads are handed over with the
// current content.
void Library::CommitVersion() {
  if (!store_->pending()) return;
  store_->Commit();
  previous_.reset();
  store_->RemoveUnreferenced(*content_, Downloader::Get().BusyKeys());
  LogInfo("bundlekit: content version " + std::to_string(content_->versions().version) +
          " complete; the files only the previous lists named are removed");
}

// Does nothing without a pending version. Otherwise it rereads the lists as a start does, which
// also closes open bundles and looks for finished downloads.
void Library::RevertVersion() {
  if (!store_->pending() || simulation() || s_.dataPath.empty()) return;
  OpenInstalled();
  LogInfo("bundlekit: back to content version " + std::to_string(content_->versions().version));
}

// The flag is held twice: Fetch reads the library's settings, while the downloader has its own
// copy. Both must change together.
void Library::SetOffline(bool offline) {
  s_.offline = offline;
  Downloader::Get().set_offline(offline);
}

void Library::SetLogging(bool on) {
  s_.logging = on;
  logging.store(on);
}

void Library::SetVerifyByHash(bool on) {
  // RecoverDownloads reads this copy and the downloader gets its own, so both must be set.
  s_.verifyByHash = on;
  Downloader::Get().set_verifyByHash(on);
}

std::string Library::PlatformUrl() const {
  std::string url = s_.downloadUrl;
  // A root ending in content and one ending in content/ both lead to content/Android/ for platform
  // Android.
  if (!url.empty() && url.back() != '/') url += '/';
  return url + s_.platform + "/";
}

// The request only records the published list, without comparing. The check is kept so that the
// next CheckVersion can share its answer.
std::shared_ptr<VersionCheck> Library::Initialize() {
  if (!simulation() && !s_.dataPath.empty()) OpenInstalled();
  initial_ = Fetch(false);
  return initial_;
}

std::shared_ptr<VersionCheck> Library::CheckVersion() {
  // Taken out at once, so the answer serves a single CheckVersion, whether or not it is still
  // fresh.
  auto initial = std::move(initial_);
  initial_.reset();
  // A check that ended without a request (simulation, offline or no URL) has nothing to share, so
  // Fetch decides again with the current settings.
  if (initial && initial->req_) {
    // The age counts from the first poll that saw the answer. If that was 59 seconds ago the
    // answer is reused, at 61 seconds a new request goes out, and an answer first seen by this
    // very poll counts as new.
    bool fresh = !initial->isDone() || SteadySeconds() - initial->answeredAt_ <= kInitialAnswerFresh;
    if (fresh) {
      // The new check shares the requests but keeps its own state. Finish therefore runs again on
      // the same answer, this time with the comparison, and the reused flag keeps a failure from
      // being logged twice.
      auto check = std::shared_ptr<VersionCheck>(new VersionCheck());
      check->req_ = initial->req_;
      check->sigReq_ = initial->sigReq_;
      check->reused_ = true;
      return check;
    }
  }
  return Fetch(true);
}

// The returned check may already be done: successful in simulation, failed when offline or without
// a URL. Callers can poll it the same way in each case.
std::shared_ptr<VersionCheck> Library::Fetch(bool compare) {
  auto check = std::shared_ptr<VersionCheck>(new VersionCheck());
  check->compare_ = compare;
  if (simulation()) {
    check->done_ = check->ok_ = true;
    return check;
  }
  if (s_.offline) {
    check->done_ = true;
    check->error_ = "offline mode";
    return check;
  }
  if (s_.downloadUrl.empty()) {
    check->done_ = true;
    check->error_ = "no download URL";
    return check;
  }
  auto req = engine::net::WebRequest::Get(PlatformUrl() + "versions.json");
  req->set_timeout(s_.requestTimeout);
  req->set_maxResponseBytes(1ull << 20);  // the version list names a few manifests: 1 MB is ample
  req->Send();
  check->req_ = req;
  // Sent alongside the list rather than after it, so a signed check does not wait for two requests
  // in a row.
  if (signedContent()) {
    auto sig = engine::net::WebRequest::Get(PlatformUrl() + "versions.json.sig");
    sig->set_timeout(s_.requestTimeout);
    sig->set_maxResponseBytes(kMaxSignatureBytes);
    sig->Send();
    check->sigReq_ = sig;
  }
  return check;
}

// Signed content: the version list's bytes must carry a valid signature by one of the keys.
std::string Library::CheckSigned(VersionCheck& check) {
  // Needs the signature request to exist and the list request to have succeeded. An empty result
  // means accepted.
  if (!keyError_.empty()) return keyError_;
  auto& sig = *check.sigReq_;
  if (sig.result() != engine::net::WebRequest::Result::Success) {
    std::string why = sig.error();
    // The size limit is recognised by the request's exact message text, so a change of that
    // wording would bring the raw message back.
    if (why == "Maximum file size exceeded") why = "larger than " + std::to_string(kMaxSignatureBytes) + " bytes";
    return "no valid signature: " + sig.url() + ": " + why;
  }
  // The signature covers the answer's text as received, so it is checked before any parsing.
  std::string why = CheckSignedList(check.req_->text(), sig.text(), keys_);
  return why.empty() ? why : "refused: " + why + " (" + sig.url() + ")";
}

// Signed content: a manifest whose bundles lack a SHA-256 cannot be checked, so it is refused.
std::string Library::CheckSignedManifest(const std::string& text) {
  // Parses the text just for this check; ApplyFetched passes the original text on to the store.
  // Download and RecoverDownloads later rely on these bundle hashes.
  std::string error;
  auto m = Manifest::Parse(text, &error);
  if (!m) return error;
  for (const auto& b : m->bundles)
    if (b.sha256.empty()) return "manifest " + m->name + ": refused: bundle " + b.name + " has no SHA-256";
  return {};
}

// Each test runs only if the ones before it passed: request, signature, parsing, manifest hashes,
// platform. A failure leaves the library's last published list as it was.
void Library::Finish(VersionCheck& check) {
  auto& req = *check.req_;
  if (req.result() != engine::net::WebRequest::Result::Success) {
    std::string why = req.error();
    if (why == "Maximum file size exceeded") why = "the answer is larger than " + std::to_string(kMaxListBytes) + " bytes";
    check.error_ = "version list " + req.url() + ": " + why;
    if (!check.reused_) engine::Log::Warning("bundlekit: " + check.error_);
    return;
  }
  std::string error;
  if (check.sigReq_) error = CheckSigned(check);
  std::optional<VersionList> published;
  if (error.empty()) published = VersionList::Parse(req.text(), &error);
  if (published && check.sigReq_) {
    // One manifest without a hash rejects the whole list, since its download could not be tied to
    // the signature.
    for (const auto& ref : published->manifests)
      if (ref.sha256.empty()) {
        error = "refused: manifest " + ref.name + " has no SHA-256 in the signed list";
        published.reset();
        break;
      }
  }
  if (published && published->platform != s_.platform) {
    error = "version list is for platform " + published->platform + ", not " + s_.platform;
    published.reset();
  }
  if (!published) {
    error = "version list " + req.url() + ": " + error;
    check.error_ = error;
    if (!check.reused_) engine::Log::Warning("bundlekit: " + error);
    return;
  }
  published_ = *published;
  check.published_ = std::move(published);
  check.ok_ = true;
  // Initialize's check stops here: the published list is known, but nothing is marked as changed.
  if (!check.compare_) return;
  const VersionList& installed = content_->versions();
  for (auto& ref : check.published_->manifests) {
    const ManifestRef* have = installed.Find(ref.name);
    // A manifest is new when its name is unknown, or changed when its MD5 or size differs. If
    // lobby goes from 500 to 520 bytes, the full 520 are added, not the difference.
    if (!have || have->md5 != ref.md5 || have->size != ref.size) {
      check.changed_.push_back(ref);
      check.bytes_ += ref.size;
    }
  }
  // The count catches a removed manifest: with three installed and two unchanged ones published,
  // no manifest has changed, yet the lists are not the same.
  bool same = check.changed_.empty() && installed.version == check.published_->version &&
              installed.manifests.size() == check.published_->manifests.size();
  if (check.changed_.empty() && !same) {
    // Only the version list changed: switch at once.
    if (!ApplyFetched(*check.published_, {}, &error)) {
      check.ok_ = false;
      check.error_ = error;
    }
  }
}

// Every manifest is read and checked before the store is touched, so a failure up to there leaves
// the current content in use. Runs at the end of a manifest transfer, or directly from Finish with
// no changed manifests.
bool Library::ApplyFetched(const VersionList& versions, const std::vector<ManifestRef>& changed, std::string* error) {
  std::map<std::string, std::string> fetched;
  for (auto& ref : changed) {
    std::string path = store_->StagingPath(ref);
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Stream-buffer iterators do not change the stream's state, so this catches a file that could
    // not be opened.
    if (!in.good() && !in.eof()) {
      if (error) *error = "cannot read the downloaded manifest " + ref.name;
      return false;
    }
    if (signedContent()) {
      std::string why = CheckSignedManifest(text);
      if (!why.empty()) {
        if (error) *error = why;
        engine::Log::Warning("bundlekit: " + why);
        return false;
      }
    }
    fetched.emplace(ref.name, std::move(text));
  }
  // Both values are taken before ApplyLists, which can make the store pending. Afterwards the
  // earlier state could no longer be told.
  bool wasPending = store_->pending();
  auto before = content_;
  auto content = store_->ApplyLists(versions, fetched, error);
  if (!content) {
    if (error) engine::Log::Warning("bundlekit: " + *error);
    return false;
  }
  std::error_code ec;
  // Staged files go only after the lists were applied. Errors are ignored, as a leftover file does
  // not undo the switch.
  for (auto& ref : changed) fs::remove(store_->StagingPath(ref), ec);
  content_ = std::move(content);
  open_.clear();
  // Only the step from complete to pending sets the previous content. If version 5 is complete and
  // 6 and then 7 arrive uncommitted, it stays at 5, the last complete one.
  if (!wasPending && store_->pending()) previous_ = std::move(before);
  LogInfo("bundlekit: lists of content version " + std::to_string(content_->versions().version) + " installed");
  // If the new lists need nothing that is missing, the version is committed right away.
  TryCommit();
  return true;
}

// ---- sizes and transfers ----

void Library::AddMissing(DownloadSize& size, const BundleEntry& b) {
  size.totalBytes += b.size;
  if (simulation() || store_->IsPresent(b)) return;
  // The cap keeps the unsigned subtraction from wrapping. A partial of 300 out of 1000 leaves 700,
  // and one of 1200 leaves 0, though the bundle is still listed so that it gets finished.
  std::uint64_t partial = std::min(store_->PartialLength(b), b.size);
  size.bytesToDownload += b.size - partial;
  size.items.push_back({b.name, b.size});
}

DownloadSize Library::MeasureAssets(const std::vector<std::string>& assetPaths) {
  DownloadSize size;
  size.version = version();
  // Bundles are counted once by name across all paths: two assets sharing a 100-byte dependency
  // add 100, not 200. The views point into names held by the current content, which does not
  // change during the call.
  std::unordered_set<std::string_view> seen;
  for (auto& path : assetPaths) {
    const BundleEntry* b = content_->BundleOfAsset(path);
    if (!b) {
      if (!simulation()) LogWarning("bundlekit: no bundle holds " + path);
      continue;
    }
    for (const BundleEntry* e : content_->WithDependencies(*b))
      if (seen.insert(e->name).second) AddMissing(size, *e);
  }
  return size;
}

DownloadSize Library::MeasureGroups(const std::vector<std::string>& groups) {
  DownloadSize size;
  size.version = version();
  // A bundle reached through several groups or dependencies is counted once.
  std::unordered_set<std::string_view> seen;
  for (auto& g : groups)
    for (const BundleEntry* b : content_->BundlesOfGroup(g))
      for (const BundleEntry* e : content_->WithDependencies(*b))
        if (seen.insert(e->name).second) AddMissing(size, *e);
  return size;
}

std::shared_ptr<Transfer> Library::Download(const DownloadSize& size) {
  std::vector<TransferItem> items;
  for (auto& it : size.items) {
    // The measure holds only names and sizes, so the entry is looked up in the current lists. If
    // they changed since, the new hash and size are used.
    const BundleEntry* b = content_->Bundle(it.name);
    if (!b) continue;  // the lists changed since the measure: the bundle is gone
    if (store_->IsPresent(*b)) continue;
    TransferItem item;
    item.key = b->Key();
    item.name = b->name;
    item.size = b->size;
    item.md5 = b->md5;
    if (signedContent()) item.sha256 = b->sha256;
    item.needSha256 = signedContent();
    item.url = PlatformUrl() + "bundles/" + b->name + "@" + b->md5;
    item.partialPath = store_->PartialPath(*b);
    item.installPath = store_->InstalledPath(*b);
    // Copied because a list switch during the transfer can free the content that the pointer
    // refers to.
    BundleEntry entry = *b;
    item.install = [entry](const std::string&, std::string*) {
      Library::Get().store().Installed(entry);
      return true;
    };
    items.push_back(std::move(item));
  }
  // Finished bundles may complete a pending version. The callback reports success either way,
  // since a version that still lacks bundles does not make this transfer a failure.
  return Downloader::Get().Start(std::move(items), [](std::string*) {
    Library::Get().TryCommit();
    return true;
  });
}

double Library::Bandwidth() const { return Downloader::Get().Bandwidth(); }

// ---- queries ----

std::vector<std::string> Library::AssetPathsOfGroups(const std::vector<std::string>& groups) const {
  std::vector<std::string> out;
  // Keeps the first occurrence, so paths come out in the order of the groups asked for, without
  // duplicates.
  std::unordered_set<std::string_view> seen;
  for (auto& g : groups)
    for (const BundleEntry* b : content_->BundlesOfGroup(g))
      for (auto& a : b->assets)
        if (seen.insert(a).second) out.push_back(a);
  return out;
}

std::vector<std::string> Library::BundlesOfGroups(const std::vector<std::string>& groups) const {
  std::vector<std::string> out;
  std::unordered_set<std::string_view> seen;
  for (auto& g : groups)
    for (const BundleEntry* b : content_->BundlesOfGroup(g))
      if (seen.insert(b->name).second) out.push_back(b->name);
  return out;
}

// Looks at this bundle alone; its dependencies may still be missing.
bool Library::IsBundlePresent(std::string_view bundleName) {
  if (simulation()) return true;
  const BundleEntry* b = content_->Bundle(bundleName);
  return b && store_->IsPresent(*b);
}

// Load needs the dependencies too, so a true answer without them does not mean that the asset can
// be loaded.
bool Library::IsDownloaded(std::string_view assetPath, bool withDependencies) {
  if (simulation()) return Contains(assetPath);
  const BundleEntry* b = content_->BundleOfAsset(assetPath);
  if (!b) return false;
  if (!withDependencies) return store_->IsPresent(*b);
  for (const BundleEntry* e : content_->WithDependencies(*b))
    if (!store_->IsPresent(*e)) return false;
  return true;
}

// Outside simulation this says that the lists know the asset, not that its bundle is on the
// device. In simulation the path is checked before it is joined to the folder.
bool Library::Contains(std::string_view assetPath) const {
  if (simulation()) {
    if (!IsSafeAssetPath(assetPath)) return false;
    std::error_code ec;
    return fs::is_regular_file(s_.simulationDir + "/" + std::string(assetPath), ec);
  }
  return content_->BundleOfAsset(assetPath) != nullptr;
}

// Only the groups' own bundles are removed, not dependencies that belong elsewhere. A file that a
// running download uses is left alone, though its cached bundle is still closed.
void Library::ClearGroups(const std::vector<std::string>& groups) {
  if (simulation()) return;
  auto busy = Downloader::Get().BusyKeys();
  for (auto& g : groups)
    for (const BundleEntry* b : content_->BundlesOfGroup(g)) {
      open_.erase(b->Key());
      if (!busy.count(b->Key())) store_->Remove(*b);
    }
}

void Library::ClearAll() {
  // Transfers are dropped first, so that none writes into the folder being deleted.
  Downloader::Get().Reset();
  open_.clear();
  std::error_code ec;
  if (!s_.dataPath.empty()) fs::remove_all(s_.dataPath + "/" + s_.platform, ec);
  if (simulation() || s_.dataPath.empty()) return;
  OpenInstalled();
}

// ---- loading ----

AssetType Library::TypeOfPath(std::string_view assetPath) {
  // Endings match in any letter case, so Hero.PNG is a texture. A plain .json file falls through
  // to text; only .tpl.json is a template.
  std::string p = Lower(assetPath);
  if (EndsWith(p, ".tpl.json")) return AssetType::Template;
  for (auto ext : {".png", ".jpg", ".jpeg"})
    if (EndsWith(p, ext)) return AssetType::Texture;
  if (EndsWith(p, ".wav")) return AssetType::Audio;
  return AssetType::Text;
}

std::shared_ptr<engine::AssetBundle> Library::OpenBundleOf(std::string_view assetPath, std::string* error) {
  const BundleEntry* b = content_->BundleOfAsset(assetPath);
  if (!b) {
    *error = "no bundle holds " + std::string(assetPath);
    return nullptr;
  }
  // A missing dependency is reported by name before anything is opened, although only the asset's
  // own bundle is opened here.
  for (const BundleEntry* e : content_->WithDependencies(*b))
    if (!store_->IsPresent(*e)) {
      *error = "bundle " + e->name + " is not downloaded";
      return nullptr;
    }
  // A cached bundle that is no longer loaded is not returned; it is opened again and replaced
  // below.
  if (auto it = open_.find(b->Key()); it != open_.end() && it->second->isLoaded()) return it->second;
  auto bundle = engine::AssetBundle::LoadFromFile(store_->ReadablePath(*b), error);
  if (!bundle) {
    // If the installed file is damaged, that reason replaces the open error. If its hash is right,
    // the original error stays.
    std::string why;
    *error = "bundle " + b->name + ": " + (CheckInstalledFile(*b, &why) ? *error : why);
    return nullptr;
  }
  // With 64 bundles cached, opening another empties the cache and leaves just the new one. Callers
  // hold their own shared pointer, so a bundle in use survives this.
  if (open_.size() >= kMaxOpenBundles) open_.clear();
  open_[b->Key()] = bundle;
  return bundle;
}

namespace {

// The asset as the asked type: any asset reads as its bytes; other types must match its kind.
std::shared_ptr<engine::Object> AsType(std::shared_ptr<engine::Object> object, AssetType type) {
  // A failed cast gives null, and so does a null object. The callers turn that into an error.
  switch (type) {
    case AssetType::Any: return object;
    case AssetType::Text: return std::dynamic_pointer_cast<engine::TextAsset>(object);
    case AssetType::Template: return std::dynamic_pointer_cast<engine::Template>(object);
    case AssetType::Texture: return std::dynamic_pointer_cast<engine::Texture2D>(object);
    case AssetType::Audio: return std::dynamic_pointer_cast<engine::AudioClip>(object);
  }
  return nullptr;
}

}  // namespace

AssetHandle Library::LoadFromFolder(std::string_view assetPath, AssetType type, std::string* error) {
  if (!IsSafeAssetPath(assetPath)) {
    *error = "refused asset path";
    return nullptr;
  }
  std::string path(assetPath);
  auto bytes = engine::ReadFile(s_.simulationDir + "/" + path);
  if (!bytes) {
    *error = "no such file in " + s_.simulationDir;
    return nullptr;
  }
  // Asking for text skips decoding, so a .tpl.json file comes back as its raw bytes. Otherwise the
  // ending picks the decoder and the asked type is checked later: a .png asked for as audio is
  // decoded, then refused.
  AssetType kind = type == AssetType::Text ? AssetType::Text : TypeOfPath(assetPath);
  std::string name = engine::AssetBundle::AssetName(path);
  std::shared_ptr<engine::Object> object;
  switch (kind) {
    case AssetType::Template: {
      // Parsing runs without exceptions and marks bad input as discarded. An empty string from
      // Validate means the template is accepted.
      auto j = engine::Json::parse(*bytes, nullptr, false);
      *error = j.is_discarded() ? "not valid JSON" : engine::Template::Validate(j);
      if (error->empty()) object = std::make_shared<engine::Template>(path, std::move(j));
      break;
    }
    case AssetType::Texture:
      if (auto t = engine::Texture2D::Decode(*bytes, error)) {
        t->set_name(name);
        object = t;
      }
      break;
    case AssetType::Audio: object = engine::AudioClip::DecodeWav(*bytes, name, error); break;
    default: object = std::make_shared<engine::TextAsset>(name, std::move(*bytes)); break;
  }
  if (!object) return nullptr;
  auto a = std::make_shared<Asset>();
  a->path = path;
  // The kind found is stored rather than the asked type, so a handle asked for as Any still tells
  // what it holds.
  a->type = kind;
  a->object = AsType(object, type);
  if (!a->object) {
    *error = "not of the asked type";
    return nullptr;
  }
  a->tmpl = std::dynamic_pointer_cast<engine::Template>(a->object);
  return a;
}

// Errors from both sources end in one warning and a null handle; none is thrown from here.
AssetHandle Library::Load(std::string_view assetPath, AssetType type) {
  std::string error;
  AssetHandle h;
  if (simulation()) {
    h = LoadFromFolder(assetPath, type, &error);
  } else if (auto bundle = OpenBundleOf(assetPath, &error)) {
    std::string path(assetPath);
    std::shared_ptr<engine::Object> object;
    // Text asked for a path of another kind takes the raw bytes from the bundle, as LoadFromFolder
    // does, so Hero.png can be read undecoded.
    if (type == AssetType::Text && TypeOfPath(assetPath) != AssetType::Text) {
      if (auto bytes = bundle->LoadBytes(path))
        object = std::make_shared<engine::TextAsset>(engine::AssetBundle::AssetName(path), std::move(*bytes));
    } else {
      object = AsType(bundle->LoadAsset(path), type);
    }
    if (object) {
      h = std::make_shared<Asset>();
      h->path = path;
      h->type = type == AssetType::Any ? TypeOfPath(assetPath) : type;
      h->object = std::move(object);
      h->tmpl = std::dynamic_pointer_cast<engine::Template>(h->object);
    } else {
      error = bundle->Contains(path) ? "damaged, or not of the asked type" : "not in its bundle";
      // The file is hashed only when the bundle lists the asset but could not give it. An intact
      // file points to a wrong type or bad asset data, and the first message stays.
      if (const BundleEntry* b = content_->BundleOfAsset(assetPath); b && bundle->Contains(path)) {
        std::string why;
        if (!CheckInstalledFile(*b, &why)) error = "bundle " + b->name + " is damaged: " + why;
      }
    }
  }
  if (!h) engine::Log::Warning("bundlekit: cannot load " + std::string(assetPath) + ": " + error);
  return h;
}

void Library::LoadAsync(std::string_view assetPath, AssetType type, std::function<void(AssetHandle)> done) {
  // Requests made before the pump runs share one posted call. The callback is not run inside this
  // function, even if the load is bound to fail.
  loads_.push_back({std::string(assetPath), type, std::move(done)});
  if (loadPumpQueued_) return;
  loadPumpQueued_ = true;
  engine::Player::Post([] { Library::Get().PumpLoads(); });
}

void Library::PumpLoads() {
  // The flag is cleared and the queue moved out before any callback runs. A callback may then call
  // LoadAsync again: its request goes into a new batch with its own pump instead of changing the
  // list being walked.
  loadPumpQueued_ = false;
  auto loads = std::move(loads_);
  loads_.clear();
  for (auto& l : loads) {
    AssetHandle h = Load(l.path, l.type);
    if (l.done) l.done(h);
  }
}

void Library::Release(const AssetHandle& handle) {
  // Copies of a handle share one asset, so releasing any copy empties them all, and a second
  // release does nothing. The path and type stay readable, and the object lives on if others hold
  // it.
  if (!handle || handle->released) return;
  handle->released = true;
  handle->object.reset();
  handle->tmpl.reset();
}

}  // namespace bundlekit
