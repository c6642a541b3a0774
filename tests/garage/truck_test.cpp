// The trucks as built: each prefab wears the model made from its own data file (bed, wheels and
// lamps where the physics has them, faces wound and lit the right way), and the truck toggles:
// the shown body by truck number, the lamps with the reversing lamp, and the horn.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/prefs/prefs.h"
#include "engine/render/light.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/ui/graphic.h"
#include "engine/vehicle/drivetrain.h"
#include "engine/vehicle/gearbox.h"
#include "engine/vehicle/vehicle_setup.h"
#include "engine/vehicle/wheel.h"
#include "game/garage/truck_model.h"
#include "game/session/game_system.h"
#include "game/session/save_data.h"
#include "game/vehicle/truck_toggles.h"
#include "support/world_fixture.h"

namespace {

using engine::Vec3;
using engine::vehicle::Drivetrain;
using engine::vehicle::Gearbox;

// Expected values come from the same truck data files the prefabs are built from, read through
// Setup, so a change to a file moves both sides of a comparison together. A typical test calls
// Flat, then Place, then inspects the objects under the truck.
class Trucks : public testsupport::WorldFixture {
 protected:
  // The text in extra is spliced into the objects array straight after the ground, so it must be
  // empty or start with a comma. The ground box is 1 high and centred at y = -0.5, which puts its
  // top at y = 0.
  void Flat(const std::string& extra = "") {
    LoadScene("Flat", R"({"objects": [{"name": "Ground", "layer": "Terrain", "components": [{"type": "BoxCollider",
        "center": [0, -0.5, 0], "size": [400, 1, 400]}]})" +
                          extra + "]}");
  }
  // Returns null when the prefab can't be made, so callers that go on to use the truck should
  // assert on the result. The 0.05 lift starts the truck just above the ground's top at y = 0.
  engine::Object* Place(int n) {
    engine::Object* t = world().InstantiatePrefab("Truck" + std::to_string(n));
    if (t) t->transform().SetPosition(Vec3(0, 0.05f, 0));
    return t;
  }
  // A failed load is reported with the loader's own message but does not stop the test: s is
  // returned as it stands, and later comparisons then run against whatever it holds.
  static engine::vehicle::VehicleSetup Setup(int n) {
    engine::vehicle::VehicleSetup s;
    std::string error;
    EXPECT_TRUE(engine::vehicle::VehicleSetup::Load("trucks/" + std::to_string(n) + ".json", s, error)) << error;
    return s;
  }
  // The box is in the mesh's own space, so the object's position and scale don't enter into it.
  // With no renderer or no mesh it returns a default box instead of dereferencing null.
  static engine::Bounds LocalBounds(engine::Object& o) {
    auto* r = o.GetComponent<engine::MeshRenderer>();
    EXPECT_NE(r, nullptr) << o.name();
    return r && r->sharedMesh() ? r->sharedMesh()->bounds() : engine::Bounds{};
  }
};

TEST_F(Trucks, EveryTruckWearsTheModelOfItsOwnDataFile) {
  Flat();
  std::set<std::string> paints;
  for (int n = 1; n <= 7; ++n) {
    SCOPED_TRACE("truck " + std::to_string(n));
    engine::Object* truck = Place(n);
    ASSERT_NE(truck, nullptr);
    auto* model = truck->GetComponent<TruckModel>();
    ASSERT_NE(model, nullptr);
    EXPECT_TRUE(model->dressed());
    const auto setup = Setup(n);

    // The bed drawn is the bed the cargo rides on: the floor plus walls of the data file.
    engine::Transform* bed = truck->transform().Find("Model/Bed");
    // Fatal, unlike the measurements below, because the next line dereferences the bed.
    ASSERT_NE(bed, nullptr);
    const engine::Bounds b = LocalBounds(bed->object());
    const auto& d = setup.bed;
    // A wall stands on both sides, hence twice the thickness. With a width of 2 and walls of 0.1
    // the mesh should span 2.2, give or take 0.12.
    EXPECT_NEAR(b.max.x - b.min.x, d.width + 2 * d.wallThickness, 0.12f);
    EXPECT_NEAR(b.max.z - b.min.z, d.length + 2 * d.wallThickness, 0.12f);
    // The data file's floor.y is the surface the cargo rests on, so the lowest point of the mesh
    // lies one floor thickness below it.
    EXPECT_NEAR(b.min.y, d.floor.y - d.floorThickness, 0.02f);
    EXPECT_NEAR(b.center().z, d.floor.z, 0.05f);

    // Every wheel of the data file turns a tyre and a rim; the plain shapes are hidden.
    const auto wheels = truck->GetComponentsInChildren<engine::vehicle::Wheel>(true);
    ASSERT_EQ(wheels.size(), setup.wheels.size());
    for (auto* w : wheels) {
      engine::Transform* tyre = w->transform().Find("Model/Tyre");
      ASSERT_NE(tyre, nullptr) << w->object().name();
      EXPECT_NE(w->transform().Find("Model/Rim"), nullptr);
      const engine::Bounds tb = LocalBounds(tyre->object());
      // The highest point of the tyre mesh equals the radius only if the mesh is centred on the
      // hub, so this checks the centring as well as the size.
      EXPECT_NEAR(tb.max.y, setup.wheelRadius, 0.01f) << "tyre radius";
      EXPECT_FALSE(w->transform().Find("Model/Look")->object().activeSelf());
    }
    // Passing false leaves out hidden objects. That matters here, as the wheels still own their
    // inactive Look shapes, which the loop above has just found.
    for (auto* r : truck->GetComponentsInChildren<engine::MeshRenderer>(false))
      EXPECT_NE(r->object().name(), "Look")
          << "a plain shape still drawn under " << r->object().transform().parent()->object().name();

    // Lamps the toggles switch, each with its light.
    for (const char* lamp : {"HeadLight", "RearLight"}) {
      engine::Transform* l = truck->transform().Find(lamp);
      ASSERT_NE(l, nullptr) << lamp;
      EXPECT_FALSE(l->object().GetComponentsInChildren<engine::Light>(true).empty()) << lamp;
    }
    // Headlamps at the front, beams ahead and a little down, so they light the ground ahead.
    for (auto* light : truck->transform().Find("HeadLight")->object().GetComponentsInChildren<engine::Light>(true)) {
      EXPECT_EQ(light->type, engine::LightType::Spot);
      const Vec3 dir = light->direction();
      // For unit vectors the dot product is the cosine of the angle between them, so 0.95 allows
      // about 18 degrees off straight ahead. The y limit below asks for a downward tilt of roughly
      // 3 degrees or more.
      EXPECT_GT(glm::dot(dir, truck->transform().forward()), 0.95f);
      EXPECT_LT(dir.y, -0.05f);
      EXPECT_GT(light->transform().localPosition().z, setup.wheels.front().position.z);
    }
    // A dot product below -0.9 keeps the beam within about 26 degrees of straight back.
    for (auto* light : truck->transform().Find("RearLight")->object().GetComponentsInChildren<engine::Light>(true))
      EXPECT_LT(glm::dot(light->direction(), truck->transform().forward()), -0.9f) << "the reversing lamp looks back";

    // The dumped material text serves as the paint's identity. Two trucks with equal materials
    // collapse into one set entry, and the count after the loop falls below 7.
    auto* paint = truck->transform().Find("Model/Paint")->object().GetComponent<engine::MeshRenderer>();
    paints.insert(paint->material.dump());
    // The old truck is destroyed and a frame run before the next one is placed at the same spot.
    world().Destroy(truck);
    world().Frame();
  }
  EXPECT_EQ(paints.size(), 7u) << "every truck its own paint";
}

// Truck number stands in for price, as no price is read. Length must grow strictly from one number
// to the next, while two neighbours may share the same mass.
TEST_F(Trucks, TheDearerTrucksAreBiggerAndHeavier) {
  Flat();
  float lastLength = 0, lastMass = 0;
  for (int n = 1; n <= 7; ++n) {
    SCOPED_TRACE(n);
    engine::Object* truck = Place(n);
    ASSERT_NE(truck, nullptr);
    engine::Bounds all;
    bool any = false;
    // The boxes are merged in mesh space without applying child transforms, so the result is the
    // truck's length only while these meshes are modelled in a common frame.
    for (auto* r : truck->transform().Find("Model")->object().GetComponentsInChildren<engine::MeshRenderer>(false)) {
      const auto b = r->sharedMesh()->bounds();
      // The first box replaces the default one, so that whatever a default Bounds covers can't
      // stretch the union.
      if (!any) all = b;
      else {
        all.Encapsulate(b.min);
        all.Encapsulate(b.max);
      }
      any = true;
    }
    const float length = all.max.z - all.min.z;
    EXPECT_GT(length, lastLength);
    EXPECT_GE(Setup(n).mass, lastMass);
    lastLength = length;
    lastMass = Setup(n).mass;
    world().Destroy(truck);
    world().Frame();
  }
}

// Lighting depends on normals that point out of the faces they belong to, and culling on faces
// wound the way the renderer draws front faces.
TEST_F(Trucks, EveryModelFaceIsWoundOutwardsWithItsNormal) {
  for (int n = 1; n <= 7; ++n) {
    std::string text;
    ASSERT_TRUE(engine::Assets::ReadText("meshes/truck" + std::to_string(n) + "/model.json", text));
    const auto model = engine::Json::parse(text);
    std::vector<std::string> meshes;
    // Names are gathered from the body, wheel and headlamp lists of the model file. A mesh listed
    // under another key of that file is not checked here.
    for (const auto& p : model["body"]) meshes.push_back(p["mesh"]);
    for (const auto& p : model["wheel"]["parts"]) meshes.push_back(p["mesh"]);
    for (const auto& p : model["headLight"]["parts"]) meshes.push_back(p["mesh"]);
    for (const std::string& name : meshes) {
      SCOPED_TRACE(name);
      auto mesh = engine::meshes::Get(name);
      ASSERT_NE(mesh, nullptr);
      int wrong = 0;
      for (size_t i = 0; i + 2 < mesh->indices.size(); i += 3) {
        const Vec3 a = mesh->vertices[mesh->indices[i]], b = mesh->vertices[mesh->indices[i + 1]],
                   c = mesh->vertices[mesh->indices[i + 2]];
        // Front faces are wound so that this product points into the body. For a = (0,0,0), b =
        // (0,1,0), c = (1,0,0) it is (0,0,-1), so the stored normals must lean towards +z.
        const Vec3 inward = glm::cross(b - a, c - a);
        // A triangle with practically no area has no usable direction, and rounding noise would
        // decide the result.
        if (glm::length(inward) < 1e-9f) continue;
        // The sum is left unnormalised because just the sign of the dot product is used. Adding
        // the three corners evens out smooth shading, where one corner's normal may lean away from
        // the face.
        const Vec3 normal =
            mesh->normals[mesh->indices[i]] + mesh->normals[mesh->indices[i + 1]] + mesh->normals[mesh->indices[i + 2]];
        // Zero counts as wrong too, so normals that are missing or lie flat in the face fail the
        // test.
        if (glm::dot(inward, normal) >= 0) ++wrong;
      }
      EXPECT_EQ(wrong, 0) << "of " << mesh->triangleCount() << " triangles";
    }
  }
}

TEST_F(Trucks, AMissingOrBrokenModelLeavesThePlainShapesWithALogLine) {
  // The second path is a real file of the wrong kind: vehicle data, as Setup loads it, rather than
  // a model description.
  for (const char* model : {"meshes/no_such_truck/model.json", "trucks/1.json"}) {
    SCOPED_TRACE(model);
    // Cleared for each case, or the line logged for the first path would satisfy the check for the
    // second.
    engine::Log::ClearCaptured();
    Flat(std::string(R"(, {"name": "Truck", "components": [{"type": "AxisCarController", "setupFile": "trucks/1.json"},
      {"type": "TruckModel", "model": ")") +
         model + R"("}]})");
    engine::Object* truck = world().Find("Truck");
    ASSERT_NE(truck, nullptr);
    EXPECT_FALSE(truck->GetComponent<TruckModel>()->dressed());
    EXPECT_EQ(truck->transform().Find("Model"), nullptr);
    int looks = 0;
    for (auto* r : truck->GetComponentsInChildren<engine::MeshRenderer>(false)) looks += r->object().name() == "Look";
    EXPECT_GT(looks, 4) << "the plain shapes still show";
    bool logged = false;
    // The match relies on the log line holding the component type followed by the object's name,
    // here Truck. Rewording that message breaks this test.
    for (const auto& l : engine::Log::Captured()) logged |= l.find("TruckModel Truck") != std::string::npos;
    EXPECT_TRUE(logged);
  }
}

// ---- toggles ----

TEST_F(Trucks, TheHornsVoiceGoesByTruckAndTheBigTruckKeepsItsOwn) {
  // Index 0 is a filler so that the table can be read directly by truck number.
  const char* expected[] = {"",
                            "audio/horn_2",
                            "audio/horn_2",
                            "audio/horn_1",
                            "audio/horn_1",
                            "audio/horn_3",
                            "audio/horn_3",
                            "audio/horn_air"};
  for (int n = 1; n <= 7; ++n) {
    SCOPED_TRACE(n);
    // Stored before the truck is made, so the number is in place whenever the horn reads it, be it
    // on creation or in the first frame.
    engine::Prefs::SetInt("CarNum", n);
    Flat();
    engine::Object* truck = Place(n);
    ASSERT_NE(truck, nullptr);
    world().Frame();
    auto* horn = truck->transform().Find("Horn")->object().GetComponent<engine::AudioSource>();
    ASSERT_TRUE(horn->clip);
    EXPECT_EQ(horn->clip->name(), expected[n]);
  }
  // A scene's own horn on the source stays for truck 7 (and for any number outside 1..6).
  for (int stored : {7, 0, 12}) {
    SCOPED_TRACE(stored);
    engine::Prefs::SetInt("CarNum", stored);
    // The source starts with a clip that is none of the three horns, so a swap to any of them
    // would show.
    LoadScene("Horn", R"({"objects": [{"name": "Horn", "components": [
      {"type": "AudioSource", "clip": "audio/engine_start", "playOnAwake": false},
      {"type": "BeepSoundChanger", "AudioClip1": "audio/horn_1", "AudioClip2": "audio/horn_2", "AudioClip3": "audio/horn_3"}]}]})");
    world().Frame();
    EXPECT_EQ(world().Find("Horn")->GetComponent<engine::AudioSource>()->clip->name(), "audio/engine_start");
  }
}

TEST_F(Trucks, TheHornSoundsOnceAtTheFinishAlthoughTheFlagStaysUp) {
  engine::Prefs::SetInt("CarNum", 3);
  Flat();
  engine::Object* truck = Place(3);
  world().RunFrames(10);
  auto* horn = truck->transform().Find("Horn")->object().GetComponent<engine::AudioSource>();
  EXPECT_FALSE(horn->isPlaying()) << "no horn before the finish";
  // The flag is raised once and not lowered again in this test, so the silence after the clip ends
  // must come from the horn's own memory of having played.
  GameSystem::FinishCrossedGS = 1;
  world().Frame();
  EXPECT_TRUE(horn->isPlaying());
  world().RunSeconds(3);  // longer than the clip
  EXPECT_FALSE(horn->isPlaying()) << "the horn does not sound again while the flag stays up";
  EXPECT_FALSE(horn->object().GetComponent<BeepSoundChanger>()->firstPlay());
}

TEST_F(Trucks, TheReversingLampShowsOnlyWithTheHeadlampsOnAndReverseSelected) {
  Flat();
  engine::Object* truck = Place(1);
  world().Frame();
  engine::Object* head = &truck->transform().Find("HeadLight")->object();
  engine::Object* rear = &truck->transform().Find("RearLight")->object();
  struct Step {
    bool lightsOn;
    int gear;
    bool headShown, rearShown;
  };
  // The steps run in order on one truck, so they test the changes as well as the states. Reverse
  // with lights on comes twice, to show that the rear lamp returns after first and neutral.
  for (const Step& s : {Step{false, Gearbox::kReverse, false, false}, Step{true, Gearbox::kReverse, true, true},
                        Step{true, Gearbox::kFirst, true, false}, Step{true, Gearbox::kNeutral, true, false},
                        Step{true, Gearbox::kReverse, true, true}, Step{false, Gearbox::kReverse, false, false}}) {
    SCOPED_TRACE(std::string(s.lightsOn ? "on" : "off") + ", gear " + std::to_string(s.gear));
    GameSystem::CarLightOn = s.lightsOn;
    Drivetrain::nextGear = s.gear;
    world().Frame();  // the next frame tick
    EXPECT_EQ(head->activeSelf(), s.headShown);
    EXPECT_EQ(rear->activeSelf(), s.rearShown);
  }
}

TEST_F(Trucks, TheLightButtonFlipsTheLightsAndShowsTheirPicture) {
  LoadScene("Button", R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Lights", "components": [{"type": "RectTransform", "sizeDelta": [64, 64]}, {"type": "Image"},
      {"type": "CarLightSwitchButton", "TurnOnImage": "ui/on.png", "TurnOffImage": "ui/off.png"}]}]}]})");
  // Set after the load but before the first frame, so the picture seen next must have been taken
  // from the flag.
  GameSystem::CarLightOn = true;  // kept from the previous level
  world().Frame();
  auto* image = world().Find("Canvas/Lights")->GetComponent<engine::ui::Image>();
  auto* button = world().Find("Canvas/Lights")->GetComponent<CarLightSwitchButton>();
  EXPECT_EQ(image->sprite, "ui/on.png") << "the button matches the lights when it starts";
  // No frame runs between the call and the checks, so SwitchLight itself must update both the flag
  // and the picture.
  button->SwitchLight();
  EXPECT_FALSE(GameSystem::CarLightOn);
  EXPECT_EQ(image->sprite, "ui/off.png");
  button->SwitchLight();
  EXPECT_TRUE(GameSystem::CarLightOn);
  EXPECT_EQ(image->sprite, "ui/on.png");
}

TEST_F(Trucks, TheStartSwitcherShowsOnlyTheStoredTruck) {
  // For 0 and 8 no car number matches, so all seven cars must end up hidden.
  for (int stored : {1, 4, 7, 0, 8}) {
    SCOPED_TRACE(stored);
    engine::Prefs::SetInt("CarNum", stored);
    std::string objects, fields;
    // Builds seven empty cars and the switcher fields that point at them by name. For n = 2 the
    // field text is , "CarNum2": "Car2" with the leading comma left out for n = 1.
    for (int n = 1; n <= 7; ++n) {
      objects += R"(, {"name": "Car)" + std::to_string(n) + "\"}";
      fields +=
          std::string(n > 1 ? ", " : "") + "\"CarNum" + std::to_string(n) + "\": \"Car" + std::to_string(n) + "\"";
    }
    // Slowed on purpose before the load, so that the final check proves the scale was put back to
    // 1.
    engine::Time::timeScale = 0.5f;
    LoadScene("Switch", R"({"objects": [{"name": "Switcher", "components": [{"type": "CarStartSwitcher", )" + fields +
                            "}]}" + objects + "]}");
    world().Frame();
    for (int n = 1; n <= 7; ++n) EXPECT_EQ(world().Find("Car" + std::to_string(n))->activeSelf(), n == stored) << n;
    EXPECT_EQ(engine::Time::timeScale, 1.0f);
  }
}

}  // namespace
