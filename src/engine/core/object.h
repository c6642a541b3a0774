#pragma once
// Objects, their transforms and their components: the tree every scene is made of.
//
// Ownership: a scene owns its root objects, an object owns its children and its components.
// Objects are never freed in the middle of a frame: Destroy marks them and the world frees them
// at the end of the frame, so a pointer taken this frame stays valid until the frame ends.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace engine {

class Object;
class Scene;
class World;
struct TypeInfo;

// Base of everything that sits on an object. Engine components (colliders, cameras, UI elements)
// derive from it directly; game behaviours derive from Behaviour.
class Component {
 public:
  Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;
  virtual ~Component();

  Object& object() const { return *object_; }
  class Transform& transform() const;
  const std::string& name() const;
  const TypeInfo& type() const { return *type_; }

  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool isActiveAndEnabled() const;
  bool destroyed() const { return destroyed_; }

  template <class T> T* GetComponent() const;
  template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T> T* GetComponentInParent() const;

 protected:
  // Engine-level lifecycle, called by the world. Behaviour maps these onto the game hooks.
  virtual void Awake() {}
  virtual void Enabled() {}
  virtual void Disabled() {}
  virtual void Destroyed() {}

 private:
  friend class Object;
  friend class World;
  friend const std::shared_ptr<detail::RefAnchor>& detail::AnchorOf(const Component*);
  mutable std::shared_ptr<detail::RefAnchor> anchor_;  // made by the first reference to it
  Object* object_ = nullptr;
  const TypeInfo* type_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool live_ = false;  // between Enabled() and Disabled()
  bool destroyed_ = false;
  bool isBehaviour_ = false;
};

// Where an object sits relative to its parent. The local pose is written only through the setters,
// which count every change: `version()` lets a system that mirrors poses (physics) see with one
// compare that nobody moved this transform since it last looked.
class Transform {
 public:
  explicit Transform(Object& owner) : owner_(owner) {}

  const Vec3& localPosition() const { return localPosition_; }
  const Quat& localRotation() const { return localRotation_; }
  const Vec3& localScale() const { return localScale_; }
  void SetLocalPosition(const Vec3& p) {
    if (p == localPosition_) return;
    localPosition_ = p;
    Changed();
  }
  void SetLocalRotation(const Quat& q) {
    if (q == localRotation_) return;
    localRotation_ = q;
    Changed();
  }
  void SetLocalScale(const Vec3& s) {
    if (s == localScale_) return;
    localScale_ = s;
    Changed();
  }
  // Goes up whenever the local pose changes value or the transform gets another parent; never
  // repeats, so an equal count means nothing changed.
  uint64_t version() const { return version_; }
  // A system that mirrors this transform asks to be told of its changes: from now on each one
  // also raises the world's `watchedTransformWrites()`, so that system can tell with one compare
  // that none of the transforms it mirrors changed. Watching is for the transform's lifetime.
  void Watch() const { watched_ = true; }

  Object& object() const { return owner_; }
  Transform* parent() const;
  // Keeps the world pose when worldPositionStays is true.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  size_t childCount() const;
  Transform* GetChild(size_t index) const;
  Transform* Find(std::string_view relativePath) const;  // "Child/Grandchild"

  Vec3 position() const;
  void SetPosition(const Vec3& world);
  Quat rotation() const;
  void SetRotation(const Quat& world);
  Vec3 eulerAngles() const;
  void SetEulerAngles(const Vec3& degrees);
  Vec3 localEulerAngles() const;
  void SetLocalEulerAngles(const Vec3& degrees);
  Vec3 lossyScale() const;

  Vec3 forward() const;
  Vec3 right() const;
  Vec3 up() const;
  Mat4 localToWorld() const;
  Mat4 worldToLocal() const;
  Vec3 TransformPoint(const Vec3& local) const;
  Vec3 InverseTransformPoint(const Vec3& world) const;
  Vec3 TransformDirection(const Vec3& local) const;
  Vec3 InverseTransformDirection(const Vec3& world) const;

  void Translate(const Vec3& delta, bool worldSpace = false);
  void Rotate(const Vec3& eulerDegrees, bool worldSpace = false);
  void LookAt(const Vec3& worldTarget, const Vec3& up = Vec3(0, 1, 0));

 private:
  Object& owner_;
  Vec3 localPosition_{0, 0, 0};
  Quat localRotation_{1, 0, 0, 0};
  Vec3 localScale_{1, 1, 1};
  uint64_t version_ = 0;
  mutable bool watched_ = false;

  void Changed() {
    ++version_;
    if (watched_) NoteWatchedChange();
  }
  void NoteWatchedChange();
};

class Object {
 public:
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  ~Object();

  uint64_t id() const { return id_; }
  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  std::string tag = "Untagged";
  int layer() const { return layer_; }
  // Raises the world's `layerChanges()` when the value changes.
  void SetLayer(int layer);
  bool CompareTag(std::string_view t) const { return tag == t; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const;
  void SetActive(bool active);

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  Object* parent() const { return parent_; }
  const std::vector<std::unique_ptr<Object>>& children() const { return children_; }
  Scene* scene() const;
  World& world() const { return *world_; }
  bool destroyed() const { return destroyed_; }
  // "Root/Child/Name" from the top of its scene.
  std::string Path() const;

  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  template <class T> T* GetComponent() const;
  template <class T> std::vector<T*> GetComponents() const;
  template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  template <class T> T* GetComponentInParent() const;
  Component* GetComponent(std::string_view typeName) const;  // registered name, base types included

  template <class T> T* AddComponent();
  // Adds a registered type by name; nullptr (with a log line) when the name is unknown.
  Component* AddComponent(std::string_view typeName);
  Component* AddComponent(const TypeInfo& type);

 private:
  friend class World;
  friend class Transform;
  friend class Scene;
  friend const std::shared_ptr<detail::RefAnchor>& detail::AnchorOf(const Object*);
  mutable std::shared_ptr<detail::RefAnchor> anchor_;  // made by the first reference to it
  Object(World& world, std::string name);
  Component* Attach(std::unique_ptr<Component> c, const TypeInfo& type);
  void PropagateActive(bool nowActive);

  World* world_;
  uint64_t id_;
  std::string name_;
  int layer_ = 0;
  bool activeSelf_ = true;
  bool destroyed_ = false;
  bool gone_ = false;  // torn down; freed by the next sweep of its owner's list
  Transform transform_;
  Object* parent_ = nullptr;
  Scene* scene_ = nullptr;  // only meaningful on roots; children ask their root
  std::vector<std::unique_ptr<Object>> children_;
  std::vector<std::unique_ptr<Component>> components_;
};

// Shows the object at `index` and hides the others: the others first, so two of them are never
// active together. An index outside the list hides them all; empty entries are skipped.
void ShowOnly(std::span<Object* const> objects, int index);

// ---- template definitions -------------------------------------------------------------------

template <class T> T* Object::GetComponent() const {
  for (const auto& c : components_)
    if (!c->destroyed())
      if (T* t = dynamic_cast<T*>(c.get())) return t;
  return nullptr;
}

template <class T> std::vector<T*> Object::GetComponents() const {
  std::vector<T*> out;
  for (const auto& c : components_)
    if (!c->destroyed())
      if (T* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  return out;
}

template <class T> T* Object::GetComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy()) return nullptr;
  if (T* t = GetComponent<T>()) return t;
  for (const auto& child : children_)
    if (T* t = child->GetComponentInChildren<T>(includeInactive)) return t;
  return nullptr;
}

template <class T> std::vector<T*> Object::GetComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  if (!includeInactive && !activeInHierarchy()) return out;
  for (T* t : GetComponents<T>()) out.push_back(t);
  for (const auto& child : children_)
    for (T* t : child->GetComponentsInChildren<T>(includeInactive)) out.push_back(t);
  return out;
}

template <class T> T* Object::GetComponentInParent() const {
  for (const Object* o = this; o; o = o->parent_)
    if (T* t = o->GetComponent<T>()) return t;
  return nullptr;
}

template <class T> T* Component::GetComponent() const { return object_->GetComponent<T>(); }
template <class T> T* Component::GetComponentInChildren(bool inc) const {
  return object_->GetComponentInChildren<T>(inc);
}
template <class T> T* Component::GetComponentInParent() const { return object_->GetComponentInParent<T>(); }

}  // namespace engine

#include "engine/core/reflection.h"

namespace engine {
template <class T> T* Object::AddComponent() {
  return static_cast<T*>(Attach(std::make_unique<T>(), Registry::Of<T>()));
}
}  // namespace engine
