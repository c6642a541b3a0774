// Every kind of reference the shipped scenes hold, driven through the automation driver: find the
// holders with `objects`, destroy what each one refers to with `destroy`, run frames. The holder
// keeps running, reads the reference back as unset, and says so at most once.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/automation_driver.h"
#include "engine/core/log.h"
#include "engine/core/reflection.h"
#include "engine/core/scene.h"
#include "support/world_fixture.h"

namespace {

using engine::Json;

// One reference-holding field of one component, found in a shipped scene.
struct Holding {
  std::string scene, holder, component, field, target;
  bool inList = false;  // an element of a list of references
};

class SceneReferences : public testsupport::WorldFixture {
 protected:
  Json Ask(const Json& request) {
    bool quit = false;
    return Json::parse(app::AnswerLine(world(), request.dump(), quit));
  }
  bool Load(const std::string& scene) {
    if (Ask({{"cmd", "load"}, {"scene", scene}})["ok"] != true) return false;
    Ask({{"cmd", "frames"}, {"n", 3}});
    return world().activeScene() && world().activeScene()->name() == scene;
  }
  // The holders of the loaded scene, one per component type and field.
  void Collect(const std::string& scene, std::set<std::string>& seen, std::vector<Holding>& out) {
    const Json listed = Ask({{"cmd", "objects"}, {"name", "*"}});
    for (const auto& p : listed["paths"]) {
      const std::string path = p.get<std::string>();
      engine::Object* o = world().Find(path);
      if (!o || o->scene() != world().activeScene()) continue;
      for (const auto& c : o->components())
        for (const engine::FieldInfo& f : c->type().fields) {
          const bool single = f.kind == engine::FieldKind::ObjectRef || f.kind == engine::FieldKind::ComponentRef;
          const bool calls = f.kind == engine::FieldKind::Event;  // a button's calls name their targets
          if (!single && !calls && f.kind != engine::FieldKind::Array) continue;
          const std::string key = c->type().name + "." + f.name;
          if (seen.count(key)) continue;
          const Json value = Ask({{"cmd", "get"}, {"path", path}, {"component", c->type().name}, {"field", f.name}});
          Json target;
          if (single) target = value["value"];
          else if (calls && value["value"].is_array() && !value["value"].empty())
            target = value["value"][0].value("target", Json());
          else if (const Json raw = f.get(*c); raw.is_array() && value["value"].is_array())
            for (size_t i = 0; i < raw.size() && i < value["value"].size(); ++i)
              if (raw[i].is_object() && raw[i].contains("$id") && value["value"][i].is_string()) {
                target = value["value"][i];
                break;
              }
          if (!target.is_string() || target.get<std::string>().rfind(path, 0) == 0) continue;  // itself or below
          engine::Object* t = world().Find(target.get<std::string>());
          if (!t || t->scene() != world().activeScene()) continue;
          seen.insert(key);
          out.push_back({scene, path, c->type().name, f.name, target.get<std::string>(), !single});
        }
    }
  }
};

std::vector<std::string> ShippedScenes() {
  std::ifstream in(std::string(std::getenv("VARNOK_ASSETS")) + "/build.json");
  const Json build = Json::parse(in);
  return build["scenes"].get<std::vector<std::string>>();
}

int EmptiedLines(const std::string& targetName) {
  int n = 0;
  for (const std::string& l : engine::Log::Captured())
    if (l.find("is empty now: its target was destroyed") != std::string::npos &&
        l.find("'" + targetName + "'") != std::string::npos)
      ++n;
  return n;
}

TEST_F(SceneReferences, DestroyingWhatAShippedComponentRefersToLeavesItRunningWithTheReferenceUnset) {
  engine::Log::SetStderr(false);
  std::vector<Holding> table;
  std::set<std::string> seen;
  for (const std::string& scene : ShippedScenes())
    if (Load(scene)) Collect(scene, seen, table);
  // Scenes, prefab instances, UI elements and plain objects all hold references: the table is not
  // a handful.
  ASSERT_GE(table.size(), 20u);

  for (const Holding& h : table) {
    SCOPED_TRACE(h.scene + ": " + h.holder + " " + h.component + "." + h.field + " -> " + h.target);
    if (!Load(h.scene)) continue;  // a scene that moves on by itself before the case can run
    engine::Object* target = world().Find(h.target);
    if (!target) continue;
    const std::string targetName = target->name();
    ASSERT_EQ(Ask({{"cmd", "destroy"}, {"path", h.target}})["ok"], true);
    Ask({{"cmd", "frames"}, {"n", 30}});
    if (world().activeScene()->name() != h.scene) continue;  // the holder's own rule moved the game on
    const Json holder = Ask({{"cmd", "find"}, {"path", h.holder}});
    if (holder["exists"] != true) continue;  // it went with its target, as the scene's rules say
    const Json value = Ask({{"cmd", "get"}, {"path", h.holder}, {"component", h.component}, {"field", h.field}});
    ASSERT_EQ(value["ok"], true) << value.dump();
    // Refound by its holder, or empty; never the freed object.
    if (!h.inList && !value["value"].is_null()) {
      EXPECT_NE(world().Find(value["value"].get<std::string>()), nullptr);
    }
    // Each reference says once that it lost its target, not once a frame.
    engine::Log::ClearCaptured();
    Ask({{"cmd", "frames"}, {"n", 30}});
    EXPECT_EQ(EmptiedLines(targetName), 0) << "the log repeats itself";

  }
}

}  // namespace
