#include "game/core/cargo_setup.h"

#include "engine/core/log.h"
#include "engine/core/random.h"

VARNOK_COMPONENT(TagGiver, engine::Behaviour) {}

VARNOK_COMPONENT(CargoRandomChanger, engine::Behaviour) { t.Field("Cargos", &CargoRandomChanger::Cargos); }

void TagGiver::TagSubtree(engine::Object& root) {
  Objects.clear();
  std::vector<engine::Object*> pending{&root};
  while (!pending.empty()) {
    engine::Object* o = pending.back();
    pending.pop_back();
    o->tag = Tag;
    Objects.push_back(o);
    for (const auto& child : o->children()) pending.push_back(child.get());
  }
}

void TagGiver::OnCreate() {
  // Tagged already here, not only at start: the first physics steps of a level can come before
  // the starts in the same frame, and a piece already resting inside a bed volume is reported
  // entering it only once. Untagged at that moment it would never be counted.
  TagSubtree(object());
}

void TagGiver::OnStart() { TagSubtree(object()); }

void CargoRandomChanger::OnCreate() {
  for (engine::Object* cargo : Cargos)
    if (cargo) cargo->SetActive(false);
  if (Cargos.empty()) {
    engine::Log::Write("CargoRandomChanger on " + object().Path() + ": no cargo to choose from");
    return;
  }
  engine::Object* chosen = Cargos[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(Cargos.size())))];
  if (chosen) chosen->SetActive(true);
}
