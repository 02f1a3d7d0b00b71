/*
 * Keeps typed preferences in a process-wide map behind one lock, with a JSON file as the lasting
 * copy. Load fills the map and remembers the path; the setters and deletes change memory only and
 * raise the dirty flag; Save writes the whole map back through WriteFileAtomic and lowers the
 * flag. Save therefore needs an earlier Load, even of a file that does not exist yet. A file that
 * cannot be parsed goes to KeepDamaged, and the store carries on empty.
 */
#include "engine/core/Prefs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <variant>

#include "engine/core/Log.h"

namespace engine {

namespace {

using Value = std::variant<int, float, std::string>;

// One lock over the store: the player's quit watchdog may save it from its own thread while the
// main thread is stuck in a script (everything else uses it from the main thread).
struct Store {
  std::recursive_mutex mu;
  std::map<std::string, Value> values;
  bool dirty = false;
};

Store& St() {
  static Store s;
  return s;
}

// write may take fewer bytes than asked: if it takes 4 of 10, the pointer moves on by 4 and 6
// remain. A call interrupted by a signal is repeated; another error returns false with errno still
// set for the caller.
bool WriteAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

}  // namespace

bool WriteFileAtomic(const std::string& path, const std::string& data, std::string* error) {
  namespace fs = std::filesystem;
  auto fail = [&](const std::string& what) {
    if (error) *error = what + ": " + std::strerror(errno);
    return false;
  };
  fs::path target(path);
  std::error_code ec;
  // ec is not looked at: if the folder could not be made, the open below fails and gives the
  // reason.
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
  // Beside the target, so the rename stays within one file system and can replace the target in
  // one step.
  std::string tmp = path + ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return fail("open " + tmp);
  // The data must reach the disk before the rename, or a crash could leave the final name on an
  // incomplete file.
  if (!WriteAll(fd, data.data(), data.size()) || ::fsync(fd) != 0) {
    // close and unlink may change errno, which fail turns into the message.
    int saved = errno;
    ::close(fd);
    ::unlink(tmp.c_str());
    errno = saved;
    return fail("write " + tmp);
  }
  ::close(fd);
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    int saved = errno;
    ::unlink(tmp.c_str());
    errno = saved;
    return fail("rename " + tmp);
  }
  std::string dir = target.has_parent_path() ? target.parent_path().string() : ".";
  // The rename is a change to the folder, so the folder is synced too for the new name to outlast
  // a power loss.
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

namespace {

// Sets a damaged store aside as path.bad; the ones set aside before move one number up
// (path.bad -> path.bad.1 -> ...), and the oldest beyond kKeptDamaged is deleted.
bool KeepDamaged(const std::string& path) {
  std::error_code ec;
  auto name = [&](int n) { return n == 0 ? path + ".bad" : path + ".bad." + std::to_string(n); };
  // With five kept, the names run from .bad to .bad.4. The last is deleted, then 3 moves to 4, 2
  // to 3 and so on down to 0; the other direction would overwrite each file before it had moved.
  std::filesystem::remove(name(Prefs::kKeptDamaged - 1), ec);
  for (int n = Prefs::kKeptDamaged - 2; n >= 0; --n)
    if (std::filesystem::exists(name(n), ec)) std::filesystem::rename(name(n), name(n + 1), ec);
  std::filesystem::rename(path, name(0), ec);
  return !ec;
}

}  // namespace

bool Prefs::Load(const std::string& path) {
  std::lock_guard<std::recursive_mutex> lock(St().mu);
  auto& s = St();
  // Set before the file is read, so Save has a target even when the file is missing or damaged.
  path_ = path;
  s.values.clear();
  s.dirty = false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return true;  // nothing stored yet
  std::stringstream buf;
  buf << in.rdbuf();
  // A temporary file left by a torn write is ignored: the store itself is always whole.
  try {
    auto doc = nlohmann::json::parse(buf.str());
    if (!doc.is_object() || !doc.contains("values") || !doc["values"].is_object())
      throw std::runtime_error("not a preference store");
    for (auto& [key, entry] : doc["values"].items()) {
      // An entry is an object with one member named after its type, such as {"int": 3}. One of
      // another shape is skipped, and so is absent from the file after the next Save.
      if (!entry.is_object() || entry.size() != 1) continue;
      auto it = entry.begin();
      if (it.key() == "int" && it->is_number_integer())
        s.values[key] = it->get<int>();
      else if (it.key() == "float" && it->is_number())
        s.values[key] = it->get<float>();
      else if (it.key() == "string" && it->is_string())
        s.values[key] = it->get<std::string>();
    }
    return true;
  } catch (const std::exception& e) {
    Log::Error("Prefs: " + path + " is damaged (" + e.what() + "); it is kept as " + path + ".bad" +
               (KeepDamaged(path) ? "" : " (could not be set aside)"));
    s.values.clear();
    return false;
  }
}

void Prefs::SetInt(const std::string& key, int value) {
  std::lock_guard<std::recursive_mutex> lock(St().mu);
  St().values[key] = value;
  St().dirty = true;
}
void Prefs::SetFloat(const std::string& key, float value) {
  std::lock_guard<std::recursive_mutex> lock(St().mu);
  St().values[key] = value;
  St().dirty = true;
}
void Prefs::SetString(const std::string& key, const std::string& value) {
  std::lock_guard<std::recursive_mutex> lock(St().mu);
  St().values[key] = value;
  St().dirty = true;
}

int Prefs::GetInt(const std::string& key, int defaultValue) {
  std::lock_guard<std::recursive_mutex> lock(St().mu);
  auto it = St().values.find(key);
  if (it == St().values.end()) return defaultValue;
  if (auto* v = std::get_if<int>(&it->second)) return *v;
  return defaultValue;
}

float Prefs::GetFloat(const std::string& key, float defaultValue) {
  std::lock_guard<std::recursive_mutex> lock(St().mu);
  auto it = St().values.find(key);
  if (it == St().values.end()) return defaultValue;
  if (auto* v = std::get_if<float>(&it->second)) return *v;
  return defaultValue;
}

std::string Prefs::GetString(const std::string& key, const std::string& defaultValue) {
  std::lock_guard<std::recursive_mutex> lock(St().mu);
  auto it = St().values.find(key);
  if (it == St().values.end()) return defaultValue;
  if (auto* v = std::get_if<std::string>(&it->second)) return *v;
  return defaultValue;
}

bool Prefs::HasKey(const std::string& key) {
  std::lock_guard<std::recursive_mutex> lock(St().mu); return St().values.count(key) > 0; }

void Prefs::DeleteKey(const std::string& key) {
  std::lock_guard<std::recursive_mutex> lock(St().mu);
  // Deleting a key that is not there changes nothing, so the flag stays as it was.
  if (St().values.erase(key)) St().dirty = true;
}

void Prefs::DeleteAll() {
  std::lock_guard<std::recursive_mutex> lock(St().mu);
  St().values.clear();
  St().dirty = true;
}

std::vector<std::string> Prefs::Keys() {
  std::lock_guard<std::recursive_mutex> lock(St().mu);
  std::vector<std::string> out;
  for (auto& [k, v] : St().values) out.push_back(k);
  return out;
}

bool Prefs::Save() {
  std::lock_guard<std::recursive_mutex> lock(St().mu);
  auto& s = St();
  if (path_.empty()) {
    Log::Error("Prefs: no store file was loaded; nothing saved");
    return false;
  }
  // Starts as an object rather than null, so an empty store is written as {} and passes the check
  // in Load.
  nlohmann::json values = nlohmann::json::object();
  for (auto& [key, v] : s.values) {
    // The type is written with the value, since a bare JSON number would not tell Load which
    // getter it belongs to.
    if (auto* i = std::get_if<int>(&v))
      values[key] = {{"int", *i}};
    else if (auto* f = std::get_if<float>(&v))
      values[key] = {{"float", *f}};
    else
      values[key] = {{"string", std::get<std::string>(v)}};
  }
  nlohmann::json doc = {{"format", 1}, {"values", values}};
  std::string error;
  if (!WriteFileAtomic(path_, doc.dump(1), &error)) {
    Log::Error("Prefs: couldn't save " + path_ + ": " + error);
    return false;
  }
  // Reached only after a successful write: a failed save leaves the store dirty.
  s.dirty = false;
  return true;
}

bool Prefs::dirty() {
  std::lock_guard<std::recursive_mutex> lock(St().mu); return St().dirty; }

void Prefs::Reset() {
  std::lock_guard<std::recursive_mutex> lock(St().mu);
  St().values.clear();
  St().dirty = false;
  path_.clear();
}

}  // namespace engine
