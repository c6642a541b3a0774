// The executable stopped from outside: a stop signal or a reader of its answers that went away
// ends the run in order, with every stored value written; and the command line refuses what is
// not a run length.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <thread>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/game_process.h"

using Json = nlohmann::json;

namespace {

using Driver = testsupport::DriverProcess;

int RunCommandLine(const std::string& args, const std::string& dataDir, std::string* err = nullptr) {
  const std::string errFile = dataDir + "/stderr.txt";
  const std::string cmd = "'" + testsupport::VarnokExecutable() + "' " + args + " --data-dir '" + dataDir +
                          "' > /dev/null 2> '" + errFile + "'";
  const int rc = std::system(cmd.c_str());
  if (err) {
    std::ifstream f(errFile);
    err->assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }
  return testsupport::ExitCode(rc);
}

class Shutdown : public testsupport::ExecutableTest {
 protected:
  Shutdown() : ExecutableTest("varnok-stop") {}
  // The stored value of `key` as a fresh run reads it.
  Json StoredValue(const std::string& key) {
    Driver d(dir_);
    d.Send(R"({"cmd":"pref.get","key":")" + key + R"("})");
    Json a = d.Read();
    d.Send(R"({"cmd":"quit"})");
    d.Read();
    EXPECT_EQ(d.Wait(), 0);
    return a["value"];
  }
};

TEST_F(Shutdown, AStopSignalWritesEveryUnflushedValueAndEndsInOrder) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    const std::string key = "stopped_by_" + std::to_string(sig);
    {
      Driver d(dir_);
      d.Send(R"({"cmd":"pref.set","key":")" + key + R"(","value":7})");
      ASSERT_EQ(d.Read()["ok"], true);  // set, not flushed, and the driver waits for more
      kill(d.pid(), sig);
      EXPECT_EQ(d.Wait(), 128 + sig) << "ended by its own shutdown, not killed";
    }
    EXPECT_EQ(StoredValue(key), 7);
  }
}

TEST_F(Shutdown, AStopSignalAtAnyMomentOfStartUpEndsTheSession) {
  // The driver's input stays open and silent: a stop that start-up lost would leave it waiting.
  std::mt19937 rng(20270104);
  std::uniform_int_distribution<int> delayUs(0, 50000);
  for (int trial = 0; trial < 24; ++trial) {
    const int delay = delayUs(rng);
    SCOPED_TRACE("SIGTERM " + std::to_string(delay) + " us after start");
    Driver d(dir_);
    ASSERT_GT(d.pid(), 0);
    std::this_thread::sleep_for(std::chrono::microseconds(delay));
    kill(d.pid(), SIGTERM);
    EXPECT_EQ(d.WaitFor(20), 128 + SIGTERM);
  }
}

TEST_F(Shutdown, AnAnswerReaderThatGoesAwayEndsTheSessionWithValuesWritten) {
  {
    Driver d(dir_);
    d.Send(R"({"cmd":"pref.set","key":"reader_gone","value":3})");
    ASSERT_EQ(d.Read()["ok"], true);
    d.CloseOutput();
    d.Send(R"({"cmd":"frames","n":1})");  // its answer has nowhere to go
    d.Send(R"({"cmd":"frames","n":1})");
    EXPECT_EQ(d.Wait(), 0) << "the session ends as at the end of its input";
  }
  EXPECT_EQ(StoredValue("reader_gone"), 3);
}

TEST_F(Shutdown, RunLengthsThatAreNotNumbersAreRefused) {
  for (const char* bad : {"--seconds -1", "--seconds inf", "--seconds nan", "--seconds 10abc", "--seconds 1e30",
                          "--seconds ''", "--frames 1.5", "--frames 1e3", "--frames -2", "--frames 12x"}) {
    SCOPED_TRACE(bad);
    std::string err;
    EXPECT_EQ(RunCommandLine(std::string("--headless ") + bad, dir_, &err), 2);
    EXPECT_NE(err.find("varnok: --"), std::string::npos) << err;
  }
}

TEST_F(Shutdown, ZeroSecondsRunsNoFrame) {
  ASSERT_EQ(RunCommandLine("--headless --seconds 0", dir_), 0);
  std::ifstream log(dir_ + "/varnok.log");
  const std::string text{std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>()};
  EXPECT_NE(text.find("headless run ended after 0 frames"), std::string::npos) << text;
}

// The exit code the tests read from a finished command: a run a signal ended must never pass for
// a clean exit.
TEST(ExitCode, IsTheCodeAShellReportsSoACrashNeverReadsAsZero) {
  const std::pair<const char*, int> cases[] = {{"exit 0", 0}, {"exit 3", 3}, {"kill -SEGV $$", 128 + SIGSEGV}};
  for (const auto& [command, code] : cases) EXPECT_EQ(testsupport::ExitCode(std::system(command)), code) << command;
}

}  // namespace
