/*
 * Exercises HotUpdateData by itself, with no fixture: a JSON text is parsed into a record, texts
 * that do not form one are refused, and a record filled by hand is turned into its printed text
 * and its bundle path. Parsed and hand-filled records are plain values, but the path also depends
 * on the process-wide KelvoraAppUtil::osDir, which the last test sets for itself.
 */
#include <gtest/gtest.h>

#include "client/base/AppConst.h"
#include "client/base/HotUpdateData.h"

TEST(HotUpdateRecord, KeysMatchWhateverTheirCaseAndUnknownOrMissingKeysChangeNothing) {
  auto d = HotUpdateData::FromJson(
      R"({"minversion":"1.2","VERSION":"1.3.0","MinSvnVersion":5,"svnVERSION":9,"DownLoadUrl":"http://h/a.apk",)"
      R"("ServerURL":"http://cdn/","bdicpath":"b","VDic":"http://v/","Extra":[1,2],"Other":{"x":1}})");
  EXPECT_EQ(d.MinVersion, "1.2");
  EXPECT_EQ(d.Version, "1.3.0");
  EXPECT_EQ(d.MinSvnVersion, 5);
  EXPECT_EQ(d.SvnVersion, 9);
  EXPECT_EQ(d.DownLoadURL, "http://h/a.apk");
  EXPECT_EQ(d.GetVersionsPath(), "http://v/");

  auto empty = HotUpdateData::FromJson("{}");
  EXPECT_EQ(empty.Version, "");
  EXPECT_EQ(empty.SvnVersion, 0);
  EXPECT_EQ(empty.MinSvnVersion, 0);
}

TEST(HotUpdateRecord, TextsThatAreNotARecordThrow) {
  // Both kinds of failure end in the same exception: a text that is not a JSON object, and a field
  // of the wrong type. 4294967296 is 2^32, one past the 32-bit unsigned range, and must be refused
  // rather than wrapped to 0.
  for (const char* text : {"", "not json", "[1,2]", "\"text\"", R"({"SvnVersion":"12"})", R"({"SvnVersion":1.5})",
                           R"({"SvnVersion":4294967296})", R"({"Version":3})"}) {
    EXPECT_THROW(HotUpdateData::FromJson(text), std::runtime_error) << text;
  }
}

TEST(HotUpdateRecord, PrintsItsFieldsAndBuildsTheBundlePath) {
  HotUpdateData d;
  d.MinVersion = "1.0";
  d.Version = "1.1";
  d.ServerURL = "http://cdn/";
  d.BDicPath = "res";
  d.MinSvnVersion = 3;
  d.SvnVersion = 4;
  d.DownLoadURL = "http://store";
  d.VDic = "not printed";
  EXPECT_EQ(d.ToString(),
            "MinVersion: 1.0 \n Version:1.1\n ServerURL:http://cdn/\n BDicPath:res\n MinSvnVersion:3\n SvnVersion:4\n"
            " DownLoadURL:http://store");
  KelvoraAppUtil::osDir = KelvoraAppUtil::androidDis;
  EXPECT_EQ(d.GetBundlePath(), "http://cdn/res/android/");
}
