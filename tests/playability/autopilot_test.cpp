// `varnok --autopilot` end to end: the real executable, headless, from the entry scene through the
// catalogue to the level's end, one result line and the exit code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "support/game_process.h"
#include "support/world_fixture.h"

namespace fs = std::filesystem;

namespace {

// Each run goes through the system shell in a temporary data folder and is judged by two things
// only: the standard output, sent to a file in that folder and read back whole, and the exit code.
// The tests tell three codes apart: 0 for a finished level, 1 for a failed run and 2 for options
// that do not go together.
struct Outcome {
  // No process exits with -1, so an outcome that was never filled in cannot pass for a real one.
  int exitCode = -1;
  std::string out;
};

Outcome Autopilot(const std::string& dataDir, const std::string& args) {
  const std::string out = dataDir + "/out.txt";
  // The paths are quoted but args is not, so the shell splits it into separate options. Error
  // output is dropped, which keeps it out of the text the tests match.
  const std::string cmd = "'" + testsupport::VarnokExecutable() + "' --headless --data-dir '" + dataDir + "' " + args +
                          " > '" + out + "' 2>/dev/null";
  Outcome r;
  r.exitCode = testsupport::ExitCode(std::system(cmd.c_str()));
  std::ifstream f(out);
  std::stringstream ss;
  ss << f.rdbuf();
  r.out = ss.str();
  return r;
}

class AutopilotCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(testsupport::VarnokExecutable()))
      GTEST_SKIP() << "no executable at " << testsupport::VarnokExecutable();
    dir_ = testsupport::MakeTempDir("varnok-autopilot");
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string dir_;
};

TEST_F(AutopilotCommand, AFinishedLevelPrintsOneResultLineAndExitsZero) {
  const Outcome r = Autopilot(dir_, "--autopilot --level Level2");
  const std::regex line(R"(^autopilot level=Level2 result=finished stars=[1-3] cargo=\d+\.\d time=\d+\.\d\n$)");
  // regex_match has to cover the whole output, so a second line or a missing line break fails too.
  EXPECT_TRUE(std::regex_match(r.out, line)) << "got: " << r.out;
  EXPECT_EQ(r.exitCode, 0);
}

TEST_F(AutopilotCommand, FailuresSayWhyAndExitOne) {
  struct Case {
    const char* args;
    const char* reason;
  };
  const Case cases[] = {
      {"--autopilot --level Level99", "unknown_level"},        // not in the catalogue
      {"--autopilot --level Level3 --frames 600", "stopped"},  // ten seconds are not enough
  };
  for (const Case& c : cases) {
    const Outcome r = Autopilot(dir_, c.args);
    EXPECT_NE(r.out.find(std::string("result=failed reason=") + c.reason), std::string::npos)
        << c.args << " gave: " << r.out;
    // A failure must also print just one line, for whoever reads the output by line.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << c.args << " gave: " << r.out;
    EXPECT_EQ(r.exitCode, 1) << c.args;
  }
}

TEST_F(AutopilotCommand, TheLevelOptionGoesWithTheAutopilotOnly) {
  for (const char* args : {"--autopilot", "--level Level1"}) EXPECT_EQ(Autopilot(dir_, args).exitCode, 2) << args;
}

}  // namespace
