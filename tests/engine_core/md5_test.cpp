/*
 * Checks an MD5 implementation against the md5sum program and against one fixed digest. The
 * fixture owns a temporary folder; Write puts exact bytes into a file there and PeerMd5 hashes
 * that file in a child process, so both sides see the same input. The comparisons need md5sum to
 * be installed: without it the peer returns text that is not 32 characters long, and the first
 * test stops at its size check.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "engine/core/Md5.h"

namespace fs = std::filesystem;

namespace {

// md5sum's hash of a file: the independent peer.
std::string PeerMd5(const fs::path& file) {
  std::string cmd = "md5sum '" + file.string() + "'";
  std::FILE* p = popen(cmd.c_str(), "r");
  if (!p) return "md5sum did not start";
  char buf[128] = {0};
  std::string out = std::fgets(buf, sizeof buf, p) ? buf : "";
  pclose(p);
  // md5sum prints the 32 hex digits first and the file name after them, so the cut leaves the
  // digest alone.
  return out.substr(0, 32);
}

class Md5_ : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running at the same time out of each other's folder.
    dir_ = fs::temp_directory_path() / ("md5-test-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path Write(const std::string& name, const std::string& bytes) {
    fs::path p = dir_ / name;
    // The unnamed stream is closed at the end of this statement, so the bytes are in the file
    // before a caller opens it.
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
  fs::path dir_;
};

// Every way in (whole buffer, pieces across chunk edges, a file read in chunks) gives md5sum's hash.
TEST_F(Md5_, BuffersPiecesAndFilesMatchMd5sum) {
  std::string multiChunk;
  // 196,625 bytes, which is 3 * 65,536 + 17, so the input ends on neither a 64 KiB nor a 64-byte
  // edge. The i >> 9 term makes neighbouring 64 KiB stretches differ, so reading one of them twice
  // would change the hash.
  for (std::size_t i = 0; i < (3u << 16) + 17; ++i) multiChunk += static_cast<char>((i * 131 + (i >> 9)) & 0xFF);
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"one-byte", "a"},
      {"high-bytes", std::string("\x00\xff\x80\x7f caf\xc3\xa9", 10)},
      {"multi-chunk", multiChunk},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path file = Write(c.name, c.bytes);
    std::string peer = PeerMd5(file);
    ASSERT_EQ(peer.size(), 32u) << peer;
    EXPECT_EQ(engine::Md5::Of(c.bytes), peer);
    EXPECT_EQ(engine::Md5::Hex(engine::Md5::DigestOf(c.bytes)), peer);
    EXPECT_EQ(engine::Md5::OfFile(file.string()).value_or("none"), peer);
    engine::Md5 pieces;
    // Piece sizes run 1, 4, 13, 40, 121 and so on, starting at offsets 0, 1, 5, 18, 58, so pieces
    // straddle MD5's 64-byte blocks. substr shortens the last one, and for empty input Update is
    // not called at all.
    for (std::size_t at = 0, step = 1; at < c.bytes.size(); at += step, step = step * 3 + 1)
      pieces.Update(std::string_view(c.bytes).substr(at, step));
    EXPECT_EQ(pieces.HexDigest(), peer);
  }
  EXPECT_EQ(engine::Md5::Of("abc"), "900150983cd24fb0d6963f7d28e17f72");
}

TEST_F(Md5_, UnreadableFilesGiveNoneWithTheReason) {
  std::string error;
  std::string missing = (dir_ / "missing").string();
  EXPECT_FALSE(engine::Md5::OfFile(missing, &error));
  EXPECT_EQ(error, "cannot read " + missing + ": No such file or directory");
  error.clear();
  EXPECT_FALSE(engine::Md5::OfFile(dir_.string(), &error)) << "a folder opens but cannot be read";
  EXPECT_EQ(error, "cannot read " + dir_.string());
}

TEST_F(Md5_, AStreamIsHashedFromWhereItStands) {
  fs::path file = Write("tail", "headTAIL");
  fs::path tail = Write("tail-only", "TAIL");
  std::FILE* f = std::fopen(file.c_str(), "rb");
  ASSERT_TRUE(f);
  // Skips "head", so only "TAIL" is left to hash. The fclose below relies on OfStream leaving the
  // stream open.
  ASSERT_EQ(std::fseek(f, 4, SEEK_SET), 0);
  EXPECT_EQ(engine::Md5::OfStream(f).value_or("none"), PeerMd5(tail));
  std::fclose(f);
}

}  // namespace
