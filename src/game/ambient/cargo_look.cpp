#include "game/ambient/cargo_look.h"

#include <string>

#include "engine/core/world.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "game/ambient/juice.h"

VARNOK_COMPONENT(CargoLook, engine::Behaviour) {}

void CargoLook::OnStart() {
  if (object().world().headless()) return;
  // Seeded by the piece's place in the scene, so a load looks the same on every attempt.
  uint32_t seed = 2166136261u;
  for (char c : object().Path()) seed = (seed ^ static_cast<unsigned char>(c)) * 16777619u;
  juice::LookRandom random(seed);
  const float shade = 1 + random.Range(-kShade, kShade);
  const float warm = random.Range(-0.04f, 0.04f);
  const float size = 1 + random.Range(-kSize, kSize);
  for (const auto& part : object().children()) {
    part->transform().SetLocalScale(part->transform().localScale() * size);
    auto* renderer = part->GetComponent<engine::MeshRenderer>();
    if (!renderer) continue;
    engine::Material& m = renderer->instanceMaterial();
    engine::Color c = m.GetColor("_Color");
    c.r *= shade * (1 + warm);
    c.g *= shade;
    c.b *= shade * (1 - warm);
    m.SetMainColor(c);
  }
}
