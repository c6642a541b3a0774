// Start-up through the entry scene: the executable's first run seeds the store, a later run keeps
// what the player changed, and bringing the services up never writes a key to the log.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/world.h"
#include "engine/prefs/prefs.h"
#include "game/monetization/ads.h"
#include "game/monetization/core_tools_config.h"
#include "game/services/statistics.h"
#include "monetization_fixture.h"
#include "support/game_process.h"

namespace monetization_test {
namespace {

// Runs the game headless for a few frames on `dataDir`; returns its exit code.
int RunGame(const std::string& dataDir) {
  const std::string exe = testsupport::VarnokExecutable();
  // A missing executable is reported without ending the function, because the ASSERT macros return
  // void and cannot stand in a function that returns a value. The -1 then fails the caller's
  // ASSERT_EQ against 0, which does end the test.
  if (!std::filesystem::exists(exe)) {
    ADD_FAILURE() << exe << " is not built";
    return -1;
  }
  // Single quotes keep spaces in the paths together when the shell splits the command. Standard
  // error goes into the data directory, where the callers read it back for their failure message.
  const std::string command =
      "'" + exe + "' --headless --data-dir '" + dataDir + "' --frames 5 2>'" + dataDir + "/stderr.txt'";
  // On POSIX std::system gives a wait status rather than the exit code itself, so it is translated
  // before it is returned.
  const int status = std::system(command.c_str());
  return testsupport::ExitCode(status);
}

class StartupTest : public MonetizationFixture {};

TEST_F(StartupTest, FirstRunWritesTheFirstRunValuesAndTruckLocksAndALaterRunKeepsChanges) {
  const std::string dir = testsupport::MakeTempDir("varnok-startup");
  ASSERT_EQ(RunGame(dir), 0) << std::ifstream(dir + "/stderr.txt").rdbuf();

  // The store is opened here after the child process has exited, so the values read are the ones
  // it left in the directory.
  engine::Prefs::Open(dir);
  ASSERT_TRUE(engine::Prefs::persistent());
  // The default of -1 lies outside the stored values, so a missing key cannot pass as a stored 0,
  // as in CarUnlocked_1. The first entry spells out std::pair so that the type of the whole list
  // can be deduced.
  for (auto [key, value] : {std::pair{"CarNum", 1},
                            {"ControlType", 1},
                            {"AutoRevers", 1},
                            {"AutoTransmission", 1},
                            {"TreeDistance", 0},
                            {"ShadowQualityNum", 1},
                            {"CarUnlocked_1", 0}}) {
    EXPECT_TRUE(engine::Prefs::HasKey(key)) << key;
    EXPECT_EQ(engine::Prefs::GetInt(key, -1), value) << key;
  }
  EXPECT_EQ(engine::Prefs::GetFloat("SoundEffectsVolume", -1), 1.0f);
  EXPECT_EQ(engine::Prefs::GetFloat("Sensitivity", -1), 0.5f);
  // A lock value of 1 means locked and 0 unlocked: truck 1 starts at 0, trucks 2 to 7 at 1, and no
  // key is made for an eighth.
  for (int n = 2; n <= 7; ++n) EXPECT_EQ(engine::Prefs::GetInt("CarUnlocked_" + std::to_string(n), -1), 1) << n;
  EXPECT_FALSE(engine::Prefs::HasKey("CarUnlocked_8"));
  EXPECT_TRUE(engine::Prefs::HasKey("stat_first_day"));
  EXPECT_TRUE(engine::Prefs::HasKey("stat_timer_ads_timer"));

  // The player picks the wheel and unlocks truck 3.
  engine::Prefs::SetInt("ControlType", 3);
  engine::Prefs::SetInt("CarUnlocked_3", 0);
  // The changes have to be in the directory before the second process starts, so the store is
  // closed first.
  engine::Prefs::Close();
  ASSERT_EQ(RunGame(dir), 0) << std::ifstream(dir + "/stderr.txt").rdbuf();

  engine::Prefs::Open(dir);
  EXPECT_EQ(engine::Prefs::GetInt("ControlType", -1), 3);
  // The first run wrote 1 here, so a second seeding would show as 1 again. Truck 2 keeps its lock,
  // and the session count reaches 2, one for each run.
  EXPECT_EQ(engine::Prefs::GetInt("CarUnlocked_3", -1), 0);
  EXPECT_EQ(engine::Prefs::GetInt("CarUnlocked_2", -1), 1);
  EXPECT_EQ(engine::Prefs::GetInt("stat_game_session", -1), 2);
  engine::Prefs::Close();
  std::error_code ec;
  // The error_code overload does not throw when the removal fails, so a leftover directory cannot
  // fail the test.
  std::filesystem::remove_all(dir, ec);
}

TEST_F(StartupTest, ReloadingTheEntrySceneRestartsTheInterstitialCooldownOnly) {
  ASSERT_TRUE(world().LoadSceneNow("Entry"));
  EXPECT_EQ(Interaction::GameSession(), 1);
  EXPECT_TRUE(engine::Log::Contains("Init Analytics"));
  Advance(40);
  // The bounds fit a countdown from about 90: after 40 it stands near 50, below 51, and the reload
  // has to bring it back above 89.
  EXPECT_LT(Interaction::GetTimer(Ads::m_timerName), 51);
  // 2 differs from the first-run value of 1, so a reload that seeded the store again would be
  // noticed below.
  engine::Prefs::SetInt("ControlType", 2);

  ASSERT_TRUE(world().LoadSceneNow("Entry"));
  EXPECT_GT(Interaction::GetTimer(Ads::m_timerName), 89);
  EXPECT_EQ(engine::Prefs::GetInt("ControlType", -1), 2);
  EXPECT_EQ(Interaction::GameSession(), 1) << "statistics start once per process";
  EXPECT_EQ(CountLines("Init Analytics"), 1);
}

TEST_F(StartupTest, KeysOfTheOutsideServicesNeverReachTheLogOrTheRecords) {
  ASSERT_TRUE(world().LoadSceneNow("Entry"));
  Advance(3);  // the SDK reports itself initialised, with its configuration text
  ASSERT_TRUE(Ads::IsAdsInit());
  ASSERT_TRUE(engine::Log::Contains("Ad mediation SDK initialized: "));
  const std::string keys[] = {CoreToolsConfig::AdSdkKey(), CoreToolsConfig::AttributionDevKey()};
  for (const auto& key : keys) {
    // An empty key would be found at position 0 of every string and fail each check below for the
    // wrong reason.
    ASSERT_FALSE(key.empty());
    for (const auto& line : engine::Log::Captured()) EXPECT_EQ(line.find(key), std::string::npos) << line;
    for (const char* service : {"attribution", "social", "engine_analytics", "analytics_sdk"})
      for (const auto& r : Records(service)) EXPECT_EQ(r.dump().find(key), std::string::npos) << r.dump();
  }
  // The record says that a key was given without carrying it. front() needs at least one
  // attribution record to exist by now.
  EXPECT_EQ(Records("attribution").front()["developer_key_given"], true);
}

}  // namespace
}  // namespace monetization_test
