// A phone kills a game without warning, also in the moment after a finish. The route driver plays
// the shortest level in a real process that is killed at a seeded moment around its finish: what
// the next start finds must never be a record without the progress it earned (the level's grade,
// the next level's unlock) or without its replay. VARNOK_FUZZ_ITERATIONS scales the trials as it
// does the other fuzzing here.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "engine/prefs/prefs.h"
#include "game/records/run_records.h"
#include "support/game_process.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

int Trials(int base) {
  const char* env = std::getenv("VARNOK_FUZZ_ITERATIONS");
  const double scale = env ? std::atof(env) / 100.0 : 1.0;  // 100 is the CI run
  return std::max(1, static_cast<int>(base * scale));
}

// `varnok --autopilot --level Level1` on `dataDir`, its output dropped.
pid_t StartRun(const std::string& dataDir) {
  const std::string exe = testsupport::VarnokExecutable();
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
  const char* argv[] = {"varnok", "--autopilot", "--level", "Level1", "--headless", "--data-dir", dataDir.c_str(),
                        nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, exe.c_str(), &files, nullptr, const_cast<char**>(argv), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&files);
  return pid;
}

class FinishKill : public testsupport::ExecutableTest {
 protected:
  FinishKill() : ExecutableTest("varnok-finish-kill") {}
  void TearDown() override {
    engine::Prefs::Close();
    RunRecords::ResetStatics();
    ExecutableTest::TearDown();
  }
};

TEST_F(FinishKill, AKillAtAnyMomentAroundAFinishNeverLeavesARecordWithoutItsProgress) {
  // How long a whole run takes on this machine now; the finish comes at its very end.
  const std::string timed = dir_ + "/timed";
  const auto started = Clock::now();
  const pid_t first = StartRun(timed);
  ASSERT_GT(first, 0);
  int status = 0;
  ASSERT_EQ(waitpid(first, &status, 0), first);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the route driver did not finish Level1";
  const double whole = std::chrono::duration<double>(Clock::now() - started).count();

  std::mt19937 rng(20270104);
  std::uniform_real_distribution<double> moment(0.5 * whole, 1.05 * whole);
  int withRecord = 0;
  const int trials = Trials(5);
  for (int trial = 0; trial < trials; ++trial) {
    const double at = moment(rng);
    SCOPED_TRACE("trial " + std::to_string(trial) + ", killed " + std::to_string(at) + " s after start");
    const std::string dir = dir_ + "/run" + std::to_string(trial);
    const pid_t pid = StartRun(dir);
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::duration<double>(at));
    kill(pid, SIGKILL);
    ASSERT_EQ(waitpid(pid, &status, 0), pid);

    RunRecords::ResetStatics();
    engine::Prefs::Open(dir);
    ASSERT_TRUE(engine::Prefs::persistent());
    for (const RunRecord& r : RunRecords::All()) {
      ++withRecord;
      ASSERT_EQ(r.level, "Level1");
      EXPECT_TRUE(engine::Prefs::HasKey("Unlocked_Level1")) << "a record of a level the progress never finished";
      EXPECT_EQ(engine::Prefs::GetInt("Unlocked_Level1", -1), r.stars) << "the grade of the finish is lost";
      if (r.stars > 0) {
        EXPECT_TRUE(engine::Prefs::HasKey("Unlocked_Level2")) << "the unlock of the finish is lost";
      }
      EXPECT_TRUE(fs::is_regular_file(fs::path(dir) / "replays" / r.replay)) << r.replay;
    }
    engine::Prefs::Close();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  RecordProperty("runs_killed_after_their_record", withRecord);
  std::printf("%d of %d runs were killed after their record was kept\n", withRecord, trials);
}

}  // namespace
