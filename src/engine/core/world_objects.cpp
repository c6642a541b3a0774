// Object operations: creating, copying with references remapped, prefabs and resources, and
// finding by path or tag.
#include <algorithm>
#include <functional>
#include "engine/core/world_internal.h"

namespace engine {

// ---- objects ----------------------------------------------------------------------------------

Object* World::CreateObject(std::string name, Object* parent) {
  // The parent's scene wins over the active one, so a child is made in the same scene as its
  // parent. Without a parent the object is made in the active scene.
  Object* o = MakeObject(std::move(name), parent, parent ? *parent->scene() : *active_);
  Refresh(*o);
  return o;
}

namespace {
// Resolves the references of a copied tree. An id found in the map belongs to the copied tree and
// gives the copy; another id gives the world's own object. If object 10 was copied and 99 was not,
// "$id" 10 leads to the new object and "$id" 99 to the existing one, shared by original and copy.
// The map is held by reference and must outlive the resolver.
class CopyResolver : public RefResolver {
 public:
  CopyResolver(const World& w, const std::unordered_map<uint64_t, Object*>& map) : world_(w), map_(map) {}
  Object* Resolve(const Json& v, std::string& error) const override {
    if (!v.is_object() || !v.contains("$id")) {
      error = "unexpected reference " + v.dump();
      return nullptr;
    }
    const uint64_t id = v["$id"].get<uint64_t>();
    if (auto it = map_.find(id); it != map_.end()) return it->second;
    Object* o = world_.FindById(id);
    if (!o) error = "reference to an object that no longer exists";
    return o;
  }

 private:
  const World& world_;
  const std::unordered_map<uint64_t, Object*>& map_;
};
}  // namespace

// Copies in two passes: first the whole tree of objects and components, then the component fields.
// A field on the root may refer to a child cloned later, so no reference can be resolved until the
// map holds every object.
Object* World::Instantiate(const Object& original, Object* parent) {
  Scene& scene = parent ? *parent->scene() : *active_;
  std::unordered_map<uint64_t, Object*> map;
  std::vector<std::pair<const Component*, Component*>> comps;
  Object* root = nullptr;
  {
    // The hold covers both passes and ends with this block, so Refresh below runs after it is
    // released, when the fields have been copied.
    ActivationHold hold(*this);
    std::function<Object*(const Object&, Object*)> clone = [&](const Object& src, Object* into) {
      Object* o = MakeObject(src.name_, into, scene);
      o->tag = src.tag;
      o->SetLayer(src.layer());
      o->activeSelf_ = src.activeSelf_;
      o->transform_.SetLocalPosition(src.transform_.localPosition());
      o->transform_.SetLocalRotation(src.transform_.localRotation());
      o->transform_.SetLocalScale(src.transform_.localScale());
      map[src.id_] = o;
      for (const auto& c : src.components_) {
        // Destroyed components are left out, and so are types with no create function, since there
        // is nothing to make the copy with.
        if (c->destroyed_ || !c->type_->create) continue;
        Component* copy = o->Attach(c->type_->create(), *c->type_);
        copy->enabled_ = c->enabled_;
        // The pairs are kept for the field pass, which needs source and copy side by side.
        comps.emplace_back(c.get(), copy);
      }
      for (const auto& child : src.children_)
        if (!child->destroyed_) clone(*child, o);
      return o;
    };
    root = clone(original, parent);
    if (!parent) {
      // A copy keeps the original's world pose.
      root->transform_.SetLocalPosition(original.transform_.position());
      root->transform_.SetLocalRotation(original.transform_.rotation());
    }
    CopyResolver resolver(*this, map);
    for (auto& [src, dst] : comps)
      for (const auto& f : src->type_->fields) {
        // A field that cannot be set is logged and the copy goes on with the other fields.
        if (auto err = f.set(*dst, f.get(*src), &resolver); !err.empty())
          Log::Write("Instantiate " + original.name_ + ": " + src->type_->name + "." + f.name + ": " + err);
      }
  }
  Refresh(*root);
  return root;
}

// The copy is made without a parent, so the local position and rotation set here are also its
// world pose.
Object* World::Instantiate(const Object& original, const Vec3& position, const Quat& rotation) {
  Object* o = Instantiate(original, nullptr);
  o->transform_.SetLocalPosition(position);
  o->transform_.SetLocalRotation(rotation);
  return o;
}

// Builds a one-object document and runs it through the scene loader. Key "prefab" and name "crate"
// give the label "prefabs/crate.json" and an object entry {"prefab": "crate"}. A load that makes
// no root counts as failed. On failure the loader is abandoned and the result is null.
Object* World::InstantiateTemplate(const char* key, std::string_view name, Object* parent) {
  Scene& scene = parent ? *parent->scene() : *active_;
  SceneLoader loader(*this, std::string(key) + "s/" + std::string(name) + ".json", scene, parent);
  Json doc = {{"objects", Json::array({Json{{key, std::string(name)}}})}};
  if (!loader.Use(doc) || !loader.Finish() || loader.createdRoots().empty()) {
    Log::Write("Instantiate " + std::string(key) + " " + std::string(name) + ": " + loader.error());
    loader.Abandon();
    return nullptr;
  }
  Object* root = loader.createdRoots().front();
  Refresh(*root);
  return root;
}

Object* World::InstantiatePrefab(std::string_view name, Object* parent) {
  return InstantiateTemplate("prefab", name, parent);
}

Object* World::LoadResource(std::string_view name, bool keepAcrossLoads) {
  Object* o = InstantiateTemplate("resource", name, nullptr);
  // The template was made without a parent, so it is already a root and can be moved as it is.
  if (o && keepAcrossLoads) DontDestroyOnLoad(*o);
  return o;
}

// Matches the part before the first slash against root names and hands the rest to the root's
// transform: "a/b/c" looks for root "a", then "b/c" below it. Roots may share a name, so a root
// without the rest of the path does not end the search. The active scene is searched before the
// persistent one.
Object* World::Find(std::string_view path) const {
  const size_t slash = path.find('/');
  const std::string_view first = path.substr(0, slash);
  for (const Scene* s : {active_.get(), persistent_.get()})
    for (const auto& r : s->roots_) {
      if (r->destroyed_ || r->name_ != first) continue;
      if (slash == std::string_view::npos) return r.get();
      if (Transform* t = r->transform_.Find(path.substr(slash + 1)))
        if (!t->object().destroyed_) return &t->object();
    }
  return nullptr;
}

namespace {
// Depth first, with an object tested before its children. An inactive object hides its whole
// subtree, even children that are active themselves.
Object* FindTagIn(Object& o, std::string_view tag) {
  if (o.destroyed() || !o.activeSelf()) return nullptr;
  if (o.tag == tag) return &o;
  for (const auto& c : o.children())
    if (Object* f = FindTagIn(*c, tag)) return f;
  return nullptr;
}
void CollectTag(Object& o, std::string_view tag, std::vector<Object*>& out) {
  if (o.destroyed() || !o.activeSelf()) return;
  if (o.tag == tag) out.push_back(&o);
  for (const auto& c : o.children()) CollectTag(*c, tag, out);
}
}  // namespace

Object* World::FindWithTag(std::string_view tag) const {
  Object* found = nullptr;
  ForEachRoot([&](Object& r) {
    // ForEachRoot cannot be stopped early, so this test skips the remaining roots and keeps the
    // first match.
    if (!found) found = FindTagIn(r, tag);
  });
  return found;
}

std::vector<Object*> World::FindAllWithTag(std::string_view tag) const {
  std::vector<Object*> out;
  ForEachRoot([&](Object& r) { CollectTag(r, tag, out); });
  return out;
}

void World::ForEachRoot(const std::function<void(Object&)>& fn) const {
  for (const Scene* s : {active_.get(), persistent_.get()}) {
    if (!s) continue;
    // Walks by index and reads the size again on each turn, because fn may change the root list,
    // which would invalidate iterators.
    for (size_t i = 0; i < s->roots_.size(); ++i)
      if (!s->roots_[i]->destroyed_) fn(*s->roots_[i]);
  }
}

}  // namespace engine
