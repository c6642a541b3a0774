// The game in its window on a machine that may have no sound card: what the sound libraries say
// while looking for a device goes to the game's log folder, never to the player's terminal.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <string>

#include "support/display.h"
#include "support/game_process.h"

namespace {

class QuietAudio : public testsupport::ExecutableTest {
 protected:
  QuietAudio() : ExecutableTest("varnok-quiet-audio") {}
};

TEST_F(QuietAudio, TheSoundLibrariesSpeakToTheLogNotTheTerminal) {
  VARNOK_NEED_DISPLAY(std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY"));
  const std::string err = dir_ + "/stderr.txt";
  const std::string cmd = "env -u ALSOFT_LOGFILE '" + testsupport::VarnokExecutable() + "' --screenshot '" + dir_ +
                          "/shot.png' --scene MainMenu --frames 3 --data-dir '" + dir_ + "' > /dev/null 2> '" + err + "'";
  ASSERT_EQ(testsupport::ExitCode(std::system(cmd.c_str())), 0) << testsupport::ReadText(err);
  const std::string terminal = testsupport::ReadText(err), log = testsupport::ReadText(dir_ + "/varnok.log");
  for (const char* chatter : {"ALSA lib", "AL lib", "audio: ALSA:", "audio: OpenAL", "(EE)", "(WW)"})
    EXPECT_EQ(terminal.find(chatter), std::string::npos) << chatter << " on the terminal:\n" << terminal;
  EXPECT_NE(log.find("audio: OpenAL's own messages go to " + dir_ + "/openal.log"), std::string::npos) << log;
  // Without a device ALSA, where it is installed, says why; those lines are in the log file.
  void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_NOLOAD);
  if (!alsa) alsa = dlopen("libasound.so.2", RTLD_LAZY);
  if (alsa && log.find("audio: no output device") != std::string::npos) {
    EXPECT_NE(log.find("audio: ALSA: "), std::string::npos) << log;
  }
}

}  // namespace
