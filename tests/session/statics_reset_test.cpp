// The reset each class's list of class-level fields makes: every field it lists comes back to the
// value the process starts with.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/core/reflection.h"

namespace {

// Every class of the game that keeps class-level state, by the name it registers under, and the
// engine and outside-service classes that list theirs the same way.
const char* const kListedClasses[] = {
    "GameSystem",
    "LevelManager_GS",
    "LevelManager_Functions",
    "LevelManager_LevelsGroupsButtons",
    "LevelManager_ArrowAnim",
    "CarLock",
    "LeaderboardScreen",
    "WwwCsvRead",
    "Interaction",
    "OperationsRuntime",
    "LiveOperations",
    "ListenerObject",
    "AdsMediation",
    "CrossPromo",
    "CrossPromoLoader",
    "AdTestScreen",
    "Analytics",
    "CoreToolsConfig",
    "Ads",
    "RandomMusicPlayer",
    "CrossPromoCache",
    "TextLibrary",
    "GhostTrack",
    "RunRecorder",
    "AdClockHold",
    // The engine's and the outside services' own, listed the same way.
    "AudioListener",
    "Drivetrain",
    "VehicleController",
    "Haptics",
    "MainThreadQueue",
};

// A value of the same kind as `v` that differs from it; null when the kind has no obvious other.
engine::Json Other(const engine::Json& v) {
  if (v.is_boolean()) return !v.get<bool>();
  if (v.is_number_integer()) return v.get<int64_t>() + 7;
  if (v.is_number()) return v.get<double>() + 7.5;
  if (v.is_string()) return v.get<std::string>() + "x";
  if (v.is_array() && !v.empty() && v[0].is_number()) {
    engine::Json changed = v;
    changed[0] = v[0].get<double>() + 3;
    return changed;
  }
  return nullptr;
}

TEST(StaticsReset, EachClassesResetBringsEveryListedFieldBackFromAChangedValue) {
  engine::Statics::ResetAll();
  for (const char* cls : kListedClasses) {
    SCOPED_TRACE(cls);
    const auto fields = engine::Statics::Fields(cls);
    ASSERT_FALSE(fields.empty()) << "the class lists no field";
    for (const engine::StaticFieldInfo* f : fields) {
      ASSERT_TRUE(f->atInitial) << f->name << " has no check";
      EXPECT_TRUE(f->atInitial()) << f->name << " does not start at its initial value";
    }
    // Change every field outside readers may write, then reset the class alone.
    std::vector<std::pair<const engine::StaticFieldInfo*, engine::Json>> initial;
    for (const engine::StaticFieldInfo* f : fields) {
      if (!f->set) continue;
      const engine::Json before = f->get();
      const engine::Json other = Other(before);
      if (other.is_null()) continue;
      ASSERT_EQ(f->set(other), "") << f->name;
      EXPECT_FALSE(f->atInitial()) << f->name << ": the check misses a changed value";
      initial.emplace_back(f, before);
    }
    ASSERT_TRUE(engine::Statics::Reset(cls));
    for (const auto& [f, before] : initial) EXPECT_EQ(f->get(), before) << f->name;
    for (const engine::StaticFieldInfo* f : fields) EXPECT_TRUE(f->atInitial()) << f->name << " after the reset";
  }
}

TEST(StaticsReset, KeptFieldsAreHiddenFromOutsideReadersButListedForTheCheck) {
  // A key and a live object: listed for the reset check, never readable by the automation.
  for (const auto& [cls, field] : {std::pair{"AdsMediation", "m_skdKey"}, std::pair{"CarLock", "live_"},
                                   std::pair{"CoreToolsConfig", "s_values"}}) {
    SCOPED_TRACE(std::string(cls) + "." + field);
    EXPECT_EQ(engine::Statics::Find(cls, field), nullptr);
    bool listed = false;
    for (const engine::StaticFieldInfo* f : engine::Statics::Fields(cls)) listed |= f->name == field;
    EXPECT_TRUE(listed);
  }
  EXPECT_FALSE(engine::Statics::Reset("NoSuchClass"));
  EXPECT_TRUE(engine::Statics::Fields("NoSuchClass").empty());
}

}  // namespace
