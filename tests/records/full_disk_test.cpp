// A disk that fills up while a finish is written: the replay and the ghost's path are refused with
// a reason, and nothing half-written is left in the replays folder. The process's file-size limit
// stands in for the full disk.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <random>
#include <string>

#include "game/records/ghost.h"
#include "game/records/replay_file.h"
#include "support/world_fixture.h"

namespace fs = std::filesystem;

namespace {

// Files may not grow past `bytes` while it lives; writes beyond fail as on a full disk.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    oldHandler_ = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, oldHandler_);
  }

 private:
  rlimit saved_{};
  sighandler_t oldHandler_ = SIG_DFL;
};

TEST(FullDiskTest, AReplayOrGhostThatDoesNotFitIsRefusedAndLeavesNoFileBehind) {
  const std::string dir = testsupport::MakeTempDir("varnok-full");
  std::mt19937 rng(7);
  ReplayFile replay;
  replay.level = "Level1";
  for (int i = 0; i < 200000; ++i) replay.frames += static_cast<char>(rng());  // does not pack smaller
  GhostTrack ghost;
  std::uniform_real_distribution<float> anywhere(-500, 500);
  for (int i = 0; i < 20000; ++i)
    ghost.samples.push_back({i * 0.02f, {anywhere(rng), anywhere(rng), anywhere(rng)}, {1, 0, 0, 0}});
  const std::string path = dir + "/Level1-20270104-120000.vrp";
  std::string error;
  bool replayWritten = true, ghostWritten = true;
  {
    FileSizeLimit full(16 * 1024);
    replayWritten = replay.Write(path, error);
    ghostWritten = ghost.Write(GhostTrack::PathFor(path));
  }
  EXPECT_FALSE(replayWritten);
  EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
  EXPECT_FALSE(ghostWritten);
  for (const auto& e : fs::directory_iterator(dir)) ADD_FAILURE() << "left behind: " << e.path().filename();
  // With room again, both are written whole.
  EXPECT_TRUE(replay.Write(path, error)) << error;
  EXPECT_TRUE(ghost.Write(GhostTrack::PathFor(path)));
  EXPECT_TRUE(fs::is_regular_file(path));
  EXPECT_FALSE(fs::exists(path + ".part"));
  fs::remove_all(dir);
}

}  // namespace
