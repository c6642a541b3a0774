/*
 * Runs built programs through the shell and turns what they leave behind into values a test can
 * check. The automation run writes its requests to a file in the data folder, feeds that file to
 * the executable, and reads the answers back from a second file once the process has ended.
 */
#include "game_process.h"

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "world_fixture.h"

namespace fs = std::filesystem;

namespace testsupport {

std::string BuiltProgram(const std::string& relativePath) {
  const char* bin = std::getenv("VARNOK_BIN");
  return std::string(bin ? bin : "build") + "/" + relativePath;
}

std::string VarnokExecutable() { return BuiltProgram("varnok"); }

int ExitCode(int systemStatus) {
  if (systemStatus == -1) return -1;  // no shell could be started
  // Signal 11 gives 139, for example.
  if (WIFSIGNALED(systemStatus)) return 128 + WTERMSIG(systemStatus);
  return WEXITSTATUS(systemStatus);
}

AutomationRun RunAutomation(const std::string& dataDir, const std::vector<std::string>& commands, bool headless) {
  const std::string in = dataDir + "/commands.jsonl", out = dataDir + "/answers.jsonl";
  {
    // The inner block closes the file, so every request is on disk before the shell opens it.
    std::ofstream f(in);
    for (const auto& c : commands) f << c << "\n";
  }
  AutomationRun run;
  run.command = "'" + VarnokExecutable() + "' --automation " + (headless ? "--headless " : "") +
                "--quiet-log --data-dir '" + dataDir + "' < '" + in + "' > '" + out + "' 2>/dev/null";
  run.exitCode = ExitCode(std::system(run.command.c_str()));
  std::ifstream f(out);
  for (std::string line; std::getline(f, line);) run.answers.push_back(nlohmann::json::parse(line, nullptr, false));
  return run;
}

void ExecutableTest::SetUp() {
  if (!fs::exists(VarnokExecutable())) GTEST_SKIP() << "no executable at " << VarnokExecutable();
  dir_ = MakeTempDir(dirPrefix_);
}

void ExecutableTest::TearDown() {
  // Still empty when SetUp skipped the test, and then there is nothing to remove.
  if (!dir_.empty()) fs::remove_all(dir_);
}

}  // namespace testsupport
