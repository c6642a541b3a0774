/*
 * Swaps a cargo piece's plain renderers for parts picked from a constant table by `kind`. OnStart
 * does all the work once: it checks the kind, hides the old shapes, draws the variation from a
 * seed made of the object's path, then builds one child per matching row under a common "Detail"
 * object.
 */
#include "game/ambient/cargo_look.h"

#include <string_view>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "game/ambient/juice.h"

VARNOK_COMPONENT(CargoLook, engine::Behaviour) { t.Field("kind", &CargoLook::kind); }

namespace {

struct Part {
  std::string_view kind, mesh;
  engine::Color color;
  float gloss;
};

// The models are built to the pieces' collider sizes (tools/truck_models/cargo.cpp).
constexpr Part kParts[] = {
    {"crate", "crate_boards", {0.7f, 0.53f, 0.32f, 1}, 0.1f},
    {"crate", "crate_frame", {0.5f, 0.36f, 0.2f, 1}, 0.1f},
    {"crate", "crate_core", {0.2f, 0.14f, 0.08f, 1}, 0.0f},
    {"barrel", "barrel_body", {0.2f, 0.36f, 0.62f, 1}, 0.5f},
    {"barrel", "barrel_rims", {0.42f, 0.44f, 0.47f, 1}, 0.7f},
    {"log", "log_bark", {0.36f, 0.25f, 0.16f, 1}, 0.05f},
    {"log", "log_ends", {0.86f, 0.72f, 0.5f, 1}, 0.05f},
    {"log", "log_rings", {0.62f, 0.47f, 0.3f, 1}, 0.05f},
    {"pipe", "pipe_outside", {0.55f, 0.57f, 0.6f, 1}, 0.6f},
    {"pipe", "pipe_inside", {0.12f, 0.12f, 0.13f, 1}, 0.2f},
    {"sack", "sack", {0.78f, 0.7f, 0.52f, 1}, 0.05f},
    {"sack", "sack_tie", {0.5f, 0.4f, 0.25f, 1}, 0.05f},
};

}  // namespace

void CargoLook::OnStart() {
  if (object().world().headless()) return;
  bool known = false;
  // The kind is checked before any renderer is switched off, so an unknown one leaves the piece
  // visible.
  for (const Part& p : kParts) known = known || p.kind == kind;
  if (!known) {
    engine::Log::Write("CargoLook on " + object().Path() + ": no model for \"" + kind + "\"; it keeps its plain look");
    return;
  }
  // The plain shapes step aside: the piece's own renderer and those of its "Look".
  if (auto* own = object().GetComponent<engine::MeshRenderer>()) own->SetEnabled(false);
  for (const auto& child : object().children())
    if (child->name() == "Look")
      if (auto* r = child->GetComponent<engine::MeshRenderer>()) r->SetEnabled(false);

  // Seeded by the piece's place in the scene, so a load looks the same on every attempt.
  uint32_t seed = 2166136261u;
  // FNV-1a over the path's bytes. The cast keeps bytes above 127 from being sign-extended, which
  // would change the seed where char is signed.
  for (char c : object().Path()) seed = (seed ^ static_cast<unsigned char>(c)) * 16777619u;
  juice::LookRandom random(seed);
  // The order of these three draws fixes which value each one gets; a draw added in between
  // changes the look of every piece.
  const float shade = 1 + random.Range(-kShade, kShade);
  const float warm = random.Range(-0.04f, 0.04f);
  const float size = 1 + random.Range(-kSize, kSize);
  engine::Object* detail = object().world().CreateObject("Detail", &object());
  detail->SetLayer(object().layer());
  detail->transform().SetLocalScale({size, size, size});
  for (const Part& p : kParts) {
    if (p.kind != kind) continue;
    engine::Object* o = object().world().CreateObject(std::string(p.mesh), detail);
    o->SetLayer(object().layer());
    auto* r = o->AddComponent<engine::MeshRenderer>();
    r->mesh = "meshes/cargo/" + std::string(p.mesh) + ".obj";
    auto material = std::make_shared<engine::Material>("Standard");
    // A positive `warm` lifts red and lowers blue. With shade 1.12 and warm 0.04, the crate
    // boards' red goes from 0.7 to about 0.815 and blue from 0.32 to about 0.344.
    material->SetMainColor({p.color.r * shade * (1 + warm), p.color.g * shade, p.color.b * shade * (1 - warm), 1});
    material->SetFloat("_Glossiness", p.gloss);
    r->SetSharedMaterial(material);
  }
}
