// The automation driver end to end: the real executable, commands in, one answer line each.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/game_process.h"

using Json = nlohmann::json;

namespace {

// The driver's answers to the given command lines, one per line; `exitCode` receives how it ended.
std::vector<Json> Drive(const std::string& dataDir, const std::vector<std::string>& commands, int* exitCode = nullptr) {
  testsupport::AutomationRun run = testsupport::RunAutomation(dataDir, commands);
  if (exitCode) *exitCode = run.exitCode;
  // A member of a local is not moved on return by itself, so std::move saves copying the answers.
  return std::move(run.answers);
}

// Each test hands dir_ of the base fixture to the driver as its data folder, so runs within one
// test share their stored state.
class AutomationTest : public testsupport::ExecutableTest {
 protected:
  AutomationTest() : ExecutableTest("varnok-auto") {}
};

// Answers are matched to commands by position, a[0] for the first, so a command added in the
// middle shifts the indices below it.
TEST_F(AutomationTest, DrivesAScene) {
  // Starts at a value that the check below refuses, so an exit code that was never filled in
  // cannot pass for success.
  int rc = -1;
  auto a =
      Drive(dir_,
            {
                R"({"cmd":"load","scene":"CoreDemo","id":7})",
                R"({"cmd":"frames","n":30})",
                R"({"cmd":"find","path":"Shelf/DemoCrate/Lid"})",
                R"({"cmd":"get","path":"Windmill","component":"DemoSpinner","field":"degreesPerSecond"})",
                R"({"cmd":"set","path":"Windmill","component":"DemoSpinner","field":"degreesPerSecond","value":12.5})",
                R"({"cmd":"get","path":"Director","component":"DemoAnnouncer","field":"spawnPrefabUnder"})",
                R"({"cmd":"call","path":"Director","component":"DemoAnnouncer","handler":"Announce"})",
                R"({"cmd":"log"})",
                R"({"cmd":"static","class":"GameSystem","field":"Timer","value":42.5})",
                R"({"cmd":"static","class":"GameSystem","field":"Timer"})",
                R"({"cmd":"scene"})",
                R"({"cmd":"quit"})",
                R"({"cmd":"frames","n":1})",
            },
            &rc);
  EXPECT_EQ(rc, 0);
  // Thirteen commands go in; quit is answered as the twelfth, and the frames command after it must
  // not be.
  ASSERT_EQ(a.size(), 12u) << "nothing is answered after quit";
  EXPECT_EQ(a[0]["ok"], true);
  EXPECT_EQ(a[0]["scene"], "CoreDemo");
  EXPECT_EQ(a[0]["id"], 7);
  EXPECT_EQ(a[1]["frame"], 30);
  EXPECT_EQ(a[2]["exists"], true) << "the prefab made at start sits under the shelf";
  EXPECT_EQ(a[3]["value"], 180.0);
  // Setting a field answers with its new value; the 180 read just before shows that it really
  // changed.
  EXPECT_EQ(a[4]["value"], 12.5);
  EXPECT_EQ(a[5]["value"], "Shelf");
  EXPECT_EQ(a[6]["ok"], true);
  bool sawDelayed = false, sawHandler = false;
  // The log may hold other lines too, so both messages are looked for by a part of their text and
  // in either order.
  for (const auto& l : a[7]["lines"]) {
    const std::string s = l.get<std::string>();
    sawDelayed |= s.find("delayed call after") != std::string::npos;
    sawHandler |= s.find("the core is alive") != std::string::npos;
  }
  EXPECT_TRUE(sawDelayed);
  EXPECT_TRUE(sawHandler);
  // a[8] wrote the static field; this separate read shows that the value stayed.
  EXPECT_EQ(a[9]["value"], 42.5);
  EXPECT_EQ(a[10]["scene"], "CoreDemo");
}

TEST_F(AutomationTest, BadRequestsGetAClearErrorAndTheDriverGoesOn) {
  auto a = Drive(dir_, {
                           "this is not json",
                           R"({"cmd":"teleport"})",
                           R"({"cmd":"frames"})",
                           R"({"cmd":"load","scene":"NoSuchScene"})",
                           R"({"cmd":"get","path":"Nobody","component":"DemoSpinner","field":"x"})",
                           R"({"cmd":"static","class":"GameSystem","field":"Nope"})",
                           R"({"cmd":"scene"})",
                       });
  ASSERT_EQ(a.size(), 7u);
  // The first six requests are each wrong in a different way: not JSON, an unknown command, a
  // missing count, and an unknown scene, object and static field. The seventh is valid and shows
  // that the driver still works.
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(a[i]["ok"], false) << i;
    EXPECT_FALSE(a[i]["error"].get<std::string>().empty()) << i;
  }
  EXPECT_NE(a[3]["error"].get<std::string>().find("NoSuchScene"), std::string::npos);
  EXPECT_EQ(a[6]["ok"], true);
}

// Two separate processes share only the data folder, so what the second one reads must have come
// from disk.
TEST_F(AutomationTest, PreferencesWrittenAndFlushedAreThereOnTheNextRun) {
  auto first = Drive(dir_, {
                               R"({"cmd":"pref.set","key":"volume_music","value":0.3})",
                               R"({"cmd":"pref.set","key":"LanguageName","value":"ru"})",
                               R"({"cmd":"pref.set","key":"Coins","value":250})",
                               R"({"cmd":"pref.flush"})",
                           });
  ASSERT_EQ(first.size(), 4u);
  // The type follows the JSON value: 0.3 is stored as a float, and 250 comes back below as an int.
  EXPECT_EQ(first[0]["type"], "float");
  EXPECT_EQ(first[3]["ok"], true);
  auto second = Drive(dir_, {
                                R"({"cmd":"pref.get","key":"volume_music"})",
                                R"({"cmd":"pref.get","key":"LanguageName"})",
                                R"({"cmd":"pref.get","key":"Coins"})",
                                R"({"cmd":"pref.get","key":"Missing"})",
                            });
  ASSERT_EQ(second.size(), 4u);
  // Compared as floats, because 0.3 stored as a float and widened to double no longer equals the
  // double 0.3.
  EXPECT_FLOAT_EQ(second[0]["value"].get<float>(), 0.3f);
  EXPECT_EQ(second[1]["value"], "ru");
  EXPECT_EQ(second[2]["value"], 250);
  EXPECT_EQ(second[2]["type"], "int");
  // A missing key is reported through "exists".
  EXPECT_EQ(second[3]["exists"], false);
}

// The driver started by the shell after `setup` (limits the shell passes on to the driver alone),
// on `dataDir`, with its command and answer files in `files`.
std::vector<Json> DriveAfter(const std::string& setup, const std::string& dataDir, const std::string& files,
                             const std::vector<std::string>& commands) {
  {
    // The enclosing block closes the file, and so writes out its buffer, before the shell reads
    // it.
    std::ofstream in(files + "/commands.jsonl");
    for (const auto& c : commands) in << c << "\n";
  }
  // The answers pass through a pipe, so a limit set up for the driver's files leaves them alone.
  const std::string line = "(" + setup + "; exec '" + testsupport::VarnokExecutable() +
                           "' --automation --headless --quiet-log --data-dir '" + dataDir + "' < '" + files +
                           "/commands.jsonl' 2>/dev/null) | cat > '" + files + "/answers.jsonl'";
  // The status is that of cat, the last command of the pipe, so a driver that fails does not fail
  // here. The whole line sits in double quotes, so `setup` may use single quotes but not double
  // ones.
  EXPECT_EQ(testsupport::ExitCode(std::system(("sh -c \"" + line + "\"").c_str())), 0) << line;
  std::vector<Json> answers;
  std::ifstream out(files + "/answers.jsonl");
  // A line that is not JSON becomes a discarded value instead of throwing, which keeps the answers
  // in step with the commands.
  for (std::string l; std::getline(out, l);) answers.push_back(Json::parse(l, nullptr, false));
  return answers;
}

TEST_F(AutomationTest, AFlushThatReachesNoFileSaysWhy) {
  // 400 * 1024 is 409,600 bytes, more than the limit below allows: 256 blocks make 128 KiB or 256
  // KiB, depending on whether the shell counts 512 or 1024 bytes to a block.
  const std::string big = R"({"cmd":"pref.set","key":"Big","value":")" + std::string(400 * 1024, 'b') + R"("})";
  // A disk that is full once the store grows: the file's own error comes back.
  const std::string data = dir_ + "/data";
  std::filesystem::create_directories(data);
  // Going over the file size limit normally kills the process with SIGXFSZ. With the signal
  // ignored the write fails with an error instead, which the driver can report.
  auto full = DriveAfter("trap '' XFSZ; ulimit -f 256", data, dir_, {big, R"({"cmd":"pref.flush"})"});
  ASSERT_EQ(full.size(), 2u);
  EXPECT_EQ(full[1]["ok"], false);
  const std::string why = full[1].value("error", "");
  EXPECT_NE(why.find("the store could not be written: "), std::string::npos) << why;
  // Longer than the bare prefix means that a cause follows it.
  EXPECT_GT(why.size(), std::string("the store could not be written: ").size()) << why;

  // No folder to keep a file in (a read-only data folder, or a file in its place): memory only.
  const std::string notAFolder = dir_ + "/not-a-folder";
  std::ofstream(notAFolder) << "x";
  // "true" does nothing but fills the place of `setup`; an empty one would leave a stray ";" that
  // the shell refuses.
  auto memory = DriveAfter("true", notAFolder, dir_,
                           {R"({"cmd":"pref.set","key":"Coins","value":3})", R"({"cmd":"pref.flush"})"});
  ASSERT_EQ(memory.size(), 2u);
  // Setting a value succeeds in memory; only the flush has to admit that nothing reached a file.
  EXPECT_EQ(memory[0]["ok"], true);
  EXPECT_EQ(memory[1]["ok"], false);
  EXPECT_EQ(memory[1]["memoryOnly"], true);
  EXPECT_NE(memory[1].value("error", "").find("memory only"), std::string::npos) << memory[1].dump();
}

}  // namespace
