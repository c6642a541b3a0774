// The frame order and component lifecycle every game rule leans on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "support/world_fixture.h"

namespace {

// Runs small scenes frame by frame and checks the order and number of lifecycle hooks. Recorder
// writes each hook it gets into one static list, and the tests read that list by position or by
// count. Scheduler covers delayed calls and routines instead, through counters and flags. The list
// outlives a single test, so the fixture's SetUp has to empty it before a scene is loaded.
std::vector<std::string>& Events() {
  static std::vector<std::string> events;
  return events;
}

class Recorder : public engine::Behaviour {
 public:
  std::string label = "?";
  engine::Object* peer = nullptr;
  void OnCreate() override { Events().push_back("create " + label); }
  void OnEnable() override { Events().push_back("enable " + label); }
  void OnDisable() override { Events().push_back("disable " + label); }
  void OnStart() override { Events().push_back("start " + label); }
  void OnTick() override { Events().push_back("tick " + label); }
  void OnLateTick() override { Events().push_back("late " + label); }
  void OnDestroy() override { Events().push_back("destroy " + label); }
};
// These names are the keys a scene may use. The value "B" for "peer" is a path in the file and a
// pointer to that object after loading.
VARNOK_COMPONENT(Recorder, engine::Behaviour) { t.Field("label", &Recorder::label).Field("peer", &Recorder::peer); }

// A behaviour that overrides no per-frame hook: the world should stop calling it at once.
class Idle : public engine::Behaviour {};
// Nothing to fill in, but the scene can name the type "Idle" only once it is registered.
VARNOK_COMPONENT(Idle, engine::Behaviour) {}

class Scheduler : public engine::Behaviour {
 public:
  int calls = 0;
  int ticksSeen = 0;
  bool realWaitDone = false;
  bool gameWaitDone = false;
  void Ping() { ++calls; }
  void OnTick() override { ++ticksSeen; }
  // The flag is set after the wait, so a routine that is dropped while waiting leaves it false for
  // good.
  engine::Routine WaitReal(float s) {
    co_await engine::WaitRealSeconds{s};
    realWaitDone = true;
  }
  engine::Routine WaitGame(float s) {
    co_await engine::WaitSeconds{s};
    gameWaitDone = true;
  }
};
// Invoke takes the name as text, so Ping has to be registered under it.
VARNOK_COMPONENT(Scheduler, engine::Behaviour) { t.Handler("Ping", &Scheduler::Ping); }

class LifecycleTest : public testsupport::WorldFixture {
 protected:
  void SetUp() override {
    // The base comes first because it prepares the world; the list is emptied last, so nothing
    // from that step or an earlier test is counted.
    WorldFixture::SetUp();
    Events().clear();
  }
  // Gives the first occurrence. A missing event marks the test as failed and returns 0, so the
  // comparison that follows still runs but means nothing.
  size_t IndexOf(const std::string& e) {
    for (size_t i = 0; i < Events().size(); ++i)
      if (Events()[i] == e) return i;
    ADD_FAILURE() << "no event " << e;
    return 0;
  }
  int Count(const std::string& e) { return static_cast<int>(std::count(Events().begin(), Events().end(), e)); }
};

// Covers the states side by side: two live recorders, an inactive child under an active parent,
// and a disabled component on an active object.
const char* kThreeObjects = R"({"objects": [
  {"name": "A", "components": [{"type": "Recorder", "label": "a", "peer": "B"}]},
  {"name": "B", "components": [{"type": "Recorder", "label": "b"}],
   "children": [{"name": "Hidden", "active": false, "components": [{"type": "Recorder", "label": "hidden"}]}]},
  {"name": "C", "components": [{"type": "Recorder", "label": "off", "enabled": false}, {"type": "Idle"}]}
]})";

TEST_F(LifecycleTest, EveryComponentIsCreatedBeforeAnyStartsAndStartsBeforeItsFirstTick) {
  LoadScene("Order", kThreeObjects);
  world().RunFrames(2);

  // The later of the two creations is compared with both starts, so creating and starting a before
  // b is created would fail.
  const size_t lastCreate = std::max(IndexOf("create a"), IndexOf("create b"));
  EXPECT_LT(lastCreate, IndexOf("start a"));
  EXPECT_LT(lastCreate, IndexOf("start b"));
  EXPECT_LT(IndexOf("start a"), IndexOf("tick a"));
  EXPECT_LT(IndexOf("tick a"), IndexOf("late a"));
  EXPECT_LT(IndexOf("tick b"), IndexOf("late a")) << "late ticks come after all ticks of the frame";
  EXPECT_EQ(Count("tick a"), 2);
  EXPECT_EQ(Count("start a"), 1);
  // References are set before creation hooks run.
  auto* a = world().Find("A")->GetComponent<Recorder>();
  EXPECT_EQ(a->peer, world().Find("B"));
}

TEST_F(LifecycleTest, InactiveObjectsAndDisabledComponentsDoNotTick) {
  LoadScene("Order", kThreeObjects);
  world().RunFrames(3);
  EXPECT_EQ(Count("tick hidden"), 0);
  EXPECT_EQ(Count("create hidden"), 0) << "an object that never was active is not created yet";
  EXPECT_EQ(Count("tick off"), 0);
  EXPECT_EQ(Count("create off"), 1) << "a disabled component on an active object is still created";

  // Hidden was created by no earlier frame, so its creation and its first tick both fall to this
  // activation and the one frame after it.
  world().Find("B/Hidden")->SetActive(true);
  world().RunFrames(1);
  EXPECT_EQ(Count("create hidden"), 1);
  EXPECT_EQ(Count("tick hidden"), 1);

  world().Find("B")->SetActive(false);  // the parent takes the child with it
  // The tick count stays at the 1 from before the parent was switched off.
  world().RunFrames(2);
  EXPECT_EQ(Count("tick hidden"), 1);
  EXPECT_EQ(Count("disable hidden"), 1);
  EXPECT_EQ(Count("disable b"), 1);
}

TEST_F(LifecycleTest, DestroyWaitsForTheEndOfTheFrame) {
  LoadScene("Order", kThreeObjects);
  world().RunFrames(1);
  engine::Object* b = world().Find("B");
  // Destroy marks the object and leaves the memory alone, so b may be read up to the next
  // RunFrames and not after it.
  world().Destroy(b);
  // Still in memory until the frame ends, but no longer found.
  EXPECT_EQ(b->name(), "B");
  EXPECT_TRUE(b->destroyed());
  EXPECT_EQ(world().Find("B"), nullptr);
  EXPECT_EQ(Count("destroy b"), 0);
  world().RunFrames(1);
  EXPECT_EQ(Count("destroy b"), 1);
  EXPECT_LT(IndexOf("disable b"), IndexOf("destroy b"));
  EXPECT_EQ(Count("destroy hidden"), 0) << "a never-created component gets no destroy hook";
  EXPECT_EQ(Count("tick b"), 1) << "a destroyed object ticks no more, though it lives until the frame ends";
}

TEST_F(LifecycleTest, DelayedCallsStopWhileTimeIsFrozenButRealTimeWaitsGoOn) {
  LoadScene("Sched", R"({"objects": [{"name": "S", "components": [{"type": "Scheduler"}]}]})");
  auto* s = world().Find("S")->GetComponent<Scheduler>();
  world().RunFrames(1);
  s->Invoke("Ping", 1.0f);
  s->InvokeRepeating("Ping", 2.0f, 0.5f);
  s->StartRoutine(s->WaitReal(1.0f));
  s->StartRoutine(s->WaitGame(1.0f));

  engine::Time::timeScale = 0;
  // Three real seconds pass the 1 second real wait, while game time gains nothing, so neither Ping
  // nor the game wait comes due.
  world().RunSeconds(3);
  EXPECT_EQ(s->calls, 0);
  EXPECT_TRUE(s->realWaitDone);
  EXPECT_FALSE(s->gameWaitDone);
  EXPECT_GT(s->ticksSeen, 100) << "ticks go on while the game is paused";

  engine::Time::timeScale = 1;
  // 1.05 game seconds pass the single call and the game wait, both due at 1.0, but not the first
  // repeat at 2.0. The extra 0.05 leaves room for the length of a frame.
  world().RunSeconds(1.05);
  EXPECT_EQ(s->calls, 1);
  EXPECT_TRUE(s->gameWaitDone);
  world().RunSeconds(2.0);  // repeating: at 2.0, 2.5, 3.0 after the unpause
  // Game time is now 3.05: one single call and three repeats make 4.
  EXPECT_EQ(s->calls, 4);
  s->CancelInvoke("Ping");
  world().RunSeconds(2.0);
  // Without the cancel, the repeats at 3.5, 4.0, 4.5 and 5.0 would have brought the count to 8.
  EXPECT_EQ(s->calls, 4);
}

TEST_F(LifecycleTest, FixedStepsFollowGameTimeAtTheirOwnRate) {
  struct Stepper : engine::Behaviour {};
  LoadScene("Sched", R"({"objects": [{"name": "S", "components": [{"type": "Scheduler"}]}]})");
  // Only differences are compared, so the clock's value at the start does not matter.
  const float before = engine::Time::fixedTime;
  world().RunSeconds(1.0);
  EXPECT_NEAR(engine::Time::fixedTime - before, 1.0, 0.021);
  engine::Time::timeScale = 0.5f;
  const float mid = engine::Time::fixedTime;
  // RunSeconds counts real time: one second at half scale gives half a second of fixed steps.
  world().RunSeconds(1.0);
  EXPECT_NEAR(engine::Time::fixedTime - mid, 0.5, 0.021);
}

TEST_F(LifecycleTest, RoutinesDieWithTheirObjectsDeactivation) {
  LoadScene("Sched", R"({"objects": [{"name": "S", "components": [{"type": "Scheduler"}]}]})");
  auto* s = world().Find("S")->GetComponent<Scheduler>();
  world().RunFrames(1);
  s->StartRoutine(s->WaitGame(0.5f));
  // No frame runs between off and on, so the routine has to be dropped at the switch itself. The
  // object is active again for the next second, long enough for the 0.5 second wait to end if it
  // had survived.
  world().Find("S")->SetActive(false);
  world().Find("S")->SetActive(true);
  world().RunSeconds(1.0);
  EXPECT_FALSE(s->gameWaitDone);
}

TEST_F(LifecycleTest, AnExceptionInAHookIsLoggedAndTheFrameGoesOn) {
  struct Thrower : engine::Behaviour {};
  class Bad : public engine::Behaviour {
   public:
    void OnTick() override { throw std::runtime_error("boom"); }
  };
  // The static makes the registration happen once, even if the test is repeated in the same
  // process.
  static const bool registered =
      engine::Registry::Add<Bad>("LifecycleBad", "Behaviour", [](engine::TypeBuilder<Bad>&) {});
  (void)registered;
  LoadScene(
      "Bad",
      R"({"objects": [{"name": "X", "components": [{"type": "LifecycleBad"}, {"type": "Recorder", "label": "x"}]}]})");
  world().RunFrames(2);
  EXPECT_TRUE(engine::Log::Contains("exception in LifecycleBad.OnTick on X: boom"));
  // The recorder sits behind the throwing component on the same object. Its two ticks show that
  // neither the rest of the object nor the next frame is lost.
  EXPECT_EQ(Count("tick x"), 2);
}

}  // namespace
