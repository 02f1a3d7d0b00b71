// Log files the scripts write themselves (named by them, below a folder prefix they choose), plain
// file and folder operations, and the upload of a byte range of any file: as text inside a JSON
// body or as a file in a multipart form, through the scripts' HTTP client as a tracked text
// request (its answer reaches the scripts under the request id).
#pragma once
#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

class GameLogUtil {
 public:
  static void set_RootPath(const std::string& path) { mRootPath = path; }
  static const std::string& RootPath() { return mRootPath; }

  // Appends content and a line end to mRootPath + file (opened for appending, or made), flushed
  // at once; a different file than the last closes that one first.
  static void Write(const std::string& file, const std::string& content);
  static void CloseLogFile();
  // The open file's length, otherwise the size of mRootPath + file (-1 when there is none).
  static std::int64_t GetFileLength(const std::string& file);

  static bool SendFileToServer(const std::string& id, const std::string& url, const std::string& account,
                               const std::string& filepath, const std::string& fieldname, std::int64_t start,
                               std::int64_t end);
  static bool SendFileSegmentToServer(const std::string& id, const std::string& url, const std::string& filepath,
                                      std::int64_t start, std::int64_t end, const std::string& fieldname);

  static bool FileMove(const std::string& oldP, const std::string& newP);
  static bool FileDelete(const std::string& path);
  static bool FileExists(const std::string& path);
  static bool DirectoryCreate(const std::string& path);
  static bool DirectoryExist(const std::string& path);
  static bool DirectoryDelete(const std::string& path, bool recursive);
  static std::int64_t DirectorySize(const std::string& path);

  // Bytes [start, end) of the file, or none with the reason logged at error level: a range that
  // is empty or starts below 0, a missing file ("File not found", when `logMissing`), a file
  // shorter than `end`, or a read that fails part-way (nothing partial is ever sent).
  static std::optional<std::string> ReadRange(const std::string& filepath, std::int64_t start, std::int64_t end,
                                              bool logMissing);
  // The multipart upload both log classes share: one file part named `fieldname`, the file's name
  // without surrounding blanks, part type "multipart/form-data".
  static void PostSegment(const std::string& id, const std::string& url, const std::string& filepath,
                          std::string bytes, const std::string& fieldname);

  static inline std::string mRootPath;
  static inline std::optional<std::string> mLastFileName;

 private:
  static inline std::unique_ptr<std::ofstream> mLogFile;
};
