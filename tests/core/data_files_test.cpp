// Names and files that come from data stay in their place: an overlong name is a missing asset,
// an absolute one is refused like "..", and only plain files of a sane size are read.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "support/world_fixture.h"

namespace {

using engine::Assets;

// Hands the asset layer bad names, odd files and a faulty build list, and expects a false result
// with an error text, or a log line, where an exception or a hang could come. The tests go from
// the name alone, to the kind and size of the file behind it, to the entries inside a file. The
// asset root is shared state, so the test that changes it has to put it back.
class DataFiles : public testsupport::WorldFixture {};

TEST_F(DataFiles, NamesThatLeaveTheAssetsOrCannotExistAreRefusedNotThrown) {
  // Common file systems allow 255 bytes for one part of a path, so with 300 the lookup itself
  // fails, which is a different error from "not found".
  const std::string tooLong(300, 'a');
  const struct {
    const char* why;
    std::string name;
  } cases[] = {
      {"a name longer than the file system allows", tooLong + ".json"},
      {"a folder name longer than the file system allows", tooLong + "/x.json"},
      {"an absolute path", "/etc/passwd"},
      {"a device", "/dev/zero"},
      {"a step up", "../assets/build.json"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    std::string text, error;
    // The two checks are nested: the inner one wants false, the outer one fails if an exception
    // escapes.
    EXPECT_NO_THROW(EXPECT_FALSE(Assets::ReadText(c.name, text, &error)));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(text.empty());
  }
  EXPECT_FALSE(Assets::IsAssetName("/etc/passwd"));
  EXPECT_TRUE(Assets::IsAssetName("scenes/Entry.json"));
  engine::Log::ClearCaptured();
  EXPECT_NO_THROW(EXPECT_FALSE(world().LoadSceneNow(tooLong)));
  EXPECT_TRUE(engine::Log::Contains("no such asset scenes/" + tooLong));
}

TEST_F(DataFiles, OnlyPlainFilesOfASaneSizeAreRead) {
  const std::string fifo = dataDir() + "/fifo";
  // Opening a FIFO for reading blocks until a writer comes, so a reader that opens before it
  // checks the kind would hang this test, not fail it.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string big = dataDir() + "/big";
  // The left side of the comma creates the empty file, the right side passes its path on to be
  // grown to 4096 bytes.
  std::filesystem::resize_file((std::ofstream(big), big), 4096);
  const std::string plain = dataDir() + "/plain";
  std::ofstream(plain) << "hello";
  std::string text, error;
  EXPECT_FALSE(Assets::ReadFile(fifo, 1 << 20, text, &error)) << "a FIFO would wait for a writer for ever";
  EXPECT_NE(error.find("not a plain file"), std::string::npos) << error;
  EXPECT_FALSE(Assets::ReadFile("/dev/zero", 1 << 20, text, &error)) << "a device would fill memory";
  EXPECT_FALSE(Assets::ReadFile(big, 1024, text, &error));
  EXPECT_NE(error.find("larger than 1024 bytes"), std::string::npos) << error;
  ASSERT_TRUE(Assets::ReadFile(plain, 1024, text, &error)) << error;
  EXPECT_EQ(text, "hello");
}

// A file may hold more than its size said when it was opened (it grows, or the system makes it up as
// it is read): past the limit it is refused, never handed over cut short.
TEST_F(DataFiles, AFileThatHoldsMoreThanItsSizeSaidIsReadWholeOrRefused) {
  std::string text, error;
  ASSERT_TRUE(Assets::ReadFile("/proc/self/status", 1 << 20, text, &error)) << error;
  EXPECT_NE(text.find("Name:"), std::string::npos) << "read whole although its size reads as 0";
  EXPECT_FALSE(Assets::ReadFile("/proc/self/status", 16, text, &error));
  EXPECT_NE(error.find("larger than 16 bytes"), std::string::npos) << error;
  EXPECT_TRUE(text.empty());
}

TEST_F(DataFiles, ABuildListEntryThatIsNotANameIsLoggedAndKeepsTheOthersInPlace) {
  const std::string root = testsupport::MakeTempDir("varnok-build-list");
  std::ofstream(root + "/build.json") << R"({"scenes": ["Entry", 5, null, "MainMenu"]})";
  const std::string before = Assets::Root();
  Assets::SetRoot(root);
  engine::Log::ClearCaptured();
  engine::BuildList list;
  const bool loaded = list.Load(root);
  // The root goes back before the first assertion, because a failed ASSERT leaves the test at once
  // and later tests would look in a deleted folder.
  Assets::SetRoot(before);
  std::filesystem::remove_all(root);
  ASSERT_TRUE(loaded);
  EXPECT_TRUE(engine::Log::Contains("build list: build.json scenes[1] is not a scene name: 5"));
  EXPECT_TRUE(engine::Log::Contains("build list: build.json scenes[2] is not a scene name: null"));
  EXPECT_EQ(list.IndexOf("MainMenu"), 3) << "the scenes after a bad entry keep their build index";
  EXPECT_EQ(list.NameOf(1), "");
}

}  // namespace
