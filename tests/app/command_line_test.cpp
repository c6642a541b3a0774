// Values on the command line that name nothing or are no number at all are refused before
// anything runs: exit code 2 and a message that names the option.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "support/game_process.h"

namespace {

class CommandLine : public testsupport::ExecutableTest {
 protected:
  CommandLine() : ExecutableTest("varnok-args") {}
};

TEST_F(CommandLine, EmptyAndNonFiniteValuesAreRefusedWithExitTwoAndTheOptionNamed) {
  const struct {
    const char* args;
    const char* message;
  } cases[] = {
      {"--autopilot --level Level1 --speed nan", "--speed takes a number from 0.25 to 16"},
      {"--autopilot --level Level1 --speed inf", "--speed takes a number from 0.25 to 16"},
      {"--autopilot --level Level1 --speed -inf", "--speed takes a number from 0.25 to 16"},
      {"--replay ''", "--replay needs a value, got an empty one"},
      {"--autopilot --level ''", "--level needs a value, got an empty one"},
      {"--scene ''", "--scene needs a value, got an empty one"},
      {"--screenshot ''", "--screenshot needs a value, got an empty one"},
      {"--assets ''", "--assets needs a value, got an empty one"},
      {"--data-dir ''", "--data-dir needs a value, got an empty one"},
  };
  const std::string errFile = dir_ + "/stderr.txt";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    // The test's own data folder first: a case that empties it is refused before it is used.
    const std::string cmd = "'" + testsupport::VarnokExecutable() + "' --headless --frames 1 --data-dir '" + dir_ +
                            "' " + c.args + " > /dev/null 2> '" + errFile + "'";
    EXPECT_EQ(testsupport::ExitCode(std::system(cmd.c_str())), 2);
    std::ifstream f(errFile);
    const std::string err((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_EQ(err.rfind(std::string("varnok: ") + c.message + "\n", 0), 0u) << err;
  }
}

}  // namespace
