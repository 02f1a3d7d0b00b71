/*
 * Turns the update endpoint's JSON answer into a record and builds a content path from it.
 * FromJson parses the text, lowers each key and hands the value to TakeString or TakeInt, which
 * check its kind before writing the field. The first bad value throws, so a caller gets a whole
 * record or none.
 */
#include "client/base/HotUpdateData.h"

#include "engine/core/JsonDepth.h"

#include <cctype>
#include <limits>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "client/base/AppConst.h"

namespace {

std::string Lower(std::string s) {
  // tolower is undefined for negative values, so a byte above 127 goes through unsigned char
  // first.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

void TakeString(const nlohmann::json& v, const std::string& key, std::string& out) {
  // Null counts as missing: the field keeps its default.
  if (v.is_null()) return;
  if (!v.is_string()) throw std::runtime_error("hot-update record: " + key + " is not a string");
  out = v.get<std::string>();
}

void TakeInt(const nlohmann::json& v, const std::string& key, int& out) {
  if (v.is_null()) return;
  if (!v.is_number_integer())
    throw std::runtime_error("hot-update record: " + key + " is not an integer");
  // The parser holds non-negative integers as unsigned: 2147483647 passes here and 3000000000
  // throws, while negatives take the signed branch below.
  if (v.is_number_unsigned()) {
    auto u = v.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
      throw std::runtime_error("hot-update record: " + key + " is out of range");
    out = static_cast<int>(u);
    return;
  }
  auto n = v.get<std::int64_t>();
  if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
    throw std::runtime_error("hot-update record: " + key + " is out of range");
  out = static_cast<int>(n);
}

}  // namespace

HotUpdateData HotUpdateData::FromJson(const std::string& text) {
  auto doc = engine::json::ParseBounded(text);  // outside input: nesting bounded
  if (doc.is_discarded() || !doc.is_object()) throw std::runtime_error("hot-update record is not a JSON object");
  HotUpdateData d;
  // When two keys differ only in letter case, the one visited last wins, unless its value is null.
  for (const auto& [key, value] : doc.items()) {
    std::string k = Lower(key);
    if (k == "minversion") TakeString(value, key, d.MinVersion);
    else if (k == "version") TakeString(value, key, d.Version);
    else if (k == "minsvnversion") TakeInt(value, key, d.MinSvnVersion);
    else if (k == "svnversion") TakeInt(value, key, d.SvnVersion);
    else if (k == "downloadurl") TakeString(value, key, d.DownLoadURL);
    else if (k == "serverurl") TakeString(value, key, d.ServerURL);
    else if (k == "bdicpath") TakeString(value, key, d.BDicPath);
    else if (k == "vdic") TakeString(value, key, d.VDic);
  }
  return d;
}

std::string HotUpdateData::ToString() const {
  return "MinVersion: " + MinVersion + " \n Version:" + Version + "\n ServerURL:" + ServerURL +
         "\n BDicPath:" + BDicPath + "\n MinSvnVersion:" + std::to_string(MinSvnVersion) +
         "\n SvnVersion:" + std::to_string(SvnVersion) + "\n DownLoadURL:" + DownLoadURL;
}

std::string HotUpdateData::GetBundlePath() const {
  // Nothing separates ServerURL from BDicPath, so one must bring the slash: "root/" and "dic"
  // start the path with "root/dic/".
  return ServerURL + BDicPath + "/" + KelvoraAppUtil::osDir + "/";
}
