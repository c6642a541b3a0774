/*
 * Turns a JSON document into objects, in steps that can be spread over time. Parse or Use queues
 * the top-level entries, CreateSome takes them off a stack and makes objects and components a
 * budget at a time, and Finish makes what is left, then sets component fields and prefab
 * overrides. Fields come last because a reference by path may name an object further down the
 * file. Queued entries point into the document and into a cache of prefab files, so both must stay
 * put until the load ends. A failed step returns false with error_ set, and the objects made so
 * far stay until Abandon.
 */
#include "engine/core/scene_loader.h"

#include <unordered_map>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/world.h"

namespace engine {

namespace {

// Compared with the depth an entry carries. Top-level entries have 0, so a prefab that contains
// itself is made at depths 0 to 15 and refused at 16.
constexpr int kMaxPrefabDepth = 16;
// Far past what any scene or prefab of the game holds: a list longer than this is a file gone wrong,
// and taking it whole fills the physics world's pair cache or the stack long before it loads.
constexpr size_t kMaxComponents = 64;   // on one object
constexpr size_t kMaxChildren = 4096;   // of one object
// Levels below a top-level entry, whose nesting is 0. The number is carried on through prefabs, so
// their inner levels count too.
constexpr int kMaxNesting = 64;         // children inside children
// Fields of free text; every other text field names something (an axis, a clip, a material).
bool IsFreeText(std::string_view field) { return field == "text" || field == "url"; }

// Keyed by file name, such as "prefabs/Door.json". Nothing takes entries out, so a file changed on
// disk is not read again while the program runs. An unordered_map does not move its elements when
// it grows, which keeps the pointers handed out earlier valid.
std::unordered_map<std::string, Json>& PrefabCache() {
  static std::unordered_map<std::string, Json> cache;
  return cache;
}

}  // namespace

// The document returned belongs to the cache. Null means `error` was set; a failure is not cached,
// so the next call for that name reads the disk again.
const Json* LoadObjectDocument(const std::string& folder, const std::string& name, std::string& error) {
  auto& cache = PrefabCache();
  const std::string file = folder + "/" + name + ".json";
  if (auto it = cache.find(file); it != cache.end()) return &it->second;
  std::string text;
  if (!Assets::ReadText(file, text, &error)) return nullptr;
  Json doc = ParseDataJson(text);
  if (doc.is_discarded() || !doc.is_object()) {
    error = file + " is not a JSON object";
    return nullptr;
  }
  return &cache.emplace(file, std::move(doc)).first->second;
}

struct SceneLoader::Impl {
  World& world;
  std::string source;
  Scene& target;
  Object* parent;
  // Owns the JSON that the desc pointers of the file's own entries point into; changing it after
  // Use would leave them dangling.
  Json document;

  // A scope is where reference paths start: the document (nullptr root) or a prefab instance.
  struct Scope {
    Object* root;
  };
  struct PendingObject {
    const Json* desc;
    Object* parentObj;
    // An index rather than a pointer, because scopes grows while objects are made.
    size_t scope;
    std::string where;
    int prefabDepth;
    int nesting = 0;
  };
  struct MadeComponent {
    Component* component;
    const Json* desc;
    size_t scope;
    std::string where;
  };
  struct PendingOverrides {
    const Json* list;
    Object* instanceRoot;
    // The scope the instance stands in, not the one the instance opens for its own contents.
    size_t scope;
    std::string where;
  };

  std::vector<Scope> scopes;
  std::vector<PendingObject> work;  // a stack, so objects are made in document order
  std::vector<MadeComponent> components;
  std::vector<PendingOverrides> overrides;
  std::vector<Object*>* roots = nullptr;
  size_t total = 0;
  size_t made = 0;

  Impl(World& w, std::string s, Scene& t, Object* p) : world(w), source(std::move(s)), target(t), parent(p) {}

  class ScopeResolver : public RefResolver {
   public:
    ScopeResolver(const Impl& impl, size_t scope) : impl_(impl), scope_(scope) {}
    // A reference is either {"$id": n}, looked up in the world by number, or text, a path followed
    // from the scope's root. A null result comes with `error` filled in.
    Object* Resolve(const Json& v, std::string& error) const override {
      if (v.is_object() && v.contains("$id")) {
        if (!v["$id"].is_number_unsigned()) {
          error = "a reference's \"$id\" is a whole number, got " + v["$id"].dump();
          return nullptr;
        }
        Object* o = impl_.world.FindById(v["$id"].get<uint64_t>());
        if (!o) error = "reference to an object that no longer exists";
        return o;
      }
      if (!v.is_string()) {
        error = "a reference is a path text, got " + v.dump();
        return nullptr;
      }
      const std::string path = v.get<std::string>();
      Object* found = nullptr;
      if (Object* root = impl_.scopes[scope_].root) {
        if (path == "." || path.empty()) found = root;
        else if (Transform* t = root->transform().Find(path)) found = &t->object();
      } else {
        // In the document scope the first step names a root: "Door/Handle" looks for a root
        // "Door", then for "Handle" below it. With no slash, substr takes the whole path.
        const size_t slash = path.find('/');
        const std::string first = path.substr(0, slash);
        for (Object* r : *impl_.roots)
          if (r->name() == first) {
            if (slash == std::string::npos) found = r;
            else if (Transform* t = r->transform().Find(path.substr(slash + 1))) found = &t->object();
            // Roots may share a name, so when one "Door" has no "Handle" the search goes on to the
            // next.
            if (found) break;
          }
      }
      if (!found)
        error = "reference \"" + path + "\" names no object in " +
                (impl_.scopes[scope_].root ? "prefab \"" + impl_.scopes[scope_].root->name() + "\""
                                           : std::string("the file"));
      return found;
    }

   private:
    const Impl& impl_;
    size_t scope_;
  };

  // Forecasts how many objects desc will make, for progress(). Loading prefabs here also fills the
  // cache before CreateSome needs them. One that cannot be loaded counts as a single object, and
  // the failure is reported when that object is made.
  size_t Count(const Json& desc, int depth, std::string& error, int nesting = 0) {
    // Too deep is refused when the object is made; counting stops there rather than recurse on.
    if (!desc.is_object() || nesting > kMaxNesting) return 1;
    size_t n = 1;
    for (const char* key : {"prefab", "resource"})
      if (desc.contains(key) && desc[key].is_string() && depth < kMaxPrefabDepth) {
        // The count is assigned, not added, because the prefab's document describes the same
        // object as this entry. A prefab with two plain children gives 3; one extra child on the
        // instance makes it 4.
        if (const Json* p = LoadObjectDocument(std::string(key) + "s", desc[key].get<std::string>(), error))
          n = Count(*p, depth + 1, error, nesting);
      }
    // A list over the limit is not walked, since CreateSome refuses it anyway.
    if (auto it = desc.find("children"); it != desc.end() && it->is_array() && it->size() <= kMaxChildren)
      for (const auto& c : *it) n += Count(c, depth, error, nesting + 1);
    return n;
  }
};

SceneLoader::SceneLoader(World& world, std::string source, Scene& target, Object* parent)
    : impl_(std::make_unique<Impl>(world, std::move(source), target, parent)) {
  // CreateSome fills this list and ScopeResolver searches it. When a parent is given, it holds the
  // objects made directly under that parent.
  impl_->roots = &createdRoots_;
}

// Defined here because Impl is complete only in this file, and destroying impl_ needs the complete
// type.
SceneLoader::~SceneLoader() = default;

bool SceneLoader::Parse(const std::string& text) {
  // Checked on the raw text, before a tree that deep is built.
  if (JsonNesting(text) > kMaxJsonNesting) {
    error_ = impl_->source + ": lists and objects nest more than " + std::to_string(kMaxJsonNesting) + " deep";
    return false;
  }
  Json doc = ParseDataJson(text);
  if (doc.is_discarded()) {
    // Parse again with exceptions only to get the position for the message.
    try {
      [[maybe_unused]] auto discard = Json::parse(text);
    } catch (const Json::exception& e) {
      // Also a number no double holds (1e999): the parser's own words say where.
      error_ = impl_->source + ": not valid JSON: " + e.what();
      return false;
    }
    // Reached when the second parse accepts what ParseDataJson refused.
    error_ = impl_->source + ": not valid JSON";
    return false;
  }
  return Use(std::move(doc));
}

// Meant to run once per loader: the document is moved into place first and pointers into it are
// taken afterwards, so a second call would pull it from under entries already queued.
bool SceneLoader::Use(Json document) {
  impl_->document = std::move(document);
  const Json& doc = impl_->document;
  const Json* objects = nullptr;
  if (doc.is_object() && doc.contains("objects")) objects = &doc["objects"];
  if (!objects || !objects->is_array()) {
    error_ = impl_->source + ": expected {\"objects\": [...]} at the top";
    return false;
  }
  // Has to be the first scope pushed, as the entries queued below name it by index 0.
  impl_->scopes.push_back({nullptr});
  std::string countError;
  // Pushed from last to first, so that objects[0] is on top of the stack and is made first.
  for (size_t i = objects->size(); i-- > 0;) {
    impl_->work.push_back({&(*objects)[i], impl_->parent, 0, "objects[" + std::to_string(i) + "]", 0});
    impl_->total += impl_->Count((*objects)[i], 0, countError);
  }
  return true;
}

// Covers making objects, not the fields set by Finish: 30 made of 120 forecast gives 0.25. An
// empty list counts as complete and avoids dividing by zero.
float SceneLoader::progress() const {
  return impl_->total == 0 ? 1.0f : static_cast<float>(impl_->made) / static_cast<float>(impl_->total);
}

namespace {

bool ReadVec3(const Json& desc, const char* key, Vec3& out, std::string& err) {
  auto it = desc.find(key);
  // An absent key leaves `out` alone, so the caller's starting value stands.
  if (it == desc.end()) return true;
  // Writes three floats from x on, which relies on x, y and z lying next to each other in Vec3.
  if (auto e = SetFloats(&out.x, 3, *it); !e.empty()) {
    err = std::string("\"") + key + "\": " + e;
    return false;
  }
  return true;
}

// Object-level keys shared by plain objects and prefab instances.
bool ApplyObjectKeys(Object& o, const Json& desc, std::string& err) {
  if (auto it = desc.find("name"); it != desc.end()) {
    if (!it->is_string()) {
      err = "\"name\" must be text";
      return false;
    }
    if (it->get_ref<const std::string&>().size() > Assets::kMaxNameBytes) {
      err = "\"name\" is longer than " + std::to_string(Assets::kMaxNameBytes) + " bytes";
      return false;
    }
    o.SetName(it->get<std::string>());
  }
  if (auto it = desc.find("tag"); it != desc.end()) {
    if (!it->is_string()) {
      err = "\"tag\" must be text";
      return false;
    }
    if (it->get_ref<const std::string&>().size() > Assets::kMaxNameBytes) {
      err = "\"tag\" is longer than " + std::to_string(Assets::kMaxNameBytes) + " bytes";
      return false;
    }
    o.tag = it->get<std::string>();
  }
  if (auto it = desc.find("layer"); it != desc.end()) {
    if (it->is_number_integer()) {
      // Read as 64 bits and checked before narrowing to int. An unsigned value too big for int64_t
      // turns negative here and is refused as well.
      if (it->get<int64_t>() < 0 || it->get<int64_t>() > 31) {
        err = "\"layer\" must be 0 to 31, got " + it->dump();
        return false;
      }
      o.SetLayer(it->get<int>());
    } else if (it->is_string()) {
      const int l = Layers::NameToLayer(it->get<std::string>());
      if (l < 0) {
        err = "unknown layer \"" + it->get<std::string>() + "\"";
        return false;
      }
      o.SetLayer(l);
    } else {
      err = "\"layer\" must be a layer name";
      return false;
    }
  }
  Transform& t = o.transform();
  Vec3 position = t.localPosition();
  if (!ReadVec3(desc, "position", position, err)) return false;
  t.SetLocalPosition(position);
  Vec3 euler(0);
  // Set only when the key is there: euler starts at zero, so setting it regardless would wipe out
  // a rotation that the prefab gave.
  if (desc.contains("rotation")) {
    if (!ReadVec3(desc, "rotation", euler, err)) return false;
    t.SetLocalRotation(math::FromEuler(euler));
  }
  Vec3 scale = t.localScale();
  if (!ReadVec3(desc, "scale", scale, err)) return false;
  t.SetLocalScale(scale);
  if (auto it = desc.find("active"); it != desc.end()) {
    if (!it->is_boolean()) {
      err = "\"active\" must be true or false";
      return false;
    }
    // Set the flag directly: nothing is live yet, so no lifecycle runs.
    o.SetActive(it->get<bool>());
  }
  return true;
}

// Other keys are an error, so a misspelt one does not pass silently. "comment" is let through and
// has no effect.
bool IsObjectKey(const std::string& k) {
  static const char* keys[] = {"name",       "tag",      "layer",  "position", "rotation",  "scale",  "active",
                               "components", "children", "prefab", "resource", "overrides", "comment"};
  for (const char* key : keys)
    if (k == key) return true;
  return false;
}

}  // namespace

// A value of a kind no check foresaw is the file's fault, said with the file's name; it never
// leaves the loader as an exception.
bool SceneLoader::CreateSome(size_t budget) {
  try {
    return CreateSomeOrThrow(budget);
  } catch (const Json::exception& e) {
    error_ = impl_->source + ": a value of the wrong kind (" + e.what() + ")";
    return false;
  }
}

bool SceneLoader::Finish() {
  try {
    return FinishOrThrow();
  } catch (const Json::exception& e) {
    error_ = impl_->source + ": a value of the wrong kind (" + e.what() + ")";
    return false;
  }
}

// Makes up to `budget` objects; components are not counted. True means the stack is empty. False
// means either that work remains or that something failed, and error_ tells which.
bool SceneLoader::CreateSomeOrThrow(size_t budget) {
  Impl& m = *impl_;
  World::ActivationHold hold(m.world);
  size_t madeNow = 0;
  while (!m.work.empty() && madeNow < budget) {
    // Moved out to a local, because the pop destroys the element and queueing the children can
    // reallocate the stack.
    Impl::PendingObject p = std::move(m.work.back());
    m.work.pop_back();
    const Json& desc = *p.desc;
    const std::string where = m.source + ": " + p.where;
    if (!desc.is_object()) {
      error_ = where + ": an object must be a JSON object";
      return false;
    }
    for (auto it = desc.begin(); it != desc.end(); ++it)
      if (!IsObjectKey(it.key())) {
        error_ = where + ": unknown key \"" + it.key() + "\"";
        return false;
      }

    const Json* body = &desc;  // the desc whose components and children make the object
    size_t scope = p.scope;
    // "prefab" is taken when both keys are present. The key plus "s" is also the folder the
    // document is read from.
    const char* templateKey = desc.contains("prefab") ? "prefab" : desc.contains("resource") ? "resource" : nullptr;
    if (templateKey) {
      const Json& name = desc[templateKey];
      if (!name.is_string()) {
        error_ = where + ": \"" + templateKey + "\" must be a name";
        return false;
      }
      if (p.prefabDepth >= kMaxPrefabDepth) {
        error_ = where + ": prefabs nest too deep (a prefab that contains itself?)";
        return false;
      }
      std::string perr;
      body = LoadObjectDocument(std::string(templateKey) + "s", name.get<std::string>(), perr);
      if (!body) {
        error_ = where + ": " + templateKey + " \"" + name.get<std::string>() + "\": " + perr;
        return false;
      }
    }

    // A name of the wrong kind is reported by the object keys below; the object needs one first.
    auto nameIn = [](const Json& d) -> const Json* {
      auto it = d.find("name");
      return it != d.end() && it->is_string() ? &*it : nullptr;
    };
    // A first name for MakeObject, the template's before the entry's own. ApplyObjectKeys then
    // sets names in the opposite order, so the instance's name is the one that lasts.
    const Json* named = nameIn(*body) ? nameIn(*body) : nameIn(desc);
    Object* o = m.world.MakeObject(named ? named->get<std::string>() : std::string("Object"), p.parentObj, m.target);
    if (p.parentObj == m.parent) createdRoots_.push_back(o);
    std::string err;
    if (body != &desc) {
      // A template instance opens a new scope with itself as root, so paths inside the prefab work
      // wherever it is placed. A plain object stays in the scope of its entry.
      scope = m.scopes.size();
      m.scopes.push_back({o});
      // The template's keys go first and the instance's after them, so the instance wins where
      // both give a key and keeps the template's value elsewhere.
      if (!ApplyObjectKeys(*o, *body, err)) {
        error_ = where + " (" + templateKey + " " + desc[templateKey].get<std::string>() + "): " + err;
        return false;
      }
    }
    if (!ApplyObjectKeys(*o, desc, err)) {
      error_ = where + " \"" + o->name() + "\": " + err;
      return false;
    }

    // Grows down the tree for messages, such as objects[2] "Door" children[0] "Handle".
    const std::string here = p.where + " \"" + o->name() + "\"";
    if (auto cit = body->find("components"); cit != body->end()) {
      if (!cit->is_array()) {
        error_ = where + ": \"components\" must be a list";
        return false;
      }
      if (cit->size() > kMaxComponents) {
        error_ = where + ": " + std::to_string(cit->size()) + " components, more than the " +
                 std::to_string(kMaxComponents) + " an object may have";
        return false;
      }
      for (size_t i = 0; i < cit->size(); ++i) {
        const Json& cs = (*cit)[i];
        const std::string cwhere = here + " components[" + std::to_string(i) + "]";
        if (!cs.is_object() || !cs.contains("type") || !cs["type"].is_string()) {
          error_ = m.source + ": " + cwhere + ": a component needs a \"type\"";
          return false;
        }
        const std::string typeName = cs["type"].get<std::string>();
        const TypeInfo* type = Registry::Find(typeName);
        if (!type) {
          error_ = m.source + ": " + cwhere + ": unknown component \"" + typeName + "\"";
          return false;
        }
        // A type can be registered without a way to create it; such a type is refused here.
        if (!type->create) {
          error_ = m.source + ": " + cwhere + ": \"" + typeName + "\" cannot be placed on an object";
          return false;
        }
        Component* c = o->AddComponent(*type);
        if (auto eit = cs.find("enabled"); eit != cs.end()) {
          if (!eit->is_boolean()) {
            error_ = m.source + ": " + cwhere + ": \"enabled\" must be true or false";
            return false;
          }
          c->SetEnabled(eit->get<bool>());
        }
        // Fields wait for Finish, when the objects they may refer to exist. The scope is that of
        // the body, so a prefab's own references start at its root.
        m.components.push_back({c, &cs, scope, cwhere + " " + typeName});
      }
    }
    // Keeps the outer scope: the override list is written in the file that places the instance, so
    // references in its values start there.
    if (body != &desc && desc.contains("overrides")) m.overrides.push_back({&desc["overrides"], o, p.scope, here});

    // Children: the prefab's own (in its scope), then the instance's extra ones (in the outer scope).
    std::vector<Impl::PendingObject> kids;
    auto queueChildren = [&](const Json& owner, size_t childScope, const std::string& prefix) -> bool {
      auto kit = owner.find("children");
      if (kit == owner.end()) return true;
      if (!kit->is_array()) {
        error_ = where + ": \"children\" must be a list";
        return false;
      }
      if (kit->size() > kMaxChildren) {
        error_ = where + ": " + std::to_string(kit->size()) + " children, more than the " +
                 std::to_string(kMaxChildren) + " an object may have";
        return false;
      }
      // An object at nesting 64 can exist but cannot have children; an empty list is accepted.
      if (!kit->empty() && p.nesting >= kMaxNesting) {
        error_ = where + ": children nest more than " + std::to_string(kMaxNesting) + " deep";
        return false;
      }
      // Prefab depth rises only below a template instance: children of an instance at depth 0 get
      // 1, and a plain child passes 1 on unchanged. Nesting rises at each level.
      for (size_t i = 0; i < kit->size(); ++i)
        kids.push_back({&(*kit)[i], o, childScope, prefix + "children[" + std::to_string(i) + "]",
                        p.prefabDepth + (body != &desc ? 1 : 0), p.nesting + 1});
      return true;
    };
    if (!queueChildren(*body, scope, here + " ")) return false;
    // For a plain object body is desc itself, and without the check its children would be queued
    // twice.
    if (body != &desc && !queueChildren(desc, p.scope, here + " ")) return false;
    // Pushed in reverse so the first child is popped next. An object's whole subtree is therefore
    // made before its next sibling.
    for (size_t i = kids.size(); i-- > 0;) m.work.push_back(std::move(kids[i]));
    ++m.made;
    ++madeNow;
  }
  return m.work.empty();
}

// Makes the remaining objects, then sets component fields, then applies overrides. Overrides have
// to follow the fields, or the prefab's own values would replace them.
bool SceneLoader::FinishOrThrow() {
  Impl& m = *impl_;
  World::ActivationHold hold(m.world);
  while (!m.work.empty())
    if (!CreateSomeOrThrow(1 << 20)) {
      if (!error_.empty()) return false;
    }
  // Catches an error left by an earlier CreateSome that had already taken the last entry, in which
  // case the loop above never ran.
  if (!error_.empty()) return false;

  // Shared by component fields and overrides, so both get the same checks. `scope` decides where a
  // path in the value starts.
  auto setField = [&](Component& c, const std::string& field, const Json& value, size_t scope,
                      const std::string& where) -> bool {
    const FieldInfo* f = c.type().FindField(field);
    if (!f) {
      error_ = m.source + ": " + where + ": unknown field \"" + field + "\"";
      return false;
    }
    // Limits names to 256 bytes before the component sees them; "text" and "url" may be longer.
    if (f->kind == FieldKind::String && value.is_string() && !IsFreeText(field) &&
        value.get_ref<const std::string&>().size() > Assets::kMaxNameBytes) {
      error_ = m.source + ": " + where + " field \"" + field + "\": a name longer than " +
               std::to_string(Assets::kMaxNameBytes) + " bytes";
      return false;
    }
    Impl::ScopeResolver resolver(m, scope);
    if (auto e = f->set(c, value, &resolver); !e.empty()) {
      error_ = m.source + ": " + where + " field \"" + field + "\": " + e;
      return false;
    }
    return true;
  };

  for (const auto& mc : m.components) {
    for (auto it = mc.desc->begin(); it != mc.desc->end(); ++it) {
      const std::string& key = it.key();
      // "type" and "enabled" were used when the component was made. Inside "fields" no key is
      // skipped, so a field with one of these names can still be set there.
      if (key == "type" || key == "enabled" || key == "comment") continue;
      if (key == "fields") {
        if (!it->is_object()) {
          error_ = m.source + ": " + mc.where + ": \"fields\" must be an object";
          return false;
        }
        for (auto f = it->begin(); f != it->end(); ++f)
          if (!setField(*mc.component, f.key(), f.value(), mc.scope, mc.where)) return false;
        continue;
      }
      if (!setField(*mc.component, key, it.value(), mc.scope, mc.where)) return false;
    }
  }

  for (const auto& ov : m.overrides) {
    if (!ov.list->is_array()) {
      error_ = m.source + ": " + ov.where + ": \"overrides\" must be a list";
      return false;
    }
    for (size_t i = 0; i < ov.list->size(); ++i) {
      const Json& o = (*ov.list)[i];
      const std::string where = ov.where + " overrides[" + std::to_string(i) + "]";
      if (!o.is_object() || !o.contains("component") || !o.contains("field") || !o.contains("value")) {
        error_ = m.source + ": " + where +
                 ": an override needs \"component\", \"field\" and \"value\" (and \"path\" below the instance)";
        return false;
      }
      // Checked first because value() below throws when the key is there with another kind.
      if (o.contains("path") && !o["path"].is_string()) {
        error_ = m.source + ": " + where + ": \"path\" must be text";
        return false;
      }
      const std::string path = o.value("path", "");
      Object* target = ov.instanceRoot;
      // An empty path or "." means the instance itself; anything else is searched for below it.
      if (!path.empty() && path != ".") {
        Transform* t = ov.instanceRoot->transform().Find(path);
        if (!t) {
          error_ = m.source + ": " + where + ": no object \"" + path + "\" in the prefab";
          return false;
        }
        target = &t->object();
      }
      // A value that is not text becomes an empty name, which keeps get from throwing.
      const std::string typeName = o["component"].is_string() ? o["component"].get<std::string>() : "";
      Component* c = target->GetComponent(typeName);
      if (!c) {
        error_ = m.source + ": " + where + ": \"" + target->name() + "\" has no component \"" + typeName + "\"";
        return false;
      }
      // The target was found from the instance's root, but a reference in the value is resolved in
      // the outer scope.
      if (!setField(*c, o["field"].is_string() ? o["field"].get<std::string>() : "", o["value"], ov.scope, where))
        return false;
    }
  }
  return true;
}

// Neither a failed step nor the destructor removes what was made; this does. The loader is
// finished afterwards, as its component and scope lists still point at the discarded objects.
// Clearing the roots makes a second call harmless.
void SceneLoader::Abandon() {
  for (Object* r : createdRoots_) impl_->world.DiscardUnactivated(r);
  createdRoots_.clear();
}

}  // namespace engine
