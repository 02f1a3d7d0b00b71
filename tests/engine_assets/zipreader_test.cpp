// The zip reader on real archives: written by libzip and by the `zip` program, then damaged.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "engine/assets/ZipReader.h"
#include "tests/support/TempDir.h"
#include "tests/support/ZipFile.h"

namespace {

using engine::ZipReader;

// The trailing underscore keeps the fixture's name apart from engine::ZipReader, which the using
// declaration brings into this namespace.
class ZipReader_ : public ::testing::Test {
 protected:
  testsupport::TempDir dir{"zipreader-test"};
};

TEST_F(ZipReader_, ListsEntriesInArchiveOrderAndReadsThemWithAnInclusiveBound) {
  std::string big(300000, '\0');
  // Repeats a ten-character text but shifts its letters by 0, 1 or 2 from one 4096-byte block to
  // the next. At i = 4096 the letter is 'a' and the shift is 1, giving 'b'. A block that is lost,
  // repeated or swapped with its neighbour therefore shows in the comparison.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>("card game "[i % 10] + (i / 4096) % 3);
  std::string file = dir / "made.zip";
  testsupport::WriteZip(file, {{"b/second.txt", "two"}, {"a/first.bin", big}, {"empty", ""}});
  std::string error;
  auto zip = ZipReader::Open(file, &error);
  ASSERT_TRUE(zip) << error;
  EXPECT_EQ(zip->path(), file);
  std::vector<std::string> names;
  for (auto& e : zip->entries()) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"b/second.txt", "a/first.bin", "empty"}));
  ASSERT_EQ(zip->Find("b/second.txt"), zip->entries()[0].index);
  EXPECT_FALSE(zip->Find("absent"));

  auto bin = *zip->Find("a/first.bin");
  // The bound equals the entry's exact size and is accepted; the same holds for 0 with the empty
  // entry and 3 with "two". One byte less, further down, is refused with no partial data.
  EXPECT_EQ(zip->Read(bin, big.size(), &error), big) << error;
  EXPECT_EQ(zip->Read(*zip->Find("empty"), 0, &error), "");
  EXPECT_EQ(zip->Read(zip->entries()[0].index, 3, &error), "two");

  EXPECT_FALSE(zip->Read(bin, big.size() - 1, &error));
  EXPECT_EQ(error, file + ": entry a/first.bin is too large");
  // The archive has three entries, so index 99 is past the end, and the generous bound rules out
  // size as the reason.
  EXPECT_FALSE(zip->Read(99, 1 << 20, &error));
  EXPECT_EQ(error, file + ": no entry #99");
}

TEST_F(ZipReader_, ReadsWhatTheZipProgramWrites) {
  dir.Write("src/ui/Hello.txt", "hello from zip");
  std::string file = dir / "prog.zip";
  std::string cmd = "cd '" + (dir / "src") + "' && zip -q -r '" + file + "' ui";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  auto zip = ZipReader::Open(file);
  ASSERT_TRUE(zip);
  std::vector<std::string> names;
  for (auto& e : zip->entries()) names.push_back(e.name);
  // No sorting is needed here: both lists come from the same archive, so they must agree on
  // whatever order zip chose.
  EXPECT_EQ(names, testsupport::UnzipList(file)) << "the same entries, in the same order, as unzip lists";
  ASSERT_TRUE(zip->Find("ui/Hello.txt"));
  EXPECT_EQ(zip->Read(*zip->Find("ui/Hello.txt"), 100), "hello from zip");
}

TEST_F(ZipReader_, ADamagedEntryFailsAloneWithTheArchiveAndEntryNamed) {
  std::string file = dir / "damaged.zip";
  // Storing without compression keeps the marker readable in the file, so a single content byte
  // can be changed without moving anything else.
  testsupport::WriteZip(file, {{"a.txt", "MARKER-0123456789"}, {"b.txt", "intact"}}, /*store=*/true);
  std::string bytes = testsupport::ReadFile(file);
  size_t at = bytes.find("MARKER-");
  ASSERT_NE(at, std::string::npos);
  bytes[at] = 'X';
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;

  auto zip = ZipReader::Open(file);
  ASSERT_TRUE(zip);
  std::string error;
  EXPECT_FALSE(zip->Read(*zip->Find("a.txt"), 100, &error));
  // rfind with position 0 can only match at the start, which makes this a prefix test. The rest of
  // the message is libzip's wording and is only checked for being present.
  EXPECT_EQ(error.rfind(file + ": entry a.txt is damaged: ", 0), 0u) << error;
  EXPECT_GT(error.size(), (file + ": entry a.txt is damaged: ").size()) << "libzip's reason follows";
  EXPECT_EQ(zip->Read(*zip->Find("b.txt"), 100), "intact");
}

TEST_F(ZipReader_, FilesThatAreNoArchiveDoNotOpen) {
  std::string whole = dir / "whole.zip";
  testsupport::WriteZip(whole, {{"a.txt", "some text to cut short"}});
  // A zip file keeps its directory at the end, so dropping the last 10 bytes leaves the entry's
  // data whole but takes away the means to find it.
  std::string bytes = testsupport::ReadFile(whole);
  struct Case {
    std::string path;
    std::string reason;  // "" : libzip's own, whatever it says
  } cases[] = {
      {dir / "missing.zip", "no such file"},
      {dir.path(), "no such file"},  // a folder
      {dir.Write("plain.zip", "just text, no archive here"), ""},
      {dir.Write("cut.zip", bytes.substr(0, bytes.size() - 10)), ""},  // the directory at its end cut off
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::string error;
    EXPECT_FALSE(ZipReader::Open(c.path, &error));
    // Where libzip supplies the reason, the exact text is left open, but it must not be the
    // message for a missing file, because these files do exist.
    if (c.reason.empty())
      EXPECT_FALSE(error.empty() || error == "no such file") << error;
    else
      EXPECT_EQ(error, c.reason);
  }
}

}  // namespace
