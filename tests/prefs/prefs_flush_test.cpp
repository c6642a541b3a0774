// Direct preference writes are not saved by whoever makes them; the engine saves them when the
// player may be about to leave. These run a real headless world against a real file.
#include <gtest/gtest.h>

#include <functional>

#include "engine/prefs/prefs.h"
#include "prefs_files.h"
#include "support/world_fixture.h"

using engine::Prefs;

namespace {

// Declared ahead because Moment's callback takes the fixture, while the fixture takes Moment as
// its parameter type.
class PrefsFlushMoments;

struct Moment {
  const char* name;
  std::function<void(PrefsFlushMoments&)> happen;
  // Whether the event must save; the false cases catch an engine that saves too eagerly.
  bool saves;
};

class PrefsFlushMoments : public testsupport::WorldFixture, public ::testing::WithParamInterface<Moment> {
 public:
  using WorldFixture::LoadScene;
  using WorldFixture::world;
  // Destroys the world as quitting does, so world() must not be used after it. The store is then
  // examined through the file alone.
  void Quit() { world_.reset(); }
};

TEST_P(PrefsFlushMoments, PendingWritesReachTheFileExactlyWhenTheEngineSaves) {
  Prefs::Open(dataDir());
  ASSERT_TRUE(Prefs::persistent());
  const std::string db = dataDir() + "/prefs.sqlite3";
  Prefs::SetInt("NextLoadedLevel", 4);
  world().RunFrames(3);
  // This has to stop the test: a row that is already there would make every saving moment pass
  // without having saved anything.
  ASSERT_FALSE(prefstest::ReadStoredRow(db, "NextLoadedLevel")) << "saved before anything asked for it";

  GetParam().happen(*this);
  auto row = prefstest::ReadStoredRow(db, "NextLoadedLevel");
  // Compares both ways. FocusLost must produce the row, for instance, while FocusGained must leave
  // it absent, and the value is looked at only when there is one.
  EXPECT_EQ(row.has_value(), GetParam().saves);
  if (row) {
    EXPECT_EQ(row->value, "4");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Moments, PrefsFlushMoments,
    ::testing::Values(Moment{"SceneSwitched",
                             [](PrefsFlushMoments& f) { f.LoadScene("Next", R"({"objects": [{"name": "Root"}]})"); },
                             true},
                      Moment{"FocusLost", [](PrefsFlushMoments& f) { f.world().SetFocus(false); }, true},
                      Moment{"FocusGained", [](PrefsFlushMoments& f) { f.world().SetFocus(true); }, false},
                      Moment{"Quitting", [](PrefsFlushMoments& f) { f.Quit(); }, true},
                      Moment{"OrdinaryFrames", [](PrefsFlushMoments& f) { f.world().RunFrames(30); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
