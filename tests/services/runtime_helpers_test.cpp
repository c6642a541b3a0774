/*
 * Tests the two hosts that run an action after a delay, and the rule that a single connectivity
 * monitor exists. Most host tests loop over a table, so both hosts are held to the same behaviour.
 * An action is handed over, frames are run by hand, and flags or counters show whether and when it
 * ran. Hosts are made on demand and outlive scene changes, so tests that share a world between
 * loop rounds must put back what they changed.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/core/time.h"
#include "engine/platform/build_settings.h"
#include "game/services/runtime_helpers.h"
#include "net/loopback_server.h"
#include "services/services_fixture.h"

// Asks for a zero delay from inside a frame tick, where the scheduler's own pass is still to come.
class ZeroDelayFromTick : public engine::Behaviour {
 public:
  void OnTick() override {
    // Asks once, on the first tick; later ticks would otherwise overwrite the frame being
    // measured.
    if (calledOnFrame >= 0) return;
    calledOnFrame = engine::Time::frameCount;
    OperationsRuntime::RunWithDelay([this] { ranOnFrame = engine::Time::frameCount; }, 0.0f);
  }
  // Both stay at -1 until the event has happened, so an action that never ran cannot pass for one
  // that did.
  int64_t calledOnFrame = -1;
  int64_t ranOnFrame = -1;
};
VARNOK_COMPONENT(ZeroDelayFromTick, engine::Behaviour) {}

namespace {

// Both delayed-run hosts share one contract; every test runs against each of them.
struct Host {
  const char* objectName;
  std::function<void(RuntimeAction, float)> runWithDelay;
  std::function<engine::Behaviour*()> instance;
};

// The names must match the objects the hosts create, since the tests look them up with Find.
const Host kHosts[] = {
    {"OperationsRuntime", &OperationsRuntime::RunWithDelay, [] { return OperationsRuntime::Instance(); }},
    {"LiveOperations", &LiveOperations::RunWithDelay, [] { return LiveOperations::Instance(); }},
};

constexpr const char* kSceneA = R"({"objects": [{"name": "Menu"}]})";
constexpr const char* kSceneB = R"({"objects": [{"name": "Level"}]})";

class RuntimeHelpersTest : public testsupport::ServicesFixture {};

TEST_F(RuntimeHelpersTest, ZeroDelayRunsOnALaterFrameNeverInsideTheCall) {
  for (const Host& host : kHosts) {
    SCOPED_TRACE(host.objectName);
    int runs = 0;
    host.runWithDelay([&] { ++runs; }, 0.0f);
    // The action must not run inside the call, even with no delay; it waits for the frame below,
    // and the three frames after that show it does not repeat.
    EXPECT_EQ(runs, 0);
    world().Frame();
    EXPECT_EQ(runs, 1);
    world().RunFrames(3);
    EXPECT_EQ(runs, 1);
  }
}

TEST_F(RuntimeHelpersTest, ZeroDelayAskedForDuringAFrameRunsOnTheNextFrame) {
  auto* caller = world().CreateObject("Caller")->AddComponent<ZeroDelayFromTick>();
  world().RunFrames(3);
  ASSERT_GE(caller->calledOnFrame, 0);
  // Asked for on frame N, the action runs on N + 1, although the scheduler still has a pass to
  // make in frame N.
  EXPECT_EQ(caller->ranOnFrame, caller->calledOnFrame + 1);
}

TEST_F(RuntimeHelpersTest, DelayCountsRealTimeWhileTheGameIsPaused) {
  for (const Host& host : kHosts) {
    SCOPED_TRACE(host.objectName);
    engine::Time::timeScale = 0;
    bool ran = false;
    host.runWithDelay([&] { ran = true; }, 1.0f);
    // With the time scale at 0, game time stands still, yet the 1 second delay must run out
    // between 0.9 and 1.1 seconds.
    world().RunSeconds(0.9);
    EXPECT_FALSE(ran);
    world().RunSeconds(0.2);
    EXPECT_TRUE(ran);
    // Put back so that the next host in the loop starts unpaused.
    engine::Time::timeScale = 1;
  }
}

TEST_F(RuntimeHelpersTest, DelayedActionStillRunsAfterASceneChange) {
  for (const Host& host : kHosts) {
    SCOPED_TRACE(host.objectName);
    LoadScene("A", kSceneA);
    bool ran = false;
    host.runWithDelay([&] { ran = true; }, 0.5f);
    LoadScene("B", kSceneB);
    world().RunSeconds(0.6);
    EXPECT_TRUE(ran);
    EXPECT_NE(world().Find(host.objectName), nullptr);
    // The old scene's object is gone, which proves the change took place and that the host
    // survived it.
    EXPECT_EQ(world().Find("Menu"), nullptr);
  }
}

TEST_F(RuntimeHelpersTest, MissingActionOrNegativeDelayDoesNothing) {
  for (const Host& host : kHosts) {
    SCOPED_TRACE(host.objectName);
    bool ran = false;
    // Two separate refusals: no action with a valid delay, then a valid action with a negative
    // delay.
    host.runWithDelay(nullptr, 1.0f);
    host.runWithDelay([&] { ran = true; }, -0.1f);
    world().RunSeconds(1.0);
    EXPECT_FALSE(ran);
    EXPECT_EQ(world().Find(host.objectName), nullptr);  // not even a host was made
  }
}

TEST_F(RuntimeHelpersTest, HostIsOneObjectAndADestroyedHostIsMadeAgainWithoutItsPendingActions) {
  for (const Host& host : kHosts) {
    SCOPED_TRACE(host.objectName);
    engine::Behaviour* first = host.instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(host.instance(), first);
    EXPECT_EQ(first->object().name(), host.objectName);

    bool lost = false;
    // Due after 0.5 seconds, so it would have run within the 1 second below had it survived its
    // host.
    host.runWithDelay([&] { lost = true; }, 0.5f);
    world().Destroy(&first->object());
    world().Frame();
    bool ran = false;
    host.runWithDelay([&] { ran = true; }, 0.1f);
    world().RunSeconds(1.0);
    EXPECT_FALSE(lost);
    EXPECT_TRUE(ran);
    // Just the remade host is left, with no second one beside it.
    EXPECT_EQ(world().FindObjectsOfType<engine::Behaviour>().size(), 1u);
    // Clears this host away, or the count of 1 above would fail for the next one in the table.
    world().Destroy(&host.instance()->object());
    world().Frame();
  }
}

TEST_F(RuntimeHelpersTest, TheTwoHostsAreIndependent) {
  OperationsRuntime* ops = OperationsRuntime::Instance();
  bool liveRan = false;
  LiveOperations::RunWithDelay([&] { liveRan = true; }, 0.5f);
  // Destroys one host while the other has an action pending, which must still run on time.
  world().Destroy(&ops->object());
  world().RunSeconds(0.6);
  EXPECT_TRUE(liveRan);
  EXPECT_NE(world().Find("LiveOperations"), nullptr);
}

TEST_F(RuntimeHelpersTest, SecondMonitorInASceneRemovesItselfAndKeepsTheFirst) {
  // Nothing listens on this port, so the monitor's checks cannot reach a server.
  engine::BuildSettings::Override({{"connectivity_check_url", testsupport::ClosedPortUrl()}});
  ListenerObject* first = ListenerObject::Instance();
  ASSERT_NE(first, nullptr);
  LoadScene("Level", R"({"objects": [{"name": "Extra", "components": [{"type": "ListenerObject"}]}]})");
  world().Frame();
  EXPECT_EQ(ListenerObject::Instance(), first);
  // The whole extra object goes, not just its component, and the monitor made before the scene
  // load stays the instance.
  EXPECT_EQ(world().Find("Extra"), nullptr);
  EXPECT_EQ(world().FindObjectsOfType<ListenerObject>().size(), 1u);
}

}  // namespace
