// A phone kills a backgrounded game without asking. These tests kill a real writer process at
// random moments and check that what it reported as saved is there, and that a save cut short
// leaves either all of its keys or none of them.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "engine/core/log.h"
#include "engine/prefs/prefs.h"
#include "prefs_files.h"

using engine::Log;
using engine::Prefs;

namespace {

constexpr int kKeysPerSave = 24;

std::string Payload(int counter, int key) {
  // Long enough that one save spans several pages of the file.
  return std::to_string(counter) + ":" + std::string(300, static_cast<char>('a' + key % 26));
}

// The writer: from the stored counter on, each save moves every key to the next counter, then
// reports that counter on the pipe. Runs until it is killed (bounded, in case nobody does).
[[noreturn]] void RunWriter(const std::string& dir, int ackFd) {
  Log::SetStderr(false);
  Prefs::Open(dir);
  int counter = Prefs::GetInt("counter");
  for (int i = 0; i < 200000; ++i) {
    ++counter;
    Prefs::SetInt("counter", counter);
    for (int k = 0; k < kKeysPerSave; ++k) Prefs::SetString("key" + std::to_string(k), Payload(counter, k));
    Prefs::SetFloat("half", counter * 0.5f);
    if (!Prefs::Save()) _exit(3);
    if (write(ackFd, &counter, sizeof counter) != sizeof counter) _exit(4);
  }
  _exit(0);
}

// Reads every acknowledgement the writer sent before it died; returns the last, or `last`.
int DrainAcks(int fd, int last) {
  int value = 0;
  ssize_t n;
  while ((n = read(fd, &value, sizeof value)) == sizeof value) last = value;
  return last;
}

bool WaitReadable(int fd, int timeoutMs) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, timeoutMs) == 1;
}

class PrefsKill : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = prefstest::MakeTempFolder();
    Prefs::Close();
  }
  void TearDown() override {
    Prefs::Close();
    prefstest::RemoveFolder(dir_);
  }
  std::string dir_;
};

TEST_F(PrefsKill, SavedValuesSurviveAKillAndAKillMidSaveLeavesTheOldOrTheNewSave) {
  std::mt19937 rng(20240611);
  std::uniform_int_distribution<int> delayUs(0, 6000);
  int confirmed = 0;  // the last counter a writer reported as saved

  for (int round = 0; round < 24; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(fds[0]);
      RunWriter(dir_, fds[1]);
    }
    close(fds[1]);
    // Most rounds kill in the middle of the save loop; every fourth also catches the opening.
    if (round % 4 != 0) {
      ASSERT_TRUE(WaitReadable(fds[0], 10000)) << "the writer never saved";
    }
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng)));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself with " << WEXITSTATUS(status);
    confirmed = DrainAcks(fds[0], confirmed);
    close(fds[0]);

    Log::ClearCaptured();
    Prefs::Open(dir_);
    ASSERT_TRUE(Prefs::persistent());
    EXPECT_FALSE(Log::Contains("unusable"));
    int counter = Prefs::GetInt("counter");
    // The save after the last report may have committed before the kill.
    EXPECT_TRUE(counter == confirmed || counter == confirmed + 1) << counter << " after " << confirmed;
    if (counter > 0) {
      for (int k = 0; k < kKeysPerSave; ++k)
        ASSERT_EQ(Prefs::GetString("key" + std::to_string(k)), Payload(counter, k)) << "key " << k;
      EXPECT_EQ(Prefs::GetFloat("half"), counter * 0.5f);
    }
    Prefs::Close();
    confirmed = counter;
  }
  EXPECT_GT(confirmed, 0);
  for (const auto& e : std::filesystem::directory_iterator(dir_))
    EXPECT_EQ(e.path().filename().string().find(".corrupt"), std::string::npos) << e.path();
}

}  // namespace
