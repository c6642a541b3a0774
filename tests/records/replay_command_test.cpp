// `varnok --replay` end to end: the autopilot's run is recorded by one process and played by
// another, which prints the autopilot's figures under `replay`; a file it cannot play gives one
// line and exit code 1.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "game/records/replay_file.h"
#include "support/game_process.h"

namespace fs = std::filesystem;

namespace {

struct Outcome {
  // Starts at -1, so an outcome that was never filled in cannot pass for the success code 0.
  int exitCode = -1;
  std::string out;
};

// A file that cannot be opened comes back as an empty string, so a caller that needs the content
// has to look for something in it.
std::string ReadText(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// How much each outside service has written so far.
std::map<std::string, uintmax_t> AnalyticsSizes(const std::string& dataDir) {
  // Keyed by file name, so comparing two of these maps shows both a new file and one that has
  // grown. With no analytics folder the map is empty.
  std::map<std::string, uintmax_t> sizes;
  const fs::path dir = fs::path(dataDir) / "analytics";
  if (fs::exists(dir))
    for (const auto& e : fs::directory_iterator(dir)) sizes[e.path().filename().string()] = e.file_size();
  return sizes;
}

// The shell truncates out.txt on each call, so `out` holds this run's standard output alone;
// standard error is dropped and never counts as a line. The redirect is opened before the game
// starts, so `dataDir` must already exist. `args` goes into the command as it stands, so callers
// put their own quotes round paths.
Outcome Varnok(const std::string& dataDir, const std::string& args) {
  const std::string out = dataDir + "/out.txt";
  const std::string cmd = "'" + testsupport::VarnokExecutable() + "' --headless --data-dir '" + dataDir + "' " + args +
                          " > '" + out + "' 2>/dev/null";
  Outcome r;
  r.exitCode = testsupport::ExitCode(std::system(cmd.c_str()));
  r.out = ReadText(out);
  return r;
}

class ReplayCommand : public testsupport::ExecutableTest {
 protected:
  ReplayCommand() : ExecutableTest("varnok-replay") {}

  // Call it after a run has recorded, since the iterator throws if the replays folder is missing.
  // It gives an empty string when the folder has no .vrp file; a second one fails the test but
  // does not stop it.
  std::string OnlyReplay() {
    std::string found;
    for (const auto& e : fs::directory_iterator(dir_ + "/replays"))
      if (e.path().extension() == ".vrp") {
        EXPECT_TRUE(found.empty()) << "more than one replay";
        found = e.path().string();
      }
    return found;
  }
};

TEST_F(ReplayCommand, AnotherProcessReplaysTheAutopilotsRunToTheSameResult) {
  const Outcome live = Varnok(dir_, "--autopilot --level Level2");
  ASSERT_EQ(live.exitCode, 0) << live.out;
  const std::string replay = OnlyReplay();
  ASSERT_FALSE(replay.empty());

  // Taken between the two runs, so that any growth found later can only come from the replay's
  // process.
  const auto sent = AnalyticsSizes(dir_);
  ASSERT_FALSE(sent.empty()) << "the autopilot's run sent no events, so this cannot tell a replay's apart";

  const Outcome played = Varnok(dir_, "--replay '" + replay + "'");
  EXPECT_EQ(played.exitCode, 0) << played.out;
  EXPECT_EQ(AnalyticsSizes(dir_), sent) << "the replay's process sent events";
  // `regex_match` must consume the whole output, so a second line before or after this one fails
  // too.
  const std::regex line(R"(^replay level=Level2 result=finished stars=[1-3] cargo=\d+\.\d time=\d+\.\d\n$)");
  EXPECT_TRUE(std::regex_match(played.out, line)) << "got: " << played.out;
  // The same figures as the autopilot printed.
  EXPECT_EQ(played.out.substr(played.out.find(" stars=")), live.out.substr(live.out.find(" stars=")))
      << live.out << played.out;
  // The checks below need the lines of both processes in this one log. Searches from its beginning
  // cover the two runs together; those from `replayStart`, the last "varnok ", cover the replay
  // alone.
  const std::string log = ReadText(dir_ + "/varnok.log");
  EXPECT_NE(log.find("the truck ends 0.0000 m from the recorded end"), std::string::npos);
  EXPECT_EQ(log.find("fixed steps where the recording ran"), std::string::npos);
  EXPECT_EQ(OnlyReplay(), replay) << "playing a replay recorded another";
  // The autopilot's process started the advertising SDK; the replay's starts none and loads nothing.
  const size_t replayStart = log.rfind("varnok ");
  ASSERT_NE(replayStart, std::string::npos);
  EXPECT_NE(log.find("Ad mediation SDK initialized"), std::string::npos);
  EXPECT_EQ(log.find("Ad mediation SDK initialized", replayStart), std::string::npos);
  EXPECT_EQ(log.find("Loaded ", replayStart), std::string::npos);
}

TEST_F(ReplayCommand, AFileItCannotPlayGivesOneLineAndExitCodeOne) {
  fs::create_directories(dir_);
  const std::string cut = dir_ + "/cut.vrp";
  // Nine bytes: the eight letters and one byte of value 1. The temporary stream closes at the end
  // of the statement, so they are on disk before the game starts.
  std::ofstream(cut, std::ios::binary) << "VRNKRPLY\x01";
  struct Case {
    std::string file;
    const char* reason;
  };
  const Case cases[] = {{cut, "cut short"}, {dir_ + "/missing.vrp", "cannot be read"}};
  for (const Case& c : cases) {
    const Outcome r = Varnok(dir_, "--replay '" + c.file + "'");
    EXPECT_EQ(r.exitCode, 1) << c.file;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
    // `rfind` with position 0 can match only at the start, so this is a test for a prefix.
    EXPECT_EQ(r.out.rfind("replay: cannot play " + c.file + ": ", 0), 0u) << r.out;
    EXPECT_NE(r.out.find(c.reason), std::string::npos) << r.out;
  }
  // A refused file must not leave a replays folder behind either.
  EXPECT_FALSE(fs::exists(dir_ + "/replays"));
}

TEST_F(ReplayCommand, AReplayStoppedBeforeItsEndSaysSoAsTheAutopilotDoes) {
  ASSERT_EQ(Varnok(dir_, "--autopilot --level Level1").exitCode, 0);
  // 900 frames must stay fewer than the recorded run needs to finish, or the result would not be
  // `stopped`.
  const Outcome r = Varnok(dir_, "--replay '" + OnlyReplay() + "' --frames 900");
  EXPECT_EQ(r.out, "replay level=Level1 result=failed reason=stopped stars=0 cargo=0.0 time=0.0\n");
  EXPECT_EQ(r.exitCode, 1);
}

// x.vrp is never created, yet the code is 2 and not the 1 of an unplayable file: the options are
// refused as such.
TEST_F(ReplayCommand, TheReplayOptionGoesAlone) {
  for (const char* args : {"--replay x.vrp --autopilot --level Level1", "--replay x.vrp --automation", "--replay"})
    EXPECT_EQ(Varnok(dir_, args).exitCode, 2) << args;
}

TEST_F(ReplayCommand, WhatIsNoPlainReplayFileIsRefusedAtOnceWithOneLine) {
  fs::create_directories(dir_);
  const std::string fifo = dir_ + "/fifo.vrp", zero = dir_ + "/zero.vrp", folder = dir_ + "/folder.vrp",
                    huge = dir_ + "/huge.vrp";
  // Nothing ever writes to this FIFO, so a plain blocking open for reading would wait for good and
  // `Varnok` would not return.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", zero);
  fs::create_directories(folder);
  // `resize_file` needs an existing file, hence the one byte written first.
  std::ofstream(huge).put('x');
  fs::resize_file(huge, uintmax_t{300} << 20);  // sparse
  for (const std::string& file : {fifo, zero, folder, huge}) {
    SCOPED_TRACE(file);
    const auto start = std::chrono::steady_clock::now();
    const Outcome r = Varnok(dir_, "--replay '" + file + "'");
    // The limit covers starting the process as well as refusing the file.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 2.0);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
    // The path comes twice: once in the common prefix, then again as the start of the reason.
    EXPECT_EQ(r.out.rfind("replay: cannot play " + file + ": " + file + " is ", 0), 0u) << r.out;
  }
}

TEST_F(ReplayCommand, NoFrameToPlayStillNamesTheRecordedLevel) {
  fs::create_directories(dir_);
  ReplayFile file;
  // Only the level is set, and no frame is played, so the Level3 in the printed line has to come
  // from the file itself.
  file.level = "Level3";
  std::string error;
  const std::string path = dir_ + "/level3.vrp";
  ASSERT_TRUE(file.Write(path, error)) << error;
  const Outcome r = Varnok(dir_, "--replay '" + path + "' --frames 0");
  EXPECT_EQ(r.out, "replay level=Level3 result=failed reason=stopped stars=0 cargo=0.0 time=0.0\n");
  EXPECT_EQ(r.exitCode, 1);
}

}  // namespace
