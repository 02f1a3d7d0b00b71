/*
 * Turns a content folder into zipped bundles, manifests that describe them, a version list that
 * describes the manifests, and an update record. Publish first checks the options and the signing
 * key, then sorts the assets into bundles by path and attaches groups and dependencies. Only after
 * that does it write, from the bottom up, because each level holds the sizes and digests of the
 * one below. Bundles and manifests carry their MD5 in the file name, so a changed one gets a new
 * file beside the old. A failure ends the run and leaves the files written so far in place.
 */
#include "tools/publish/Publisher.h"

#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "bundlekit/Formats.h"
#include "bundlekit/Md5.h"
#include "bundlekit/Signature.h"
#include "tools/publish/Signing.h"

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace publish {

namespace {

// This file lies under Assets/ and so is also packed as an ordinary asset, into arts/config.zip;
// kDependencies lies beside Assets/ and is only read.
constexpr const char* kGroupConfig = "Assets/Arts/Config/Runtime/GroupInfoConfig.asset";
constexpr const char* kDependencies = "BundleDependencies.json";
// Every entry carries this time (1 January 2000, local DOS time), so archives do not depend on
// when their files were touched.
constexpr zip_uint16_t kDosTime = 0, kDosDate = ((2000 - 1980) << 9) | (1 << 5) | 1;

// Changes ASCII letters only, whatever the locale, so the bytes of UTF-8 names pass through
// untouched.
std::string Lower(std::string s) {
  for (auto& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

bool ReadAll(const fs::path& p, std::string& out) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// Writes a neighbouring .tmp file and renames it over the target, so a reader finds the old
// content or the new, not a half-written file. A failure to create the folder is not checked here
// because opening the .tmp file then fails too.
bool WriteAtomically(const fs::path& p, const std::string& data, std::string* error) {
  std::error_code ec;
  fs::create_directories(p.parent_path(), ec);
  fs::path tmp = p;
  tmp += ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    if (!out.good()) {
      *error = "cannot write " + tmp.string();
      return false;
    }
  }
  fs::rename(tmp, p, ec);
  if (ec) {
    *error = "cannot write " + p.string() + ": " + ec.message();
    return false;
  }
  return true;
}

// Publish fills in the name, assets, groups and dependencies; bytes and md5 stay empty until
// BuildZip has run. The sets drop duplicates and give a fixed order in the manifest.
struct Bundle {
  std::string name;
  std::vector<std::string> assets;  // sorted
  std::set<std::string> groups, dependencies;
  std::string bytes, md5;
};

// Packs the bundle's assets into the scratch file, reads the archive back into b.bytes and sets
// b.md5. Entry order, time, mode and compression level are all fixed, so that unchanged assets
// give the same digest and thus the same file name.
bool BuildZip(const fs::path& contentDir, Bundle& b, const fs::path& scratch, std::string* error) {
  std::error_code ec;
  fs::create_directories(scratch.parent_path(), ec);
  fs::remove(scratch, ec);
  int code = 0;
  zip_t* z = zip_open(scratch.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!z) {
    *error = "cannot create " + scratch.string();
    return false;
  }
  std::vector<std::string> datas(b.assets.size());  // alive until zip_close
  for (std::size_t i = 0; i < b.assets.size(); ++i) {
    if (!ReadAll(contentDir / b.assets[i], datas[i])) {
      *error = "cannot read " + b.assets[i];
      zip_discard(z);
      return false;
    }
    // The final 0 means libzip neither copies nor frees the buffer. It reads the data in
    // zip_close, so datas must not be resized or changed before then.
    zip_source_t* src = zip_source_buffer(z, datas[i].data(), datas[i].size(), 0);
    zip_int64_t idx = src ? zip_file_add(z, b.assets[i].c_str(), src, ZIP_FL_ENC_UTF_8) : -1;
    if (idx < 0) {
      // zip_file_add takes over the source only when it succeeds; after a failure it is still ours
      // to free.
      if (src) zip_source_free(src);
      *error = "cannot add " + b.assets[i] + ": " + zip_strerror(z);
      zip_discard(z);
      return false;
    }
    auto u = static_cast<zip_uint64_t>(idx);
    zip_set_file_compression(z, u, ZIP_CM_DEFLATE, 6);
    zip_file_set_dostime(z, u, kDosTime, kDosDate, 0);
    // Unix keeps the file mode in the upper 16 bits: 0100644 is a regular file with mode 0644.
    zip_file_set_external_attributes(z, u, 0, ZIP_OPSYS_UNIX, 0100644u << 16);
  }
  if (zip_close(z) != 0) {
    *error = "cannot write " + scratch.string() + ": " + zip_strerror(z);
    // A failed zip_close leaves the archive open, so it still has to be discarded.
    zip_discard(z);
    return false;
  }
  if (!ReadAll(scratch, b.bytes)) {
    *error = "cannot read back " + scratch.string();
    return false;
  }
  fs::remove(scratch, ec);
  b.md5 = bundlekit::Md5::Of(b.bytes);
  return true;
}

}  // namespace

std::string BundleOf(const std::string& assetPath) {
  if (assetPath.rfind("Assets/", 0) != 0) return {};
  std::vector<std::string> parts;
  // 7 is the length of "Assets/". The loop collects folder names only; what follows the last slash
  // is the file name and does not count.
  std::size_t start = 7;
  while (true) {
    auto slash = assetPath.find('/', start);
    if (slash == std::string::npos) break;
    parts.push_back(assetPath.substr(start, slash - start));
    start = slash + 1;
  }
  if (parts.empty()) return "assets.zip";                     // Assets/<file>
  if (parts[0] == "Scripts_lua") return "scripts_lua.zip";    // every script in one bundle
  // Scripts_lua is tested before this, so its direct files and its subfolders end up in the same
  // bundle. Deeper folders do not split a bundle either: Assets/Arts/UI/a.png and
  // Assets/Arts/UI/x/b.png both go to arts/ui.zip.
  if (parts.size() == 1) return Lower(parts[0]) + ".zip";     // Assets/<A>/<file>
  return Lower(parts[0]) + "/" + Lower(parts[1]) + ".zip";    // Assets/<A>/<B>/...
}

Result Publish(const Options& o) {
  Result r;
  auto fail = [&](std::string why) {
    r.error = std::move(why);
    return r;
  };
  fs::path content(o.contentDir);
  std::error_code ec;
  if (!fs::is_directory(content / "Assets", ec)) return fail(o.contentDir + " has no Assets folder");
  if (!bundlekit::IsSafeName(o.platform) || o.platform.find('/') != std::string::npos)
    return fail("bad platform name " + o.platform);
  if (!o.signKey.empty()) {
    // The private key must never be published: not inside either folder, and readable by its owner only.
    auto inside = [&](const std::string& dir) {
      auto key = fs::weakly_canonical(o.signKey, ec).generic_string(), folder = fs::weakly_canonical(dir, ec).generic_string();
      // The added slash keeps a sibling such as /data/outkeys from counting as inside /data/out.
      return !folder.empty() && key.rfind(folder + "/", 0) == 0;
    };
    if (inside(o.outDir) || inside(o.contentDir)) return fail("the signing key " + o.signKey + " is inside a published folder");
    auto perms = fs::status(o.signKey, ec).permissions();
    if (ec) return fail("cannot read the signing key " + o.signKey);
    // Any permission bit for group or others is enough to refuse: 0600 and 0400 pass, 0640 does
    // not.
    if ((perms & (fs::perms::group_all | fs::perms::others_all)) != fs::perms::none)
      return fail("the signing key " + o.signKey + " is readable by others (it must be mode 0600)");
    // A trial signature, thrown away, shows that the key loads and can sign before anything is
    // written.
    if (!SignList(o.signKey, "", &r.error)) return r;
  }

  // Every file under Assets/, in name order; hidden files and editor side files stay out.
  std::vector<std::string> assets;
  // An error while stepping sets ec and ends the loop; the check after it turns that into a
  // failure, so a partial listing is not published.
  for (auto it = fs::recursive_directory_iterator(content / "Assets", ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    std::string fname = it->path().filename().string();
    if (!fname.empty() && fname[0] == '.') {
      // Skipping the entry alone would still descend into a hidden folder.
      if (it->is_directory()) it.disable_recursion_pending();
      continue;
    }
    if (!it->is_regular_file()) continue;
    if (it->path().extension() == ".meta") continue;
    std::string rel = fs::relative(it->path(), content).generic_string();
    if (!bundlekit::IsSafeAssetPath(rel)) return fail("refused asset path " + rel);
    assets.push_back(rel);
  }
  if (ec) return fail("cannot list " + o.contentDir + ": " + ec.message());
  // Directory order is unspecified. This order carries over into the zip entries and the
  // manifests' asset lists, and so into their digests.
  std::sort(assets.begin(), assets.end());

  std::map<std::string, Bundle> bundles;
  for (auto& a : assets) {
    std::string name = BundleOf(a);
    if (!bundlekit::IsSafeName(name)) return fail("asset " + a + " gives the bundle name " + name + ", which is not allowed");
    auto& b = bundles[name];
    b.name = name;
    b.assets.push_back(a);
  }
  // Two folders that differ only in letter case would share a bundle name: refuse.
  {
    std::map<std::string, std::string> folderOf;
    for (auto& a : assets) {
      std::string folder = fs::path(a).parent_path().generic_string();
      std::string key = Lower(folder);
      // emplace keeps the first spelling seen for a key. Assets/Arts/UI and Assets/Arts/ui share
      // one key, so the second one is refused.
      auto [it, fresh] = folderOf.emplace(key, folder);
      if (!fresh && it->second != folder) return fail("folders " + it->second + " and " + folder + " differ only in letter case");
    }
  }

  // Groups: each group names asset path prefixes; a bundle belongs to every group one of its
  // assets falls under.
  std::string text;
  std::vector<std::pair<std::string, std::vector<std::string>>> groupPaths;
  std::vector<std::string> preloadGroups;
  // The group file is optional: without it no bundle has a group and nothing counts as preload.
  if (ReadAll(content / kGroupConfig, text)) {
    Json g = Json::parse(text, nullptr, false);
    if (g.is_discarded() || !g.is_object()) return fail(std::string(kGroupConfig) + " is not a JSON object");
    for (auto& e : g.value("allGroup", Json::array())) {
      if (!e.is_object() || !e.contains("GroupName") || !e["GroupName"].is_string())
        return fail(std::string(kGroupConfig) + ": a group without a GroupName");
      std::string name = e["GroupName"].get<std::string>();
      if (!bundlekit::IsSafeAssetPath(name)) return fail("bad group name " + name);
      std::vector<std::string> paths;
      for (auto& p : e.value("Paths", Json::array()))
        if (p.is_string()) paths.push_back(p.get<std::string>());
      groupPaths.emplace_back(name, std::move(paths));
    }
    for (auto& p : g.value("preloadGroup", Json::array()))
      if (p.is_string()) preloadGroups.push_back(p.get<std::string>());
  }
  // Prefixes are compared as plain text, so Assets/Arts/UI also matches Assets/Arts/UIKit/a.png
  // unless it ends in a slash. Empty prefixes are skipped, since they would match every asset.
  for (auto& [name, b] : bundles)
    for (auto& [group, prefixes] : groupPaths)
      for (auto& a : b.assets)
        for (auto& p : prefixes)
          if (!p.empty() && a.rfind(p, 0) == 0) b.groups.insert(group);

  if (ReadAll(content / kDependencies, text)) {
    Json d = Json::parse(text, nullptr, false);
    if (d.is_discarded() || !d.is_object()) return fail(std::string(kDependencies) + " is not a JSON object");
    // Keys and values are full bundle names such as arts/ui.zip, and both ends must be bundles of
    // this run.
    for (auto& [name, deps] : d.items()) {
      auto it = bundles.find(name);
      if (it == bundles.end()) return fail(std::string(kDependencies) + ": no bundle " + name);
      for (auto& dep : deps) {
        if (!dep.is_string() || !bundles.count(dep.get<std::string>()))
          return fail(std::string(kDependencies) + ": " + name + " depends on an unknown bundle");
        it->second.dependencies.insert(dep.get<std::string>());
      }
    }
  }

  fs::path out(o.outDir);
  fs::path platformDir = out / o.platform;
  fs::path scratch = out / ".publish.tmp.zip";
  std::map<std::string, bundlekit::Manifest> manifests;
  for (auto& [name, b] : bundles) {
    if (!BuildZip(content, b, scratch, &r.error)) return r;
    fs::path file = platformDir / "bundles" / (name + "@" + b.md5);
    // The name holds the digest of the content, so a file already there is kept and not rewritten.
    if (!fs::exists(file, ec) && !WriteAtomically(file, b.bytes, &r.error)) return r;
    // The manifest is named after the first part of the bundle name: arts/ui.zip and arts.zip both
    // go into the manifest arts. Only the second still has .zip to cut off.
    std::string manifestName = name.substr(0, name.find('/'));
    if (manifestName.size() > 4 && manifestName.compare(manifestName.size() - 4, 4, ".zip") == 0)
      manifestName.resize(manifestName.size() - 4);
    auto& m = manifests[manifestName];
    m.name = manifestName;
    bundlekit::BundleEntry e;
    e.name = name;
    e.size = b.bytes.size();
    e.md5 = b.md5;
    e.sha256 = bundlekit::Sha256Hex(b.bytes);
    e.dependencies.assign(b.dependencies.begin(), b.dependencies.end());
    e.groups.assign(b.groups.begin(), b.groups.end());
    e.assets = b.assets;
    m.bundles.push_back(std::move(e));
    ++r.bundles;
    r.assets += b.assets.size();
  }

  bundlekit::VersionList versions;
  versions.platform = o.platform;
  versions.version = o.version;
  std::map<std::string, std::string> manifestTexts;
  for (auto& [name, m] : manifests) {
    std::string t = m.Serialize();
    std::string md5 = bundlekit::Md5::Of(t);
    // Size and digests are taken from the same text that is written below, so t may be moved away
    // only after both uses.
    versions.manifests.push_back({name, t.size(), md5, bundlekit::Sha256Hex(t)});
    fs::path file = platformDir / "manifests" / (name + "@" + md5 + ".json");
    if (!fs::exists(file, ec) && !WriteAtomically(file, t, &r.error)) return r;
    manifestTexts[name] = std::move(t);
    ++r.manifests;
  }
  std::string vtext = versions.Serialize();
  // The signature of exactly these bytes goes beside the list, just before it.
  fs::path sigFile = platformDir / "versions.json.sig";
  if (!o.signKey.empty()) {
    auto sig = SignList(o.signKey, vtext, &r.error);
    if (!sig || !WriteAtomically(sigFile, *sig, &r.error)) return r;
  } else {
    fs::remove(sigFile, ec);  // a signature of an older list would only mislead
  }
  // The version list goes last: a client never sees a list whose files are not there yet.
  if (!WriteAtomically(platformDir / "versions.json", vtext, &r.error)) return r;

  // The ordered JSON type keeps the fields in the order they are set here.
  Json record;
  record["MinVersion"] = o.minAppVersion.empty() ? o.appVersion : o.minAppVersion;
  record["Version"] = o.appVersion;
  // Any negative minVersion falls back to version: with version 7 and minVersion -1 both fields
  // are 7, while 0 stays 0.
  record["MinSvnVersion"] = o.minVersion < 0 ? o.version : o.minVersion;
  record["SvnVersion"] = o.version;
  record["DownLoadURL"] = o.downloadUrl;
  record["ServerURL"] = o.serverUrl;
  record["BDicPath"] = o.bundlePath;
  record["VDic"] = o.baseUrl;
  if (!WriteAtomically(out / "HotUpdate.txt", record.dump(1) + "\n", &r.error)) return r;

  if (!o.shipDir.empty()) {
    fs::path ship(o.shipDir);
    // Shipped copies have plain names without a digest, so a later run replaces them.
    for (auto& [name, t] : manifestTexts)
      if (!WriteAtomically(ship / "manifests" / (name + ".json"), t, &r.error)) return r;
    if (!WriteAtomically(ship / "versions.json", vtext, &r.error)) return r;
    std::set<std::string> shipped(preloadGroups.begin(), preloadGroups.end());
    for (auto& [name, b] : bundles) {
      bool inPreload = false;
      // One preload group is enough for a bundle to be shipped. A preload name that no bundle has
      // matches nothing and raises no error.
      for (auto& g : b.groups) inPreload = inPreload || shipped.count(g);
      if (inPreload && !WriteAtomically(ship / name, b.bytes, &r.error)) return r;
    }
  }
  // Set only here, so every earlier return reports failure.
  r.ok = true;
  return r;
}

}  // namespace publish
