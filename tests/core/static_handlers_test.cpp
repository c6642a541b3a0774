// Class-level operations registered as handlers: buttons, Invoke and the automation reach them on
// any instance of the type, with their argument read like a member handler's.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "engine/core/reflection.h"
#include "engine/core/world.h"
#include "support/world_fixture.h"

namespace {

class Counter : public engine::Behaviour {
 public:
  static inline int bumps = 0;
  static inline int added = 0;
  static inline std::string named;
  static void Bump() { ++bumps; }
  static void Add(int n) { added += n; }
  static void Name(std::string_view text) { named = std::string(text); }
};
VARNOK_COMPONENT(Counter, engine::Behaviour) {
  t.Handler("Bump", &Counter::Bump).Handler("Add", &Counter::Add).Handler("Name", &Counter::Name);
}

class StaticHandlersTest : public testsupport::WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    Counter::bumps = Counter::added = 0;
    Counter::named.clear();
    counter = world().CreateObject("Counter")->AddComponent<Counter>();
  }
  std::string Call(const char* handler, const engine::Json& arg) {
    const engine::HandlerInfo* h = counter->type().FindHandler(handler);
    if (!h) return std::string("no handler ") + handler;
    return h->call(*counter, arg);
  }
  Counter* counter = nullptr;
};

TEST_F(StaticHandlersTest, AreCalledByNameWithTheirArgument) {
  struct Case {
    const char* handler;
    engine::Json arg;
  };
  const Case cases[] = {{"Bump", nullptr}, {"Add", 3}, {"Add", 4}, {"Name", "Level_7"}};
  for (const Case& c : cases) EXPECT_EQ(Call(c.handler, c.arg), "") << c.handler;
  EXPECT_EQ(Counter::bumps, 1);
  EXPECT_EQ(Counter::added, 7);
  // A text argument outlives the call even when the operation takes a view of it.
  EXPECT_EQ(Counter::named, "Level_7");
}

TEST_F(StaticHandlersTest, AWrongArgumentIsReportedAndNothingRuns) {
  EXPECT_NE(Call("Add", "three"), "");
  EXPECT_NE(Call("Name", 12), "");
  EXPECT_EQ(Counter::added, 0);
  EXPECT_EQ(Counter::named, "");
}

TEST_F(StaticHandlersTest, InvokeReachesThemInGameTime) {
  counter->Invoke("Bump", 0.5f);
  world().RunSeconds(0.25);
  EXPECT_EQ(Counter::bumps, 0);
  world().RunSeconds(0.5);
  EXPECT_EQ(Counter::bumps, 1);
}

}  // namespace
