// A running world's physics saved and read back: a saved world read into a plain Bullet world and
// saved again gives the same bytes (every shape kind the engine makes, a level saved by the
// executable's --dump-physics), the plain world steps like the world it came from, and a damaged
// or foreign file is refused with a message that says why.
#include <gtest/gtest.h>

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/physics/physics.h"
#include "engine/physics/physics_dump.h"
#include "support/game_process.h"
#include "support/world_fixture.h"

using namespace engine;
namespace dump = engine::physics_dump;

namespace {

// One of each: a static box, sphere, convex hull, triangle mesh and height field; a body of
// several colliders (a compound) with a capsule among them and frozen rotation; a kinematic body
// carrying a trigger volume (a follower); loose pieces falling onto the ground.
constexpr const char* kEveryShape = R"({"objects": [
  {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [40, 1, 40]}]},
  {"name": "Field", "position": [-10, 0, -10],
   "components": [{"type": "HeightFieldCollider", "columns": 3, "rows": 3, "size": [4, 2, 4],
                   "heights": [0, 0.5, 0, 0.25, 1, 0.25, 0, 0.5, 0]}]},
  {"name": "Ramp", "position": [8, 0, 0],
   "components": [{"type": "MeshCollider", "vertices": [[0, 0, 0], [2, 0, 0], [0, 1, 2], [2, 1, 2]],
                   "triangles": [0, 1, 2, 1, 3, 2]}]},
  {"name": "Post", "position": [-6, 1, 4], "components": [{"type": "SphereCollider", "radius": 0.75, "bounciness": 0.3}]},
  {"name": "Rock", "position": [6, 3, 6],
   "components": [{"type": "Rigidbody", "mass": 30},
                  {"type": "MeshCollider", "convex": true,
                   "vertices": [[-0.5, 0, -0.5], [0.5, 0, -0.5], [0, 0, 0.5], [0, 0.8, 0]], "triangles": [0, 1, 2]}]},
  {"name": "Cart", "position": [0, 2, 0],
   "components": [{"type": "Rigidbody", "mass": 200, "drag": 0.1, "angularDrag": 0.5, "constraints": 112},
                  {"type": "BoxCollider", "size": [2, 0.5, 3], "friction": 0.9}],
   "children": [{"name": "Rail", "position": [0.9, 0.5, 0], "rotation": [0, 30, 0],
                 "components": [{"type": "CapsuleCollider", "radius": 0.2, "height": 2.5, "direction": 2}]},
                {"name": "Knob", "position": [-0.9, 0.5, 0], "components": [{"type": "SphereCollider", "radius": 0.3}]}]},
  {"name": "Lift", "position": [3, 1, -4],
   "components": [{"type": "Rigidbody", "mass": 10, "isKinematic": true}, {"type": "BoxCollider", "size": [1, 0.2, 1]}],
   "children": [{"name": "Zone", "position": [0, 1, 0],
                 "components": [{"type": "BoxCollider", "isTrigger": true, "size": [1, 1, 1]}]}]},
  {"name": "Log", "position": [0, 5, 0], "rotation": [0, 0, 80],
   "components": [{"type": "Rigidbody", "mass": 40}, {"type": "CapsuleCollider", "radius": 0.25, "height": 2}]},
  {"name": "Ball", "position": [1, 7, 1], "components": [{"type": "Rigidbody", "mass": 5}, {"type": "SphereCollider", "radius": 0.4}]}
]})";

// A file's closing line for `body`: FNV-1a (64 bits) of everything before it, as the format says.
std::string Sealed(const std::string& body) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : body) {
    h ^= c;
    h *= 1099511628211ull;
  }
  char end[40];
  std::snprintf(end, sizeof end, "end %016llx\n", static_cast<unsigned long long>(h));
  return body + end;
}

// The first dynamic body of a plain world for which `pick` holds; null when none.
template <class Pick> btRigidBody* DynamicBody(const dump::PlainWorld& plain, Pick pick) {
  for (int i = 0; i < plain.objectCount(); ++i)
    if (auto* b = plain.object(i) ? btRigidBody::upcast(plain.object(i)) : nullptr)
      if (b->getInvMass() > 0 && pick(*b)) return b;
  return nullptr;
}

class PhysicsDump : public testsupport::WorldFixture {
 protected:
  std::string Saved() {
    std::string bytes, error;
    const PhysicsWorld* physics = PhysicsWorld::Current();
    EXPECT_NE(physics, nullptr);
    if (physics) {
      EXPECT_TRUE(dump::Save(*physics, bytes, error)) << error;
    }
    return bytes;
  }
  static std::string Resaved(const std::string& bytes) {
    std::string error, again;
    auto plain = dump::PlainWorld::Parse(bytes, error);
    EXPECT_NE(plain, nullptr) << error;
    if (plain) {
      EXPECT_TRUE(plain->Save(again, error)) << error;
    }
    return again;
  }
};

// The same objects, shapes and numbers come back: saved again, not a byte differs.
TEST_F(PhysicsDump, EveryShapeKindRoundTripsToTheSameBytes) {
  LoadScene("EveryShape", kEveryShape);
  RunFor(0.5f);  // moving, some pieces in contact, the trigger over the lift
  const std::string saved = Saved();
  for (const char* kind :
       {"\nbox ", "\nsphere ", "\ncapsule ", "\nhull ", "\nmesh ", "\nheightfield ", "\ncompound ", "\noffset "})
    EXPECT_NE(saved.find(kind), std::string::npos) << "no " << kind << " in the saved world";
  EXPECT_EQ(Resaved(saved), saved);
}

// The plain world goes on where the saved one was: a piece falling in the engine's world falls
// the same in the plain one.
TEST_F(PhysicsDump, PlainWorldStepsOnLikeTheWorldItCameFrom) {
  LoadScene("EveryShape", kEveryShape);
  RunFor(0.2f);
  std::string error;
  auto plain = dump::PlainWorld::Parse(Saved(), error);
  ASSERT_NE(plain, nullptr) << error;
  Object* ball = world().Find("Ball");
  ASSERT_NE(ball, nullptr);
  const Vec3 start = ball->transform().position();
  btRigidBody* plainBall = DynamicBody(*plain, [&start](const btRigidBody& b) {
    return (b.getWorldTransform().getOrigin() - btVector3(start.x, start.y, start.z)).length() < 1e-3f;
  });
  ASSERT_NE(plainBall, nullptr) << "the ball is not in the plain world where it was";
  const int steps = static_cast<int>(0.3f / plain->fixedStep() + 0.5f);
  for (int i = 0; i < steps; ++i) plain->Step();
  RunFor(0.3f);
  const btVector3 p = plainBall->getWorldTransform().getOrigin();
  const Vec3 q = ball->transform().position();
  EXPECT_NEAR(p.y(), q.y, 0.05f);
  EXPECT_LT(p.y(), start.y - 0.3f);
}

// Constraints a world holds are saved and read back too.
TEST_F(PhysicsDump, ConstraintsRoundTrip) {
  LoadScene("EveryShape", kEveryShape);
  RunFor(0.1f);
  std::string error;
  auto plain = dump::PlainWorld::Parse(Saved(), error);
  ASSERT_NE(plain, nullptr) << error;
  btRigidBody* a = DynamicBody(*plain, [](const btRigidBody&) { return true; });
  ASSERT_NE(a, nullptr);
  btPoint2PointConstraint hook(*a, btVector3(0, 0.5f, 0));
  plain->bullet().addConstraint(&hook);
  std::string saved;
  ASSERT_TRUE(plain->Save(saved, error)) << error;
  plain->bullet().removeConstraint(&hook);
  EXPECT_NE(saved.find("constraints 1\nconstraint point2point"), std::string::npos);
  EXPECT_EQ(Resaved(saved), saved);
}

// A file that is not whole, not ours, or changed after it was written is refused, and the message
// says which.
TEST_F(PhysicsDump, DamagedOrForeignFilesAreRefused) {
  LoadScene("EveryShape", kEveryShape);
  RunFor(0.1f);
  const std::string good = Saved();
  ASSERT_FALSE(good.empty());
  std::string flipped = good;
  flipped[good.find("invmass") + 8] ^= 0x01;
  const auto edited = [&good](const std::string& from, const std::string& to) {
    std::string b = good.substr(0, good.rfind("end "));
    const size_t at = b.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) b.replace(at, from.size(), to);
    return Sealed(b);
  };
  const struct {
    const char* what;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"empty", "", "not a saved physics world"},
      {"foreign", "{\"objects\": []}\n", "not a saved physics world"},
      {"cut short", good.substr(0, good.size() / 2), "cut short"},
      {"one byte changed", flipped, "checksum does not match"},
      {"newer version", edited("varnok-physics 1", "varnok-physics 9"), "format version 9"},
      {"more objects than the file holds", edited("\nobjects ", "\nobjects 9999999"), "bad object count"},
      {"a word out of place", edited("\nbox dims", "\nbox dins"), "expected \"dims\""},
      {"a number that is none", edited(" invmass ", " invmass x"), "bad invmass"},
      {"a height field past the file", edited("heightfield columns 3 rows 3", "heightfield columns 60000 rows 60000"),
       "larger than the file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    EXPECT_EQ(dump::PlainWorld::Parse(c.bytes, error), nullptr);
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

// The executable saves a level at the moment asked (the route driver on its way, the cargo riding),
// and the saved level reads back to the same bytes. A file too big for the reader, or not a plain file, is refused before it is read.
class LevelDump : public testsupport::ExecutableTest {
 protected:
  LevelDump() : ExecutableTest("varnok-physics-dump") {}
};

TEST_F(LevelDump, SavedLevelRoundTripsAndTheReaderGuardsItsInput) {
  const std::string file = dir_ + "/level.txt";
  const std::string cmd = "'" + testsupport::VarnokExecutable() + "' --headless --data-dir '" + dir_ +
                          "/data' --autopilot --level Level20 --dump-physics '" + file + "' --at 30 > '" + dir_ +
                          "/out.txt' 2>&1";
  ASSERT_EQ(testsupport::ExitCode(std::system(cmd.c_str())), 0) << testsupport::ReadText(dir_ + "/out.txt");
  EXPECT_NE(testsupport::ReadText(dir_ + "/out.txt").find("physics world saved at 30.0"), std::string::npos);
  std::string error;
  auto plain = dump::PlainWorld::Load(file, error);
  ASSERT_NE(plain, nullptr) << error;
  EXPECT_GT(plain->objectCount(), 20);
  std::string again;
  ASSERT_TRUE(plain->Save(again, error)) << error;
  EXPECT_EQ(again, testsupport::ReadText(file));

  EXPECT_EQ(dump::PlainWorld::Load(dir_, error), nullptr);  // a folder
  EXPECT_NE(error.find(dir_), std::string::npos) << error;
  EXPECT_EQ(dump::PlainWorld::Load(dir_ + "/missing.txt", error), nullptr);
  EXPECT_NE(error.find("missing.txt"), std::string::npos) << error;

  // Asked for a moment the run never reaches: nothing is saved, and the exit code says so.
  const std::string late = "'" + testsupport::VarnokExecutable() + "' --headless --data-dir '" + dir_ +
                           "/data' --scene Level_10 --seconds 1 --dump-physics '" + dir_ + "/late.txt' --at 5 > '" +
                           dir_ + "/late-out.txt' 2>&1";
  EXPECT_EQ(testsupport::ExitCode(std::system(late.c_str())), 4);
  EXPECT_NE(testsupport::ReadText(dir_ + "/late-out.txt").find("nothing was saved"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/late.txt"));
}

}  // namespace
