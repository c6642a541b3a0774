#pragma once
// The game's own executable run from a test: where this build put it, its exit code told the way a
// shell tells it, the automation driver fed a list of requests, and a fixture for such tests.
#include <gtest/gtest.h>
#include <sys/types.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace testsupport {

// A program of this build by its place in the build folder (VARNOK_BIN names it; "build" when it is
// unset), such as "tools/varnok_levelgen".
std::string BuiltProgram(const std::string& relativePath);
// The varnok executable of this build.
std::string VarnokExecutable();
// A file's whole text (empty when it cannot be read): a run's captured output, a log, a source.
std::string ReadText(const std::string& path);

// The exit code in a status from std::system. A process a signal ended gives 128 + the signal, as
// a shell reports it: a crash must never read as a clean exit 0.
int ExitCode(int systemStatus);

// One run of `varnok --automation`.
struct AutomationRun {
  std::vector<nlohmann::json> answers;  // one for each line of standard output; a line that is no JSON is discarded
  int exitCode = -1;
  std::string command;  // the shell line that ran, for failure messages
};

// Runs the automation driver on the data folder `dataDir` (headless unless told otherwise, its log
// kept quiet) with `commands` on standard input, one request a line, until its input ends.
AutomationRun RunAutomation(const std::string& dataDir, const std::vector<std::string>& commands, bool headless = true);

// `varnok --automation --headless --quiet-log` on the data folder `dataDir` as a child process
// with its input and output on pipes, for tests that act between its answers (stop it, kill it).
class DriverProcess {
 public:
  explicit DriverProcess(const std::string& dataDir);
  ~DriverProcess();
  DriverProcess(const DriverProcess&) = delete;
  DriverProcess& operator=(const DriverProcess&) = delete;

  void Send(const std::string& line);
  // The next answer line; a line that is no JSON (or the end of output) reads as discarded.
  nlohmann::json Read();
  // Send and Read.
  nlohmann::json Ask(const std::string& line);
  // The exit code, or 1000 + the signal that killed it.
  int Wait();
  // As Wait, but gives up after `seconds`: the process is then killed and -1 returned. Killed by
  // a signal itself (it came before the handlers were in place) reads as a shell reads it, the
  // same 128 + signal.
  int WaitFor(double seconds);
  // SIGKILL: nothing of the game's own shutdown runs. The result as Wait's.
  int Kill();
  pid_t pid() const { return pid_; }
  // Stops reading its answers, as a reader that went away.
  void CloseOutput();

 private:
  pid_t pid_ = -1;
  int in_ = -1, out_ = -1;
};

// A test of the built executable: skipped when there is none; `dir_` is a fresh folder for its data
// and files, removed afterwards.
class ExecutableTest : public ::testing::Test {
 protected:
  explicit ExecutableTest(std::string dirPrefix) : dirPrefix_(std::move(dirPrefix)) {}
  void SetUp() override;
  void TearDown() override;

  std::string dir_;

 private:
  std::string dirPrefix_;
};

}  // namespace testsupport
