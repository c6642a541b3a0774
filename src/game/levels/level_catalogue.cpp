#include "game/levels/level_catalogue.h"

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/scene_loader.h"
#include "engine/core/world.h"
#include "game/levels/level_operations.h"

using Catalogue = LevelManager_LevelsGroups;

// The catalogue's entries are plain records inside a component field, so they get codecs of
// their own. A key the record does not have is an error, as for any other field: a misspelt
// "SceneLoadString" would otherwise silently send a level button to the wrong scene.
namespace engine {

namespace {
template <class T> SetError ReadKey(const Json& j, const char* key, T& out) {
  auto it = j.find(key);
  if (it == j.end()) return {};
  if (auto e = FieldCodec<T>::Set(out, *it, nullptr); !e.empty()) return std::string("\"") + key + "\": " + e;
  return {};
}

SetError OnlyKeys(const Json& j, std::initializer_list<const char*> keys) {
  if (!j.is_object()) return "expected an object, got " + j.dump();
  for (auto it = j.begin(); it != j.end(); ++it) {
    bool known = it.key() == "comment";
    for (const char* k : keys) known = known || it.key() == k;
    if (!known) return "unknown key \"" + it.key() + "\"";
  }
  return {};
}
}  // namespace

template <> struct FieldCodec<Catalogue::Object_> {
  static constexpr FieldKind kind = FieldKind::Json;
  static Json Get(const Catalogue::Object_& o) {
    return Json{{"NameScene", o.NameScene},
                {"Scene", o.Scene},
                {"SceneLoadString", o.SceneLoadString},
                {"Argument", o.Argument},
                {"UnLocked", o.UnLocked}};
  }
  static SetError Set(Catalogue::Object_& o, const Json& j, const RefResolver*) {
    if (auto e = OnlyKeys(j, {"NameScene", "Scene", "SceneLoadString", "Argument", "UnLocked"}); !e.empty()) return e;
    Catalogue::Object_ next;
    for (auto e : {ReadKey(j, "NameScene", next.NameScene), ReadKey(j, "Scene", next.Scene),
                   ReadKey(j, "SceneLoadString", next.SceneLoadString), ReadKey(j, "Argument", next.Argument),
                   ReadKey(j, "UnLocked", next.UnLocked)})
      if (!e.empty()) return e;
    o = std::move(next);
    return {};
  }
};

template <> struct FieldCodec<Catalogue::GroupsClass> {
  static constexpr FieldKind kind = FieldKind::Json;
  static Json Get(const Catalogue::GroupsClass& g) {
    return Json{{"GroupName", g.GroupName},
                {"SceneObject_", FieldCodec<std::vector<Catalogue::Object_>>::Get(g.SceneObject_)}};
  }
  static SetError Set(Catalogue::GroupsClass& g, const Json& j, const RefResolver*) {
    if (auto e = OnlyKeys(j, {"GroupName", "SceneObject_"}); !e.empty()) return e;
    Catalogue::GroupsClass next;
    if (auto e = ReadKey(j, "GroupName", next.GroupName); !e.empty()) return e;
    if (auto e = ReadKey(j, "SceneObject_", next.SceneObject_); !e.empty()) return e;
    g = std::move(next);
    return {};
  }
};

}  // namespace engine

VARNOK_COMPONENT(LevelManager_LevelsGroups, engine::Behaviour) {
  t.Field("LoadingScene", &Catalogue::LoadingScene)
      .Field("LoadingScenestring", &Catalogue::LoadingScenestring)
      .Field("Groups", &Catalogue::Groups);
  t.Handler("DontDestroy", &Catalogue::DontDestroy)
      .Handler("AddNew", &Catalogue::AddNew)
      .Handler("Remove", &Catalogue::Remove);
}

bool Catalogue::RemoveIfDuplicate() {
  for (Catalogue* other : object().world().FindObjectsOfType<Catalogue>(true)) {
    // Only a catalogue that has already been created counts: when a scene holds two, both exist
    // before either is created, and the first of them is the one to keep.
    if (other != this && other->created_) {
      object().world().Destroy(&object());
      return true;
    }
  }
  created_ = true;
  return false;
}

void Catalogue::OnCreate() {
  if (RemoveIfDuplicate()) return;
  // A catalogue made from the resource is kept already (see CreateFromResource). One laid out in
  // a scene file is kept when it starts: moving a root to the kept objects while the world is
  // still waking the roots of a freshly loaded scene makes it miss the root after it.
}

void Catalogue::OnStart() { object().world().DontDestroyOnLoad(object()); }

void Catalogue::OnDestroy() {
  if (LevelManager_Functions::_LevelManager_LevelsGroups == this)
    LevelManager_Functions::_LevelManager_LevelsGroups = nullptr;
}

void Catalogue::DontDestroy() {
  object().world().DontDestroyOnLoad(object());
  if (!created_) RemoveIfDuplicate();
}

const Catalogue::Object_* Catalogue::GetObjectFromGroup(std::string_view groupName, int levelNum) const {
  if (levelNum < 1) {
    // Level numbers start at 1; a 0 or a negative one comes from a menu or a caller gone wrong
    // and finds no level rather than reading outside the group.
    engine::Log::Write("level catalogue: no level number " + std::to_string(levelNum) + " in group \"" +
                       std::string(groupName) + "\" (levels are numbered from 1)");
    return nullptr;
  }
  const GroupsClass* match = nullptr;
  for (const GroupsClass& g : Groups)
    if (g.GroupName == groupName) match = &g;  // the last group of that name is the one meant
  if (!match || static_cast<size_t>(levelNum - 1) >= match->SceneObject_.size()) return nullptr;
  return &match->SceneObject_[static_cast<size_t>(levelNum - 1)];
}

void Catalogue::AddNew() { Groups.emplace_back(); }

void Catalogue::Remove(int index) {
  if (index < 0 || static_cast<size_t>(index) >= Groups.size()) {
    engine::Log::Write("level catalogue: no group " + std::to_string(index) + " to remove");
    return;
  }
  Groups.erase(Groups.begin() + index);
}

Catalogue* Catalogue::CreateFromResource() {
  engine::World* world = engine::World::Current();
  const std::string name(kResourceName);
  if (!world) {
    engine::Log::Write("level catalogue: no world to make " + name + " in");
    return nullptr;
  }
  const std::string file = "resources/" + name + ".json";
  std::string text, error;
  if (!engine::Assets::ReadText(file, text, &error)) {
    engine::Log::Write("level catalogue: " + error);
    return nullptr;
  }
  engine::SceneLoader loader(*world, file, *world->activeScene());
  if (!loader.Parse(text) || !loader.Finish() || loader.createdRoots().empty()) {
    engine::Log::Write("level catalogue: " + (loader.error().empty() ? file + " holds no object" : loader.error()));
    loader.Abandon();
    return nullptr;
  }
  engine::Object* root = loader.createdRoots().front();
  Catalogue* catalogue = root->GetComponentInChildren<Catalogue>(true);
  if (!catalogue) {
    engine::Log::Write("level catalogue: " + file + " has no " + name + " component");
    loader.Abandon();
    return nullptr;
  }
  // Keeping the root also hands it to the world, which creates its components (the loader leaves
  // them waiting). The new root is the last of the active scene, so moving it shifts no other.
  world->DontDestroyOnLoad(*root);
  return catalogue;
}
