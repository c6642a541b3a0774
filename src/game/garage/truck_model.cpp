/*
 * Turns a JSON model description into child objects of a truck, so that a truck made of plain
 * shapes shows a detailed model. OnCreate reads and parses the asset and hands it to Dress, which
 * adds the body, the two lamps with their spot lights and a model on each wheel through AddParts
 * and AddBeams. The helpers report bad data by returning false with a reason in error, while a
 * value of the wrong type throws and is caught in OnCreate. The plain shapes are hidden as the
 * last step, so a failed build leaves them showing.
 */
#include "game/garage/truck_model.h"

#include <utility>

#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/core/reflection.h"
#include "engine/core/scene.h"
#include "engine/core/world.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/vehicle/wheel.h"

using engine::Json;
using engine::Object;

VARNOK_COMPONENT(TruckModel, engine::Behaviour) { t.Field("model", &TruckModel::model); }

namespace {

Object* Child(Object& parent, const std::string& name) {
  // Looks at direct children only. An object marked destroyed can still be in the list, and taking
  // it for a live one would hang new parts on something about to go.
  for (const auto& c : parent.children())
    if (c->name() == name && !c->destroyed()) return c.get();
  return nullptr;
}

Object* ChildOrNew(Object& parent, const std::string& name) {
  if (Object* c = Child(parent, name)) return c;
  Object* o = parent.world().CreateObject(name, &parent);
  o->SetLayer(parent.layer());
  return o;
}

// The vehicle's own shapes are drawn by objects named "Look"; the model takes their place.
void HideLooks(Object& o) {
  for (const auto& c : o.children()) {
    // The walk covers the new model too, so a part named "Look" would be switched off with the
    // rest. Nothing below a match is visited.
    if (c->name() == "Look") c->SetActive(false);
    else HideLooks(*c);
  }
}

bool AddParts(Object& parent, const Json& parts, std::string& error) {
  if (!parts.is_array()) {
    error = "parts is not a list";
    return false;
  }
  for (const Json& p : parts) {
    if (!p.is_object() || !p.contains("name") || !p["name"].is_string() || !p.contains("mesh") ||
        !p["mesh"].is_string() || !p.contains("material")) {
      error = "a part without name, mesh and material";
      return false;
    }
    Object* o = parent.world().CreateObject(p["name"].get<std::string>(), &parent);
    o->SetLayer(parent.layer());
    auto* r = o->AddComponent<engine::MeshRenderer>();
    r->mesh = p["mesh"].get<std::string>();
    r->material = p["material"];
    r->castShadows = p.value("castShadows", true);
  }
  return true;
}

engine::Vec3 ReadVec(const Json& j, const char* key, engine::Vec3 fallback) {
  // An absent key, a value that is not an array or a length other than three gives the fallback; a
  // string among the three numbers throws instead.
  if (!j.contains(key) || !j[key].is_array() || j[key].size() != 3) return fallback;
  return {j[key][0].get<float>(), j[key][1].get<float>(), j[key][2].get<float>()};
}

bool AddBeams(Object& lamp, const Json& beams, std::string& error) {
  if (!beams.is_array()) {
    error = "beams is not a list";
    return false;
  }
  int n = 0;
  for (const Json& b : beams) {
    if (!b.is_object()) {
      error = "a beam that is not an object";
      return false;
    }
    // Numbering starts at 1 for each lamp, so both lamps can have a Beam1.
    Object* o = lamp.world().CreateObject("Beam" + std::to_string(++n), &lamp);
    o->transform().SetLocalPosition(ReadVec(b, "position", engine::Vec3(0)));
    o->transform().SetLocalRotation(engine::math::FromEuler(ReadVec(b, "rotation", engine::Vec3(0))));
    auto* light = o->AddComponent<engine::Light>();
    light->type = engine::LightType::Spot;
    const engine::Vec3 c = ReadVec(b, "color", engine::Vec3(1));
    light->color = engine::Color{c.x, c.y, c.z, 1};
    light->intensity = b.value("intensity", 1.0f);
    light->range = b.value("range", 10.0f);
    light->spotAngle = b.value("spotAngle", 60.0f);
  }
  return true;
}

bool Dress(Object& root, const Json& m, std::string& error) {
  // Checked before anything is created, and needed because reading an absent key from a const Json
  // with [] is undefined.
  if (!m.is_object() || !m.contains("body") || !m.contains("wheel") || !m.contains("headLight") ||
      !m.contains("rearLight")) {
    error = "needs body, wheel, headLight and rearLight";
    return false;
  }
  // This name is also the mark OnCreate looks for to tell that a truck is already dressed.
  Object* modelRoot = root.world().CreateObject("Model", &root);
  modelRoot->SetLayer(root.layer());
  if (!AddParts(*modelRoot, m["body"], error)) return false;
  // The lamps are the truck's own children so the light toggles find them by name.
  for (const auto& [key, lamp] : {std::pair{"headLight", "HeadLight"}, std::pair{"rearLight", "RearLight"}}) {
    const Json& l = m[key];
    if (!l.is_object()) {
      error = std::string(key) + " is not an object";
      return false;
    }
    Object* o = ChildOrNew(root, lamp);
    // A lamp may leave out parts or beams: the empty array makes the helper succeed without adding
    // anything.
    if (!AddParts(*o, l.value("parts", Json::array()), error) || !AddBeams(*o, l.value("beams", Json::array()), error))
      return false;
  }
  for (auto* w : root.GetComponentsInChildren<engine::vehicle::Wheel>(true)) {
    Object* wheelModel = Child(w->object(), "Model");
    if (!wheelModel) wheelModel = root.world().CreateObject("Model", &w->object());
    if (!AddParts(*wheelModel, m["wheel"].value("parts", Json::array()), error)) return false;
  }
  HideLooks(root);
  return true;
}

}  // namespace

void TruckModel::OnCreate() {
  Object& root = object();
  // A copy of a dressed truck carries its model already.
  if (Child(root, "Model")) {
    dressed_ = true;
    return;
  }
  if (model.empty()) return;
  std::string text, error;
  if (!engine::Assets::ReadText(model, text, &error)) {
    engine::Log::Write("TruckModel " + root.name() + ": " + error + "; the truck keeps its plain shapes");
    return;
  }
  const Json m = engine::ParseDataJson(text);
  bool ok = !m.is_discarded();
  if (ok) {
    // A value of the wrong kind in the file must not take the frame down with it.
    try {
      ok = Dress(root, m, error);
    } catch (const Json::exception& e) {
      error = e.what();
      ok = false;
    }
  }
  if (!ok) {
    engine::Log::Write("TruckModel " + root.name() + ": " + model + " " + (m.is_discarded() ? "is not JSON" : error) +
                       "; the truck keeps its plain shapes");
    return;
  }
  dressed_ = true;
}
