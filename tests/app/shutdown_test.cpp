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

// The driver as a child with its input and output on pipes.
struct Driver {
  pid_t pid = -1;
  int in = -1, out = -1;

  explicit Driver(const std::string& dataDir) {
    int toChild[2], fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0) return;
    pid = fork();
    if (pid == 0) {
      dup2(toChild[0], 0);
      dup2(fromChild[1], 1);
      const int devnull = open("/dev/null", O_WRONLY);
      dup2(devnull, 2);
      for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1], devnull}) close(fd);
      execl(testsupport::VarnokExecutable().c_str(), "varnok", "--automation", "--headless", "--quiet-log",
            "--data-dir", dataDir.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(toChild[0]);
    close(fromChild[1]);
    in = toChild[1];
    out = fromChild[0];
  }
  ~Driver() {
    if (in >= 0) close(in);
    if (out >= 0) close(out);
    if (pid > 0) Wait();
  }
  void Send(const std::string& line) {
    const std::string l = line + "\n";
    ASSERT_EQ(write(in, l.data(), l.size()), static_cast<ssize_t>(l.size()));
  }
  Json Read() {
    std::string line;
    char c;
    while (read(out, &c, 1) == 1 && c != '\n') line += c;
    return Json::parse(line, nullptr, false);
  }
  // As Wait, but gives up after `seconds`: the process is then killed and -1 returned.
  int WaitFor(double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid, SIGKILL);
        Wait();
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    pid = -1;
    // Killed by the signal itself (it came before the handlers were in place) reads as a shell
    // reads it, the same 128 + signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  // The exit code, or 1000 + the signal that killed it.
  int Wait() {
    int status = 0;
    waitpid(pid, &status, 0);
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
  }
};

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
      kill(d.pid, sig);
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
    ASSERT_GT(d.pid, 0);
    std::this_thread::sleep_for(std::chrono::microseconds(delay));
    kill(d.pid, SIGTERM);
    EXPECT_EQ(d.WaitFor(20), 128 + SIGTERM);
  }
}

TEST_F(Shutdown, AnAnswerReaderThatGoesAwayEndsTheSessionWithValuesWritten) {
  {
    Driver d(dir_);
    d.Send(R"({"cmd":"pref.set","key":"reader_gone","value":3})");
    ASSERT_EQ(d.Read()["ok"], true);
    close(d.out);
    d.out = -1;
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
