/*
 * Appends text to one log file at a time, wraps basic file and folder operations, and uploads byte
 * ranges of files. Write keeps its stream open between calls, and mLogFile and mLastFileName
 * describe that stream together, so CloseLogFile resets both. The two upload methods close the
 * stream when it may be the file they read, fetch the bytes through ReadRange, and send them as a
 * form or as JSON. File system errors come back as return values, since the calls use error codes
 * instead of exceptions.
 */
#include "client/services/GameLogUtil.h"

#include <filesystem>
#include <nlohmann/json.hpp>
#include <system_error>

#include "client/base/Logger.h"
#include "client/net/http/KelvoraHttpClient.h"
#include "engine/core/Application.h"
#include "engine/net/WebRequest.h"

namespace fs = std::filesystem;

namespace {

// Narrows the half-open range a to b from both ends; for a 7-character " a.txt " it ends at 1 and
// 6, and substr takes 5 characters. Text of blanks alone ends with a equal to b and gives an empty
// string.
std::string TrimBlanks(std::string s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
  std::size_t a = 0, b = s.size();
  while (a < b && blank(s[a])) ++a;
  while (b > a && blank(s[b - 1])) --b;
  return s.substr(a, b - a);
}

}  // namespace

void GameLogUtil::Write(const std::string& file, const std::string& content) {
  if (!mLastFileName || *mLastFileName != file || !mLogFile) {
    CloseLogFile();
    // The stream stays local until it has opened. After a failure both members are still empty
    // from CloseLogFile, so the next Write tries to open the file again.
    auto stream = std::make_unique<std::ofstream>(mRootPath + file, std::ios::binary | std::ios::app);
    if (!*stream) {
      Logger::Error("GameLogUtil.Write: cannot open " + mRootPath + file);
      return;
    }
    mLogFile = std::move(stream);
    mLastFileName = file;
  }
  *mLogFile << content << '\n';
  mLogFile->flush();
  if (!*mLogFile) Logger::Error("GameLogUtil.Write: cannot write " + mRootPath + file);
}

// Does nothing harmful when no file is open. The name is reset last because the error message
// needs it.
void GameLogUtil::CloseLogFile() {
  if (mLogFile) {
    mLogFile->close();
    if (mLogFile->fail()) Logger::Error("GameLogUtil.CloseLogFile: closing " + mRootPath + mLastFileName.value_or("") + " failed");
  }
  mLogFile.reset();
  mLastFileName.reset();
}

std::int64_t GameLogUtil::GetFileLength(const std::string& file) {
  std::error_code ec;
  if (mLogFile && mLastFileName && *mLastFileName == file) mLogFile->flush();
  auto size = fs::file_size(mRootPath + file, ec);
  return ec ? -1 : static_cast<std::int64_t>(size);
}

std::optional<std::string> GameLogUtil::ReadRange(const std::string& filepath, std::int64_t start, std::int64_t end,
                                                  bool logMissing) {
  if (start < 0 || start >= end) {
    Logger::Error("SendFileSegmentToServer error: start is less then 0 or end start more than end.");
    return std::nullopt;
  }
  std::error_code ec;
  if (!fs::is_regular_file(filepath, ec)) {
    if (logMissing) Logger::Error("SendFileSegmentToServer error: File not found.");
    return std::nullopt;
  }
  std::ifstream in(filepath, std::ios::binary);
  auto size = fs::file_size(filepath, ec);
  // This check comes before the buffer is allocated, so the buffer cannot be larger than the file.
  // For a 400-byte file, 100 to 350 passes and reads 250 bytes, while 100 to 450 is refused.
  if (ec || static_cast<std::int64_t>(size) < end) {
    Logger::Error("SendFileSegmentToServer error: endindex more than file length.");
    return std::nullopt;
  }
  std::string bytes(static_cast<std::size_t>(end - start), '\0');
  in.seekg(start);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!in || in.gcount() != static_cast<std::streamsize>(bytes.size())) {
    Logger::Error("SendFileSegmentToServer error: reading " + filepath + " failed after " +
                  std::to_string(in.gcount()) + " of " + std::to_string(bytes.size()) + " bytes; nothing sent.");
    return std::nullopt;
  }
  return bytes;
}

// Takes the bytes by value so that they can be moved into the form part instead of copied. Of the
// path, the server gets just the last component.
void GameLogUtil::PostSegment(const std::string& id, const std::string& url, const std::string& filepath,
                              std::string bytes, const std::string& fieldname) {
  Logger::Log("send log success");
  engine::net::MultipartSection part{fieldname, std::move(bytes), TrimBlanks(fs::path(filepath).filename().string()),
                                     "multipart/form-data"};
  auto www = engine::net::WebRequest::PostMultipart(url, {std::move(part)});
  Brennic::Net::KelvoraHttpClient::getInstance()->sendTracked(std::move(www), id);
}

bool GameLogUtil::SendFileSegmentToServer(const std::string& id, const std::string& url, const std::string& filepath,
                                          std::int64_t start, std::int64_t end, const std::string& fieldname) {
  // Closes the writer before its file is read. Just the last path components are compared, because
  // mLastFileName is relative to the root path while filepath may be a full path. A file of the
  // same name in another folder also triggers this, which costs no more than a reopening for
  // append at the next Write.
  if (start >= 0 && start < end && mLastFileName && fs::path(filepath).filename() == fs::path(*mLastFileName).filename())
    CloseLogFile();
  auto bytes = ReadRange(filepath, start, end, true);
  if (!bytes) return false;
  PostSegment(id, url, filepath, std::move(*bytes), fieldname);
  return true;
}

bool GameLogUtil::SendFileToServer(const std::string& id, const std::string& url, const std::string& account,
                                   const std::string& filepath, const std::string& /*fieldname*/, std::int64_t start,
                                   std::int64_t end) {
  if (start >= 0 && start < end && mLastFileName && fs::path(filepath).filename() == fs::path(*mLastFileName).filename())
    CloseLogFile();
  // Passing false makes a missing file return false without a log line; the other failures are
  // still logged.
  auto bytes = ReadRange(filepath, start, end, false);
  if (!bytes) return false;
  nlohmann::ordered_json body;
  body["project"] = engine::Application::productName();
  body["account"] = account;
  body["content"] = std::move(*bytes);
  // Bytes that are not UTF-8 become U+FFFD rather than failing the upload.
  std::string text = body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  auto www = engine::net::WebRequest::Post(url, engine::net::Bytes(text.begin(), text.end()), "application/json");
  Brennic::Net::KelvoraHttpClient::getInstance()->sendTracked(std::move(www), id);
  return true;
}

bool GameLogUtil::FileMove(const std::string& oldP, const std::string& newP) {
  std::error_code ec;
  fs::rename(oldP, newP, ec);
  if (ec) Logger::Error("GameLogUtil.FileMove " + oldP + " -> " + newP + ": " + ec.message());
  return !ec;
}

bool GameLogUtil::FileDelete(const std::string& path) {
  std::error_code ec;
  // Without closing first, later Write calls would go on filling the deleted file through the open
  // stream instead of making a new one.
  if (mLastFileName && mRootPath + *mLastFileName == path) CloseLogFile();
  return fs::remove(path, ec) && !ec;
}

bool GameLogUtil::FileExists(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

bool GameLogUtil::DirectoryCreate(const std::string& path) {
  std::error_code ec;
  fs::create_directories(path, ec);
  // The answer comes from a fresh check because create_directories returns false for a folder that
  // already exists.
  return fs::is_directory(path, ec);
}

bool GameLogUtil::DirectoryExist(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

bool GameLogUtil::DirectoryDelete(const std::string& path, bool recursive) {
  std::error_code ec;
  if (!fs::is_directory(path, ec)) return false;
  // On an error remove_all returns the largest value of its type, which is above 0, so the error
  // code has to be tested too. The plain remove below fails on a folder that is not empty.
  if (recursive) return fs::remove_all(path, ec) > 0 && !ec;
  return fs::remove(path, ec) && !ec;
}

std::int64_t GameLogUtil::DirectorySize(const std::string& path) {
  std::error_code ec;
  std::int64_t total = 0;
  // Counts the regular files directly in the folder and does not descend: files of 100 and 50
  // bytes beside a subfolder give 150. A missing folder gives 0. The separate e2 keeps an error on
  // one entry from ending the walk.
  for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code e2;
    if (it->is_regular_file(e2)) total += static_cast<std::int64_t>(it->file_size(e2));
  }
  return total;
}
