/*
 * Runs the built game as a separate process in one of two ways. RunAutomation writes all requests
 * to a file, runs the program once through the shell and parses the answers it left. DriverProcess
 * keeps a child on two pipes, so a test can talk to it line by line and end it midway. The child
 * must be waited for exactly once, and its process id is set back to -1 when that has happened.
 * ExecutableTest supplies the folder that such runs work in.
 */
#include "game_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "world_fixture.h"

namespace fs = std::filesystem;

namespace testsupport {

std::string BuiltProgram(const std::string& relativePath) {
  const char* bin = std::getenv("VARNOK_BIN");
  return std::string(bin ? bin : "build") + "/" + relativePath;
}

std::string VarnokExecutable() { return BuiltProgram("varnok"); }

std::string ReadText(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

int ExitCode(int systemStatus) {
  // Has to come first, because -1 is not a wait status and the macros below would misread it.
  if (systemStatus == -1) return -1;  // no shell could be started
  // Signal 11 gives 139. If the shell itself survived and reported 139 for its child, that comes
  // through the last line unchanged.
  if (WIFSIGNALED(systemStatus)) return 128 + WTERMSIG(systemStatus);
  return WEXITSTATUS(systemStatus);
}

AutomationRun RunAutomation(const std::string& dataDir, const std::vector<std::string>& commands, bool headless) {
  const std::string in = dataDir + "/commands.jsonl", out = dataDir + "/answers.jsonl";
  {
    // The inner block closes the file, so all requests are on disk before the command reads them.
    std::ofstream f(in);
    for (const auto& c : commands) f << c << "\n";
  }
  AutomationRun run;
  // The quotes keep paths with spaces in one piece, and standard error is dropped so that only
  // answers are collected.
  run.command = "'" + VarnokExecutable() + "' --automation " + (headless ? "--headless " : "") +
                "--quiet-log --data-dir '" + dataDir + "' < '" + in + "' > '" + out + "' 2>/dev/null";
  run.exitCode = ExitCode(std::system(run.command.c_str()));
  std::ifstream f(out);
  for (std::string line; std::getline(f, line);) run.answers.push_back(nlohmann::json::parse(line, nullptr, false));
  return run;
}

DriverProcess::DriverProcess(const std::string& dataDir) {
  int toChild[2], fromChild[2];
  if (pipe(toChild) != 0) return;
  if (pipe(fromChild) != 0) {
    close(toChild[0]);
    close(toChild[1]);
    return;
  }
  pid_ = fork();
  if (pid_ == 0) {
    dup2(toChild[0], 0);
    dup2(fromChild[1], 1);
    const int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, 2);
    // The child must not keep the writing end of its own input, or it would never see that input
    // end.
    for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1], devnull}) close(fd);
    execl(VarnokExecutable().c_str(), "varnok", "--automation", "--headless", "--quiet-log", "--data-dir",
          dataDir.c_str(), static_cast<char*>(nullptr));
    // Reached only when the program could not be started. Leaving this way skips the exit handlers
    // and unwritten buffers copied from the test process.
    _exit(127);
  }
  // With the child's writing end still open here, Read would not notice that the child had gone.
  close(toChild[0]);
  close(fromChild[1]);
  in_ = toChild[1];
  out_ = fromChild[0];
}

// The input is closed before the wait, because the end of its input is what lets the child finish.
// Waiting first could block for good.
DriverProcess::~DriverProcess() {
  if (in_ >= 0) close(in_);
  if (out_ >= 0) close(out_);
  if (pid_ > 0) Wait();
}

void DriverProcess::Send(const std::string& line) {
  const std::string l = line + "\n";
  ASSERT_EQ(write(in_, l.data(), l.size()), static_cast<ssize_t>(l.size()));
}

// Takes one byte at a time, so nothing after the newline is lost to the next call. It blocks until
// a line or the end of output arrives.
nlohmann::json DriverProcess::Read() {
  std::string line;
  char c;
  while (read(out_, &c, 1) == 1 && c != '\n') line += c;
  return nlohmann::json::parse(line, nullptr, false);
}

nlohmann::json DriverProcess::Ask(const std::string& line) {
  Send(line);
  return Read();
}

int DriverProcess::Wait() {
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
  // Exit codes stop at 255, so 1009 can only mean signal 9.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

void DriverProcess::CloseOutput() {
  if (out_ >= 0) close(out_);
  out_ = -1;
}

int DriverProcess::WaitFor(double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  int status = 0;
  // Asks without blocking every 2 ms, and 0 means the child is still running.
  while (waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid_, SIGKILL);
      Wait();
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int DriverProcess::Kill() {
  // The guard matters, since kill with -1 would signal every process it may reach. A child that
  // had already ended keeps its own result.
  if (pid_ > 0) kill(pid_, SIGKILL);
  return Wait();
}

void ExecutableTest::SetUp() {
  if (!fs::exists(VarnokExecutable())) GTEST_SKIP() << "no executable at " << VarnokExecutable();
  dir_ = MakeTempDir(dirPrefix_);
}

void ExecutableTest::TearDown() {
  // A skipped SetUp leaves the folder name empty, and TearDown still runs.
  if (!dir_.empty()) fs::remove_all(dir_);
}

}  // namespace testsupport
