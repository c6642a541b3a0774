/*
 * Ties colliders to the physics world of their object's world and answers questions about them.
 * Enabling a collider adds it to that world; disabling, destroying or deleting it takes it out
 * again, and `state_` is the link in between. Setters only bump a change counter, while
 * MarkShapeChanged sets dirty flags. Queries that depend on bodies or placement first call
 * SyncStructure, so they see pending changes. The registrations at the end expose the editable
 * values.
 */
#include <cmath>

#include "engine/core/log.h"
#include "engine/physics/physics_internal.h"

namespace engine {

using namespace physics_detail;

namespace {
// Null when the world has no PhysicsWorld system; Enabled() then adds nothing and `state_` stays
// null.
Impl* ImplOf(const Component& c) {
  auto* w = c.object().world().GetSystem<PhysicsWorld>();
  return w ? &w->impl() : nullptr;
}
}  // namespace

// Deletion can come without a Disabled() or Destroyed() call before it, so the state is released
// here too. The null test lets all three paths run in any order.
Collider::~Collider() {
  if (state_) state_->impl->RemoveCollider(*state_);
}

void Collider::Enabled() {
  if (Impl* impl = ImplOf(*this)) impl->AddCollider(*this);
}

void Collider::Disabled() {
  if (state_) state_->impl->RemoveCollider(*state_);
}

void Collider::Destroyed() {
  if (state_) state_->impl->RemoveCollider(*state_);
}

Rigidbody* Collider::attachedRigidbody() const {
  if (!state_) return nullptr;
  state_->impl->SyncStructure();
  // `state_` is read again because the sync works on the same structures; the test above says
  // nothing about it afterwards.
  if (!state_) return nullptr;
  return state_->body && state_->body->live ? state_->body->rb : nullptr;
}

// Without a state the named material is not looked up: the result is the collider's own friction
// and bounciness, even if `material_` is set.
PhysicMaterial Collider::sharedMaterial() const {
  if (state_) {
    state_->impl->RefreshMaterial(*state_);
    return state_->material;
  }
  return PhysicMaterial{friction_, bounciness_};
}

void Collider::GetBounds(Vec3& min, Vec3& max) const {
  // Cleared first, so every early return leaves a zero-size box at the origin.
  min = max = Vec3(0);
  if (!state_) return;
  state_->impl->SyncStructure();
  if (!state_ || !state_->shape || !state_->proxy) return;
  const btCollisionObject* o = state_->proxy->object.get();
  btTransform t = o->getWorldTransform();
  // In a compound the object's transform is the body's, so the child's local transform is applied
  // on its right. The index is checked against the present number of children before use.
  if (state_->proxy->compound && state_->childIndex >= 0 &&
      state_->childIndex < state_->proxy->compound->getNumChildShapes())
    t = t * state_->proxy->compound->getChildTransform(state_->childIndex);
  btVector3 lo, hi;
  state_->shape->getAabb(t, lo, hi);
  min = FromBt(lo);
  max = FromBt(hi);
}

// Only counts that something changed, not which collider it was. Without a state there is nothing
// to tell.
void Collider::Changed() {
  if (state_) ++state_->impl->componentChanges;
}

void Collider::MarkShapeChanged() {
  if (!state_) return;
  state_->shapeDirty = true;
  // Makes data read from an asset count as not loaded, so a changed path or file is not hidden by
  // the old data.
  state_->assetLoaded = false;
  // With a body, only that body is flagged, along with the world-wide flag for bodies; without
  // one, the structure as a whole is.
  if (state_->body) {
    state_->body->dirty = true;
    state_->impl->bodiesDirty = true;
  } else {
    state_->impl->structureDirty = true;
  }
}

float HeightFieldCollider::SampleHeight(float localX, float localZ) const {
  const std::vector<float>* h = &heights;
  int c = columns_, r = rows_;
  // The collider's own heights win. Asset heights come with their own grid dimensions, so all
  // three are switched together.
  if (heights.empty() && state() && !state()->assetHeights.empty()) {
    h = &state()->assetHeights;
    c = state()->assetColumns;
    r = state()->assetRows;
  }
  // A cell needs two samples each way, and a size of zero would divide by zero below.
  if (c < 2 || r < 2 || h->size() != static_cast<size_t>(c) * static_cast<size_t>(r) || size_.x <= 0 || size_.z <= 0)
    return 0;
  const float fx = localX / size_.x * static_cast<float>(c - 1);
  const float fz = localZ / size_.z * static_cast<float>(r - 1);
  if (fx < 0 || fz < 0 || fx > static_cast<float>(c - 1) || fz > static_cast<float>(r - 1)) return 0;
  // Capped at the last cell so the far edge stays inside the grid. With 3 columns over a width of
  // 10, x = 7.5 gives fx = 1.5, cell 1, tx = 0.5; x = 10 gives fx = 2, still cell 1, with tx = 1.
  const int x0 = std::min(static_cast<int>(fx), c - 2), z0 = std::min(static_cast<int>(fz), r - 2);
  const float tx = fx - static_cast<float>(x0), tz = fz - static_cast<float>(z0);
  auto at = [&](int x, int z) {
    return (*h)[static_cast<size_t>(z) * static_cast<size_t>(c) + static_cast<size_t>(x)];
  };
  const float top = at(x0, z0) + (at(x0 + 1, z0) - at(x0, z0)) * tx;
  const float bottom = at(x0, z0 + 1) + (at(x0 + 1, z0 + 1) - at(x0, z0 + 1)) * tx;
  return (top + (bottom - top) * tz) * size_.y;
}

// ---- registration -------------------------------------------------------------------------------

VARNOK_COMPONENT(Collider, engine::Component) {
  t.Property("isTrigger", &Collider::isTrigger, &Collider::SetIsTrigger);
  t.Property("center", &Collider::center, &Collider::SetCenter);
  t.Property("material", &Collider::material, &Collider::SetMaterial);
  t.Property("friction", &Collider::friction, &Collider::SetFriction);
  t.Property("bounciness", &Collider::bounciness, &Collider::SetBounciness);
}

VARNOK_COMPONENT(BoxCollider, Collider) { t.Property("size", &BoxCollider::size, &BoxCollider::SetSize); }

VARNOK_COMPONENT(SphereCollider, Collider) {
  t.Property("radius", &SphereCollider::radius, &SphereCollider::SetRadius);
}

VARNOK_COMPONENT(CapsuleCollider, Collider) {
  t.Property("radius", &CapsuleCollider::radius, &CapsuleCollider::SetRadius);
  t.Property("height", &CapsuleCollider::height, &CapsuleCollider::SetHeight);
  t.Property("direction", &CapsuleCollider::direction, &CapsuleCollider::SetDirection);
}

VARNOK_COMPONENT(MeshCollider, Collider) {
  t.Property("convex", &MeshCollider::convex, &MeshCollider::SetConvex);
  // Plain fields have no setter and so never reach Changed(); code that writes them has to call
  // MarkShapeChanged().
  t.Field("mesh", &MeshCollider::mesh);
  t.Field("vertices", &MeshCollider::vertices);
  t.Field("triangles", &MeshCollider::triangles);
}

VARNOK_COMPONENT(HeightFieldCollider, Collider) {
  t.Property("columns", &HeightFieldCollider::columns, &HeightFieldCollider::SetColumns);
  t.Property("rows", &HeightFieldCollider::rows, &HeightFieldCollider::SetRows);
  t.Property("size", &HeightFieldCollider::size, &HeightFieldCollider::SetSize);
  t.Field("heights", &HeightFieldCollider::heights);
  t.Field("heightMap", &HeightFieldCollider::heightMap);
}

VARNOK_COMPONENT(TerrainCollider, HeightFieldCollider) {}

}  // namespace engine
