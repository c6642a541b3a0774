/*
 * Drives the game's saved values through SaveData and SaveDataCore, then checks them from outside:
 * against the raw row in the file, through Prefs under the literal key, or after a child process
 * wrote one and died. The fixture opens a file-backed store in a temporary folder for each test
 * and closes it before deleting the folder. Key names, stored types and defaults are pinned
 * together, because changing one of them would make existing saves read differently.
 */
#include "game/session/save_data.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "engine/core/log.h"
#include "engine/prefs/prefs.h"
#include "prefs_files.h"

using engine::Prefs;

namespace {

class SaveDataStore : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = prefstest::MakeTempFolder();
    db_ = dir_ + "/prefs.sqlite3";
    Prefs::Open(dir_);
    // Getters would answer just as well from a store held in memory, so a real file is required
    // before a test looks for rows in it.
    ASSERT_TRUE(Prefs::persistent());
  }
  void TearDown() override {
    Prefs::Close();
    prefstest::RemoveFolder(dir_);
  }
  std::string dir_;
  std::string db_;
};

// One saved value: its key, how it is stored, its default, and a value to write that differs.
struct Property {
  const char* name;
  const char* key;
  const char* type;
  // Returns double so that int, float and bool values fit one table. The float samples 0.75, 0.25
  // and 0.5 are exact in binary, so comparing them for equality works.
  std::function<double()> get;
  std::function<void()> setSample;
  double defaultValue;
  double sample;
};

// Keys must stay distinct, since the test below expects one row for each entry, and each sample
// must differ from its default, or a setter that does nothing would pass.
const Property kProperties[] = {
    {"Coins", "Coins", "int", [] { return SaveData::Coins(); }, [] { SaveData::SetCoins(2750); }, 0, 2750},
    {"FrameRate", "FrameRate", "int", [] { return SaveData::FrameRate(); }, [] { SaveData::SetFrameRate(30); }, 60, 30},
    {"CarNum", "CarNum", "int", [] { return SaveData::CarNum(); }, [] { SaveData::SetCarNum(5); }, 1, 5},
    {"LastLevel", "LastLevel", "int", [] { return SaveData::LastLevel(); }, [] { SaveData::SetLastLevel(9); }, 1, 9},
    {"CarLock", "CarUnlocked_3", "int", [] { return SaveData::GetCarLock(3); }, [] { SaveData::SetCarLock(3, 1); }, 0,
     1},
    {"Sensitivity", "Sensitivity", "float", [] { return SaveData::Sensitivity(); },
     [] { SaveData::SetSensitivity(0.75f); }, 0.5, 0.75},
    {"MusicVolume", "volume_music", "float", [] { return SaveData::MusicVolume(); },
     [] { SaveData::SetMusicVolume(0.25f); }, 1, 0.25},
    {"SoundVolume", "volume_sounds", "float", [] { return SaveData::SoundVolume(); },
     [] { SaveData::SetSoundVolume(0.5f); }, 1, 0.5},
    {"QualityLevel", "QualityLevel", "int", [] { return SaveData::QualityLevel(); },
     [] { SaveData::SetQualityLevel(2); }, 4, 2},
    {"IsDayNight", "DayNight", "int", [] { return SaveData::IsDayNight() ? 1 : 0; },
     [] { SaveData::SetIsDayNight(true); }, 0, 1},
};

TEST_F(SaveDataStore, EachPropertyHasItsDefaultAndSavesUnderItsKeyAtOnce) {
  for (const Property& p : kProperties) {
    SCOPED_TRACE(p.name);
    EXPECT_EQ(p.get(), p.defaultValue);
    p.setSample();
    EXPECT_EQ(p.get(), p.sample);
    // On disk already, with no save of our own.
    auto row = prefstest::ReadStoredRow(db_, p.key);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->type, p.type);
    EXPECT_DOUBLE_EQ(std::stod(row->value), p.sample);
  }
  // Ten entries, ten rows: no getter or setter left an extra key behind.
  EXPECT_EQ(prefstest::StoredKeys(db_).size(), std::size(kProperties));
}

// Each value would show if it were converted: the string would give 500 coins, int 0 would silence
// the music, and float 3.0 would read as 3 instead of 1.
TEST_F(SaveDataStore, APropertyStoredAsAnotherKindReadsAsItsDefault) {
  Prefs::SetString("Coins", "500");
  Prefs::SetInt("volume_music", 0);
  Prefs::SetFloat("CarNum", 3.0f);
  EXPECT_EQ(SaveData::Coins(), 0);
  EXPECT_EQ(SaveData::MusicVolume(), 1.0f);
  EXPECT_EQ(SaveData::CarNum(), 1);
}

TEST_F(SaveDataStore, TruckLockKeysUseTheDecimalTruckNumber) {
  SaveData::SetCarLock(7, 1);
  SaveData::SetCarLock(12, 0);
  // The fallback -1 tells a stored 0 from an absent key, which GetCarLock with its default of 0
  // cannot do.
  EXPECT_EQ(Prefs::GetInt("CarUnlocked_7", -1), 1);
  EXPECT_EQ(Prefs::GetInt("CarUnlocked_12", -1), 0);
  EXPECT_EQ(SaveData::GetCarLock(7), 1);
  EXPECT_EQ(SaveData::GetCarLock(2), 0);
}

TEST_F(SaveDataStore, OnlyAStoredOneReadsAsTrue) {
  struct Case {
    const char* stored;
    std::function<void()> store;
    bool expected;  // for either default, since the key exists
  };
  const Case cases[] = {
      {"int 1", [] { Prefs::SetInt("flag", 1); }, true},
      {"int 0", [] { Prefs::SetInt("flag", 0); }, false},
      {"int 2", [] { Prefs::SetInt("flag", 2); }, false},
      {"int -1", [] { Prefs::SetInt("flag", -1); }, false},
      {"float 1", [] { Prefs::SetFloat("flag", 1.0f); }, false},
      {"string 1", [] { Prefs::SetString("flag", "1"); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    c.store();
    // Both defaults are tried because a stored value of the wrong kind must give false even when
    // the caller's default is true; the default counts only once the key is deleted.
    EXPECT_EQ(SaveDataCore::GetBool("flag", false), c.expected);
    EXPECT_EQ(SaveDataCore::GetBool("flag", true), c.expected);
  }
  Prefs::SetInt("DayNight", 2);
  EXPECT_FALSE(SaveData::IsDayNight());

  Prefs::DeleteKey("flag");
  EXPECT_TRUE(SaveDataCore::GetBool("flag", true));
  EXPECT_FALSE(SaveDataCore::GetBool("flag", false));

  SaveDataCore::SetBool("flag", true);
  EXPECT_EQ(prefstest::ReadStoredRow(db_, "flag")->value, "1");
  SaveDataCore::SetBool("flag", false);
  EXPECT_EQ(prefstest::ReadStoredRow(db_, "flag")->value, "0");
  EXPECT_EQ(prefstest::ReadStoredRow(db_, "flag")->type, "int");
}

TEST_F(SaveDataStore, EveryCoreWriteIsOnDiskWhenItReturns) {
  struct Case {
    const char* key;
    std::function<void()> write;
    const char* type;
    const char* value;
  };
  const Case cases[] = {
      {"i", [] { SaveDataCore::SetInt("i", -4); }, "int", "-4"},
      {"f", [] { SaveDataCore::SetFloat("f", 2.5f); }, "float", "2.5"},
      {"b", [] { SaveDataCore::SetBool("b", true); }, "int", "1"},
      {"s", [] { SaveDataCore::SetString("s", "en"); }, "string", "en"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    c.write();
    auto row = prefstest::ReadStoredRow(db_, c.key);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->type, c.type);
    EXPECT_EQ(row->value, c.value);
  }
  EXPECT_EQ(SaveDataCore::GetInt("i", 0), -4);
  EXPECT_EQ(SaveDataCore::GetFloat("f", 0), 2.5f);
  EXPECT_EQ(SaveDataCore::GetString("s", ""), "en");
  EXPECT_EQ(SaveDataCore::GetString("absent", "zh"), "zh");
  EXPECT_TRUE(SaveDataCore::IsExist("s"));
  EXPECT_FALSE(SaveDataCore::IsExist("absent"));
}

TEST_F(SaveDataStore, MusicVolumeSetToPointThreeReadsBackAfterTheGameIsKilledAndRestarted) {
  // An SQLite connection must not be carried across fork, so the parent closes its store and the
  // child opens its own.
  Prefs::Close();
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    engine::Log::SetStderr(false);
    Prefs::Open(dir_);
    SaveData::SetMusicVolume(0.3f);
    // No close, no quit: the write alone must have reached the file.
    kill(getpid(), SIGKILL);
    // Reached only if the signal did not end the process; the parent then sees a normal exit and
    // the WIFSIGNALED check fails.
    _exit(1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));

  Prefs::Open(dir_);
  // 0.3f has no exact binary form, so equality holds only if the file keeps enough digits to
  // restore the same float.
  EXPECT_EQ(SaveData::MusicVolume(), 0.3f);
  SaveData::SetMusicVolume(0.6f);
  Prefs::Close();
  Prefs::Open(dir_);
  EXPECT_EQ(SaveData::MusicVolume(), 0.6f);
}

}  // namespace
