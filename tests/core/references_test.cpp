// Weak references: a holder whose target is destroyed keeps running and sees an empty field,
// with one log line, whether the field came from a scene file, a copy or code.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "support/world_fixture.h"

namespace {

class RefTarget : public engine::Behaviour {
 public:
  int hits = 0;
};
VARNOK_COMPONENT(RefTarget, engine::Behaviour) {}

// Uses both of its references every frame, as a game behaviour would, and counts the frames it
// found each one set.
class RefHolder : public engine::Behaviour {
 public:
  engine::Ref<engine::Object> object;
  engine::Ref<RefTarget> target;
  engine::Ref<engine::Transform> pose;  // code-only: taken from `object` at start
  int framesWithObject = 0;
  int framesWithTarget = 0;
  int framesWithPose = 0;
  void OnStart() override {
    if (object) pose = &object->transform();
  }
  void OnTick() override {
    if (object) {
      object->SetName(object->name());  // touches the target: freed memory shows under the sanitizer
      ++framesWithObject;
    }
    if (target) {
      ++target->hits;
      ++framesWithTarget;
    }
    if (pose) {
      (void)pose->position();
      ++framesWithPose;
    }
  }
};
VARNOK_COMPONENT(RefHolder, engine::Behaviour) { t.Field("object", &RefHolder::object).Field("target", &RefHolder::target); }

const char* kScene = R"({"objects": [
  {"name": "Holder", "components": [{"type": "RefHolder", "object": "Far/Near", "target": "Aim"}]},
  {"name": "Far", "children": [{"name": "Near"}]},
  {"name": "Aim", "components": [{"type": "RefTarget"}]}
]})";

int DroppedLines() {
  const auto& lines = engine::Log::Captured();
  return static_cast<int>(std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
    return l.find("is empty now: its target was destroyed") != std::string::npos;
  }));
}

class ReferencesTest : public testsupport::WorldFixture {
 protected:
  RefHolder* LoadHolder() {
    LoadScene("Refs", kScene);
    world().RunFrames(2);
    RefHolder* h = world().Find("Holder")->GetComponent<RefHolder>();
    EXPECT_EQ(h->framesWithObject, 2);
    EXPECT_EQ(h->framesWithTarget, 2);
    EXPECT_EQ(h->framesWithPose, 2);
    engine::Log::ClearCaptured();
    return h;
  }
};

TEST_F(ReferencesTest, ADestroyedTargetReadsEmptyWithOneLogLineAndTheHolderKeepsRunning) {
  struct Case {
    const char* what;
    void (*destroy)(engine::World&);
    int object, target, pose;  // frames each reference is still seen over the next five
  };
  const Case cases[] = {
      // The frame that destroys still sees its target: it is freed at the end of that frame.
      {"the object", [](engine::World& w) { w.Destroy(w.Find("Far/Near")); }, 1, 5, 1},
      {"an ancestor of the object", [](engine::World& w) { w.Destroy(w.Find("Far")); }, 1, 5, 1},
      {"the component alone", [](engine::World& w) { w.Destroy(w.Find("Aim")->GetComponent<RefTarget>()); }, 5, 1, 5},
      {"the component's object", [](engine::World& w) { w.Destroy(w.Find("Aim")); }, 5, 1, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RefHolder* h = LoadHolder();
    const int o = h->framesWithObject, t = h->framesWithTarget, p = h->framesWithPose;
    c.destroy(world());
    world().RunFrames(5);
    EXPECT_EQ(h->framesWithObject - o, c.object);
    EXPECT_EQ(h->framesWithTarget - t, c.target);
    EXPECT_EQ(h->framesWithPose - p, c.pose);
    EXPECT_EQ(DroppedLines(), 1);  // once for the target, not once a frame or once a reference
    EXPECT_FALSE(world().Find("Holder")->destroyed());
  }
}

TEST_F(ReferencesTest, AnEmptiedFieldReadsBackAsUnsetAndTakesANewTarget) {
  RefHolder* h = LoadHolder();
  const engine::FieldInfo* field = h->type().FindField("object");
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->get(*h)["$id"], world().Find("Far/Near")->id());
  world().Destroy(world().Find("Far"));
  world().RunFrames(1);
  EXPECT_TRUE(field->get(*h).is_null());
  EXPECT_EQ(DroppedLines(), 0);  // reading the field for a report is not a use

  ASSERT_EQ(field->set(*h, "Aim", nullptr), "");
  const int before = h->framesWithObject;
  world().RunFrames(2);
  EXPECT_EQ(h->framesWithObject - before, 2);
  EXPECT_EQ(h->object.get(), world().Find("Aim"));
}

TEST_F(ReferencesTest, LiveRefusesATargetMarkedForDestructionWhileGetStillHasIt) {
  RefHolder* h = LoadHolder();
  engine::Object* near = world().Find("Far/Near");
  EXPECT_EQ(h->object.live(), near);
  world().Destroy(world().Find("Far"));
  EXPECT_EQ(h->object.get(), near);
  EXPECT_EQ(h->object.live(), nullptr);
  EXPECT_EQ(h->target.live(), world().Find("Aim")->GetComponent<RefTarget>());
}

TEST_F(ReferencesTest, ACopyAimsItsInnerReferencesAtTheCopyAndOuterOnesAtTheOriginal) {
  LoadScene("Refs", R"({"objects": [
    {"name": "Group", "components": [{"type": "RefHolder", "object": "Group/Inner", "target": "Aim"}],
     "children": [{"name": "Inner"}]},
    {"name": "Aim", "components": [{"type": "RefTarget"}]}
  ]})");
  engine::Object* copy = world().Instantiate(*world().Find("Group"));
  RefHolder* h = copy->GetComponent<RefHolder>();
  EXPECT_EQ(h->object.get(), copy->transform().Find("Inner") ? &copy->transform().Find("Inner")->object() : nullptr);
  EXPECT_EQ(h->target.get(), world().Find("Aim")->GetComponent<RefTarget>());

  // The copy outlives the original's parts it does not share.
  world().Destroy(world().Find("Group"));
  world().RunFrames(2);
  EXPECT_NE(h->object.get(), nullptr);
  EXPECT_EQ(DroppedLines(), 0);
}

TEST_F(ReferencesTest, AKeptHolderAimedIntoTheOldSceneSeesItEmptyAfterALoad) {
  RefHolder* h = LoadHolder();
  world().DontDestroyOnLoad(*world().Find("Holder"));
  LoadScene("Other", R"({"objects": [{"name": "Plain"}]})");
  world().RunFrames(3);
  EXPECT_EQ(h->object.get(), nullptr);
  EXPECT_EQ(h->target.get(), nullptr);
  EXPECT_EQ(h->pose.get(), nullptr);
  EXPECT_EQ(DroppedLines(), 2);  // the object, and the component
}

}  // namespace
