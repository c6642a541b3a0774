/*
 * Builds and rearranges the tree of objects, attaches components to them, and turns local poses
 * into world ones. Parents own their children through unique_ptr lists, so moving an object means
 * moving its pointer from one list to another. World poses are not cached: each query recurses
 * through the parents, and each world setter converts back to a local value before storing it.
 * Changes to activity, layers and watched transforms are passed on to the world, which reacts to
 * them. Destructors leave a last description in a shared anchor, so that references can tell their
 * target has gone.
 */
#include "engine/core/object.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/behaviour.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/world.h"

namespace engine {

// ---- Component --------------------------------------------------------------------------------

Component::~Component() {
  if (!anchor_) return;
  anchor_->gone = true;
  // The text is copied now because the names die with their owner. When an Object is torn down,
  // its components_ go before its name_, being declared later, so the name can still be read here.
  anchor_->what = (type_ ? type_->name : std::string("a component")) + " on '" + (object_ ? object_->name() : "") + "'";
}

Transform& Component::transform() const { return object_->transform(); }
const std::string& Component::name() const { return object_->name(); }

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // A component not yet attached has no world to tell, so only the flag is kept.
  if (object_) object_->world().OnActiveChanged(*object_);
}

bool Component::isActiveAndEnabled() const { return live_; }

// ---- Object -----------------------------------------------------------------------------------

Object::Object(World& world, std::string name)
    : world_(&world), id_(world.NextObjectId()), name_(std::move(name)), transform_(*this) {}

Object::~Object() {
  if (!anchor_) return;
  anchor_->gone = true;
  anchor_->what = "object '" + name_ + "'";
}

bool Object::activeInHierarchy() const {
  for (const Object* o = this; o; o = o->parent_)
    if (!o->activeSelf_) return false;
  return true;
}

void Object::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  // The world is told even when an inactive ancestor keeps this object inactive in the hierarchy.
  world_->OnActiveChanged(*this);
}

Scene* Object::scene() const {
  // Only a root's scene_ counts: SetParent clears it on whatever becomes a child.
  const Object* o = this;
  while (o->parent_) o = o->parent_;
  return o->scene_;
}

std::string Object::Path() const {
  if (!parent_) return name_;
  return parent_->Path() + "/" + name_;
}

Component* Object::GetComponent(std::string_view typeName) const {
  const TypeInfo* wanted = Registry::Find(typeName);
  // An unknown name is a quiet nullptr here, whereas AddComponent logs it.
  if (!wanted) return nullptr;
  for (const auto& c : components_)
    if (!c->destroyed() && c->type().IsA(*wanted)) return c.get();
  return nullptr;
}

Component* Object::AddComponent(std::string_view typeName) {
  const TypeInfo* type = Registry::Find(typeName);
  if (!type || !type->create) {
    Log::Write("AddComponent: no component type \"" + std::string(typeName) + "\" on " + Path());
    return nullptr;
  }
  return Attach(type->create(), *type);
}

Component* Object::AddComponent(const TypeInfo& type) {
  if (!type.create) {
    Log::Write("AddComponent: \"" + type.name + "\" cannot be placed on an object (" + Path() + ")");
    return nullptr;
  }
  return Attach(type.create(), type);
}

// Ownership moves into components_, but the component itself stays where it is, so raw remains
// valid. The back pointers are filled in before the world hears of it, since transform(), name()
// and type() dereference them. Only the address of the type is kept, so it must outlive the
// component.
Component* Object::Attach(std::unique_ptr<Component> c, const TypeInfo& type) {
  Component* raw = c.get();
  raw->object_ = this;
  raw->type_ = &type;
  raw->isBehaviour_ = dynamic_cast<Behaviour*>(raw) != nullptr;
  components_.push_back(std::move(c));
  world_->OnComponentAttached(*raw);
  return raw;
}

// ---- Transform --------------------------------------------------------------------------------

Transform* Transform::parent() const { return owner_.parent_ ? &owner_.parent_->transform_ : nullptr; }
size_t Transform::childCount() const { return owner_.children_.size(); }
Transform* Transform::GetChild(size_t index) const {
  return index < owner_.children_.size() ? &owner_.children_[index]->transform_ : nullptr;
}

// Takes one name per round: "A/B" finds child A, then looks for B under it. The first child with a
// matching name wins and there is no going back, so a second A holding the B is not tried. An
// empty path gives this transform itself.
Transform* Transform::Find(std::string_view path) const {
  const Object* current = &owner_;
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    const Object* next = nullptr;
    for (const auto& child : current->children_)
      if (child->name_ == part) {
        next = child.get();
        break;
      }
    if (!next) return nullptr;
    current = next;
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  return const_cast<Transform*>(&current->transform_);
}

Mat4 Transform::localToWorld() const {
  // Translation times rotation times scale, written out: the rotation's columns scaled, the
  // position as the last column. The same numbers as multiplying the three matrices, without the
  // two products; every pose on the way to the world is worked out this way many times a frame.
  Mat4 local = glm::mat4_cast(localRotation_);
  local[0] *= localScale_.x;
  local[1] *= localScale_.y;
  local[2] *= localScale_.z;
  local[3] = Vec4(localPosition_, 1.0f);
  if (const Transform* p = parent()) return p->localToWorld() * local;
  return local;
}

Mat4 Transform::worldToLocal() const { return glm::inverse(localToWorld()); }

Vec3 Transform::position() const {
  if (const Transform* p = parent()) return p->TransformPoint(localPosition_);
  return localPosition_;
}

void Transform::SetPosition(const Vec3& world) {
  SetLocalPosition(parent() ? parent()->InverseTransformPoint(world) : world);
}

Quat Transform::rotation() const {
  if (const Transform* p = parent()) return p->rotation() * localRotation_;
  return localRotation_;
}

void Transform::SetRotation(const Quat& world) {
  // World rotation is parent times local, so local is the parent's inverse times world.
  // Normalizing stops rounding errors from building up over repeated writes.
  if (const Transform* p = parent()) SetLocalRotation(glm::normalize(glm::inverse(p->rotation()) * world));
  else SetLocalRotation(glm::normalize(world));
}

Vec3 Transform::eulerAngles() const { return math::ToEuler(rotation()); }
void Transform::SetEulerAngles(const Vec3& d) { SetRotation(math::FromEuler(d)); }
Vec3 Transform::localEulerAngles() const { return math::ToEuler(localRotation_); }
void Transform::SetLocalEulerAngles(const Vec3& d) { SetLocalRotation(math::FromEuler(d)); }

Vec3 Transform::lossyScale() const {
  // Multiplied axis by axis, 2 over 3 giving 6, without regard to rotations in between; a skew
  // from a turned, unevenly scaled parent does not show in it.
  if (const Transform* p = parent()) return p->lossyScale() * localScale_;
  return localScale_;
}

Vec3 Transform::forward() const { return rotation() * Vec3(0, 0, 1); }
Vec3 Transform::right() const { return rotation() * Vec3(1, 0, 0); }
Vec3 Transform::up() const { return rotation() * Vec3(0, 1, 0); }

Vec3 Transform::TransformPoint(const Vec3& p) const { return Vec3(localToWorld() * Vec4(p, 1.0f)); }
Vec3 Transform::InverseTransformPoint(const Vec3& p) const { return Vec3(worldToLocal() * Vec4(p, 1.0f)); }
// Directions are only rotated, so unlike points they ignore position and scale and keep their
// length.
Vec3 Transform::TransformDirection(const Vec3& d) const { return rotation() * d; }
Vec3 Transform::InverseTransformDirection(const Vec3& d) const { return glm::inverse(rotation()) * d; }

void Transform::Translate(const Vec3& delta, bool worldSpace) {
  // A local delta follows the object's own axes, unscaled: with a yaw of 90 degrees, (0, 0, 1)
  // moves it along world +x.
  SetPosition(position() + (worldSpace ? delta : TransformDirection(delta)));
}

void Transform::Rotate(const Vec3& euler, bool worldSpace) {
  const Quat q = math::FromEuler(euler);
  // The side of the product picks the axes: on the left the turn is about world axes, on the right
  // about the object's own.
  if (worldSpace) SetRotation(q * rotation());
  else SetLocalRotation(glm::normalize(localRotation_ * q));
}

void Transform::LookAt(const Vec3& target, const Vec3& up) {
  const Vec3 dir = target - position();
  // A target at the object's own position gives no direction, so the rotation is left as it was.
  if (glm::length(dir) > 1e-6f) SetRotation(math::LookRotation(dir, up));
}

void Object::SetLayer(int layer) {
  if (layer == layer_) return;
  layer_ = layer;
  ++world_->layerChanges_;
}

void Transform::NoteWatchedChange() { ++owner_.world_->watchedTransformWrites_; }

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
  Object& self = owner_;
  Object* target = newParent ? &newParent->owner_ : nullptr;
  if (target == self.parent_) return;
  // Walking up from the new parent also catches the object itself as target. Either case would
  // make a loop of owners cut off from the scene.
  for (Object* o = target; o; o = o->parent_)
    if (o == &self) {
      Log::Write("SetParent: " + self.Path() + " cannot become a child of its own descendant");
      return;
    }

  // The world pose, activity and scene all depend on the old parent, so they are read before any
  // link changes.
  const Vec3 worldPos = position();
  const Quat worldRot = rotation();
  const Vec3 worldScale = lossyScale();
  const bool wasActive = self.activeInHierarchy();

  // Take ownership out of the old place.
  std::unique_ptr<Object> holder;
  Scene* scene = self.scene();
  auto take = [&](std::vector<std::unique_ptr<Object>>& list) {
    for (auto it = list.begin(); it != list.end(); ++it)
      if (it->get() == &self) {
        holder = std::move(*it);
        list.erase(it);
        return;
      }
  };
  if (self.parent_) take(self.parent_->children_);
  else if (scene) take(scene->roots_);
  if (!holder) return;  // not owned anywhere we know: leave it alone

  self.parent_ = target;
  // Counted even if the local numbers stay the same, because the world pose may differ under the
  // new parent.
  Changed();
  if (target) {
    self.scene_ = nullptr;
    target->children_.push_back(std::move(holder));
  } else {
    // An object detached from its parent becomes a root of the scene it was already in; the active
    // scene is the fallback.
    Scene* dest = scene ? scene : self.world_->activeScene();
    self.scene_ = dest;
    dest->roots_.push_back(std::move(holder));
  }

  if (worldPositionStays) {
    SetPosition(worldPos);
    SetRotation(worldRot);
    const Vec3 ps = target ? target->transform_.lossyScale() : Vec3(1);
    // Undoes the new parent's scale: a world scale of 6 under a parent of 2 becomes a local 3. An
    // axis the parent flattens to 0 gets 0 instead of a division by zero.
    SetLocalScale(Vec3(ps.x != 0 ? worldScale.x / ps.x : 0, ps.y != 0 ? worldScale.y / ps.y : 0,
                       ps.z != 0 ? worldScale.z / ps.z : 0));
  }
  if (wasActive != self.activeInHierarchy()) self.world_->OnActiveChanged(self);
}

void ShowOnly(std::span<Object* const> objects, int index) {
  for (size_t i = 0; i < objects.size(); ++i)
    if (objects[i] && static_cast<int>(i) != index) objects[i]->SetActive(false);
  if (index >= 0 && static_cast<size_t>(index) < objects.size() && objects[index]) objects[index]->SetActive(true);
}

// ---- weak references --------------------------------------------------------------------------

namespace detail {

// Made on first request, so objects nobody refers to cost no allocation. Being shared, the anchor
// outlives its target for as long as a reference holds it.
const std::shared_ptr<RefAnchor>& AnchorOf(const Object* o) {
  if (!o->anchor_) o->anchor_ = std::make_shared<RefAnchor>();
  return o->anchor_;
}
const std::shared_ptr<RefAnchor>& AnchorOf(const Component* c) {
  if (!c->anchor_) c->anchor_ = std::make_shared<RefAnchor>();
  return c->anchor_;
}
// A transform lives inside its object, so the two share one anchor.
const std::shared_ptr<RefAnchor>& AnchorOf(const Transform* t) { return AnchorOf(&t->object()); }

void ReportDropped(RefAnchor& anchor) {
  // The flag sits in the shared anchor, giving one log line per lost target however many
  // references pointed at it.
  if (anchor.reported) return;
  anchor.reported = true;
  Log::Write("A reference to " + anchor.what + " is empty now: its target was destroyed");
}

bool Leaving(const Object* o) { return o->destroyed(); }
// A component leaves with its object, even if its own flag is not set.
bool Leaving(const Component* c) { return c->destroyed() || c->object().destroyed(); }
bool Leaving(const Transform* t) { return t->object().destroyed(); }

}  // namespace detail

}  // namespace engine
