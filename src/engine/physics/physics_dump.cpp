// Saving a world's physics and reading it back into a plain Bullet world (physics_dump.h).
#include "engine/physics/physics_dump.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>

#include "engine/core/hash.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/physics/physics_internal.h"

namespace engine::physics_dump {

using namespace physics_detail;

namespace {

// Turns a Bullet world into text sealed by a checksum, and builds a separate Bullet world from
// such text. Writer walks the world's objects and then its constraints, and asks a Source for what
// it does not take from Bullet's own state: leaf materials, filters, followers, layer masks and
// step times. Parse checks the seal, then takes tokens from Reader in the order Writer put them
// out, so a change on either side needs its twin on the other. An object's place in the list is
// its name: followers and constraints refer to it by that number. Step borrows Bullet's
// process-wide hooks and hands them back.
constexpr const char* kMagic = "varnok-physics";
// Compounds inside compounds: the engine makes one level; a deep tree in a file is damage.
constexpr int kMaxShapeDepth = 8;

// What a leaf shape meets others with; null user pointer: Bullet's own combination.
struct LeafInfo {
  float friction = 0.5f, restitution = 0;
  // Minus one means no layer: PlainChildShapesMeet lets such a leaf meet everything. The reader
  // accepts -1 to 31.
  int layer = -1;
};

// The height field's own numbers are protected; a member pointer taken in a derived class reads
// them from any height field.
struct HeightfieldFields : btHeightfieldTerrainShape {
  static constexpr int btHeightfieldTerrainShape::*kWidth = &HeightfieldFields::m_heightStickWidth;
  static constexpr int btHeightfieldTerrainShape::*kLength = &HeightfieldFields::m_heightStickLength;
  static constexpr btScalar btHeightfieldTerrainShape::*kMin = &HeightfieldFields::m_minHeight;
  static constexpr btScalar btHeightfieldTerrainShape::*kMax = &HeightfieldFields::m_maxHeight;
  static constexpr PHY_ScalarType btHeightfieldTerrainShape::*kType = &HeightfieldFields::m_heightDataType;
  static constexpr bool btHeightfieldTerrainShape::*kFlip = &HeightfieldFields::m_flipQuadEdges;
};

// What the writer asks of the world it writes, beyond Bullet's own state.
struct Source {
  virtual ~Source() = default;
  // The writer uses the result before it asks about the next leaf, so an implementation may hand
  // out the same storage each time, as EngineSource does.
  virtual const LeafInfo* Leaf(const btCollisionShape& leaf) const = 0;
  virtual void Filter(const btCollisionObject& o, int& group, int& mask) const = 0;
  // The body `o` rides on (null: none) and where on it.
  virtual const btCollisionObject* Follows(const btCollisionObject& o, btTransform& offset) const = 0;
  // Must point at 32 masks, as Write reads that many. Bit b of entry a says that leaves on layers
  // a and b may meet.
  virtual const int* layerMatrix() const = 0;
  virtual float fixedStep() const = 0;
  virtual float deactivationTime() const = 0;
};

// ---- writing ------------------------------------------------------------------------------------

class Writer {
 public:
  Writer(const btDiscreteDynamicsWorld& w, const Source& src) : world_(w), src_(src) {}

  // Builds the whole text in s_ and moves it out at the very end, so a refusal halfway (a shape,
  // mesh, height field or constraint the format has no words for) leaves `out` as it was and puts
  // the reason in `error`. The order of the calls below is the format itself.
  bool Write(std::string& out, std::string& error) {
    s_.clear();
    s_ += kMagic;
    Int(kFormatVersion);
    End();
    // The world's step: ours is one Bullet step per fixed step, no substeps.
    Vec("world gravity", world_.getGravity());
    Float("step", src_.fixedStep());
    Int("substeps", 0);
    Float("deactivation", src_.deactivationTime());
    Int("forceaabbs", const_cast<btDiscreteDynamicsWorld&>(world_).getForceUpdateAllAabbs() ? 1 : 0);
    End();
    const btContactSolverInfo& si = const_cast<btDiscreteDynamicsWorld&>(world_).getSolverInfo();
    Int("solver iterations", si.m_numIterations);
    Float("erp", si.m_erp);
    Float("erp2", si.m_erp2);
    Float("cfm", si.m_globalCfm);
    Int("split", si.m_splitImpulse);
    Float("splitthreshold", si.m_splitImpulsePenetrationThreshold);
    Int("mode", si.m_solverMode);
    Float("warmstart", si.m_warmstartingFactor);
    Int("restitutionthreshold", si.m_restingContactRestitutionThreshold);
    Float("slop", si.m_linearSlop);
    End();
    Word("layers");
    for (int i = 0; i < 32; ++i) Int(src_.layerMatrix()[i]);
    End();
    const btCollisionObjectArray& objects = world_.getCollisionObjectArray();
    // The count goes ahead of the items, so the reader can weigh it against the bytes left and
    // size its lists before it meets the first object.
    Int("objects", objects.size());
    End();
    for (int i = 0; i < objects.size(); ++i)
      if (!WriteObject(*objects[i], error)) return false;
    Int("constraints", world_.getNumConstraints());
    End();
    for (int i = 0; i < world_.getNumConstraints(); ++i)
      if (!WriteConstraint(*world_.getConstraint(i), error)) return false;
    char end[40];
    // The sum covers all text so far, including the newline just before "end". Parse has to cut
    // the text at that same byte to arrive at the same sum.
    std::snprintf(end, sizeof end, "end %016llx\n", static_cast<unsigned long long>(Fnv1a(s_)));
    s_ += end;
    out = std::move(s_);
    return true;
  }

 private:
  void Word(const char* w) {
    // Each word brings its own separator, unless it opens a line. Callers therefore never write
    // spaces, and two numbers in a row cannot run together.
    if (!s_.empty() && s_.back() != '\n') s_ += ' ';
    s_ += w;
  }
  void Float(float v) {
    // The longest output is of the form -3.40282347e+38: 15 characters and the closing zero, well
    // within the buffer.
    char b[32];
    // Nine significant digits read back to the same float.
    std::snprintf(b, sizeof b, "%.9g", static_cast<double>(v));
    Word(b);
  }
  void Int(long long v) { Word(std::to_string(v).c_str()); }
  void Vec(const btVector3& v) {
    Float(v.x());
    Float(v.y());
    Float(v.z());
  }
  // The basis as written, not a quaternion: a pose read back is the pose that was saved.
  void Pose(const btTransform& t) {
    // Three rows of the basis, then the origin: twelve numbers, which Reader::Pose takes back in
    // this order.
    for (int r = 0; r < 3; ++r) Vec(t.getBasis()[r]);
    Vec(t.getOrigin());
  }
  void End() { s_ += '\n'; }
  // A keyword and the value it names.
  void Float(const char* word, float v) {
    // A keyword with a space in it, such as "world gravity", becomes two tokens. The reader has to
    // expect "world" first and then read the vector after "gravity".
    Word(word);
    Float(v);
  }
  void Int(const char* word, long long v) {
    Word(word);
    Int(v);
  }
  void Vec(const char* word, const btVector3& v) {
    Word(word);
    Vec(v);
  }

  // Writes the head line, the pose, the surface numbers, a rigid body's dynamics and last the
  // shape, which may run over many lines when compounds nest. The word "rigid" or "plain" on the
  // head line tells the reader whether to look for the body and velocity lines.
  bool WriteObject(const btCollisionObject& o, std::string& error) {
    const btRigidBody* rb = btRigidBody::upcast(&o);
    int group = 0, mask = 0;
    src_.Filter(o, group, mask);
    btTransform offset = btTransform::getIdentity();
    const btCollisionObject* rides = src_.Follows(o, offset);
    Word("object");
    Word(rb ? "rigid" : "plain");
    Int("flags", o.getCollisionFlags());
    Int("group", group);
    Int("mask", mask);
    Int("state", o.getActivationState());
    Float("sleeptime", o.getDeactivationTime());
    // A follower names its body by place in Bullet's object array. Write goes through that array
    // from the front, so the same number is the body's place in the file.
    Int("follows", rides ? rides->getWorldArrayIndex() : -1);
    End();
    Word("pose");
    Pose(o.getWorldTransform());
    End();
    if (rides) {
      Word("offset");
      Pose(offset);
      End();
    }
    Float("surface friction", o.getFriction());
    Float("rolling", o.getRollingFriction());
    Float("spinning", o.getSpinningFriction());
    Float("restitution", o.getRestitution());
    Float("processing", o.getContactProcessingThreshold());
    Float("ccd", o.getCcdMotionThreshold());
    Float(o.getCcdSweptSphereRadius());
    End();
    if (rb) {
      Float("body invmass", rb->getInvMass());
      Vec("invinertia", rb->getInvInertiaDiagLocal());
      // A body's own gravity can differ from the world's, so it is saved for each body as well as
      // once for the world.
      Vec("gravity", rb->getGravity());
      Float("damping", rb->getLinearDamping());
      Float(rb->getAngularDamping());
      Float("sleep", rb->getLinearSleepingThreshold());
      Float(rb->getAngularSleepingThreshold());
      Vec("factors", rb->getLinearFactor());
      Vec(rb->getAngularFactor());
      Int("bodyflags", rb->getFlags());
      End();
      Vec("velocity", rb->getLinearVelocity());
      Vec(rb->getAngularVelocity());
      End();
    }
    return WriteShape(*o.getCollisionShape(), 0, error);
  }

  // Ends a leaf shape's description with its friction, bounciness and layer, or with a single word
  // when the source knows none. That word keeps a leaf without material apart from one whose
  // material happens to hold default values.
  void Leaf(const btCollisionShape& s) {
    if (const LeafInfo* info = src_.Leaf(s)) {
      Float("material", info->friction);
      Float(info->restitution);
      Int(info->layer);
    } else {
      Word("nomaterial");
    }
  }

  // The dimensions are the implicit ones Bullet computes with, which for a box or cylinder leave
  // out the margin: a half extent of 0.5 with a margin of 0.04 is saved as 0.46 and 0.04. The
  // scale is already worked into them for those shapes, so a reader must not multiply by it again.
  void Convex(const btConvexInternalShape& c) {
    Vec("dims", c.getImplicitShapeDimensions());
    Float("margin", c.getMargin());
    Vec("scale", c.getLocalScaling());
  }

  // Writes one shape, and for a compound its children through itself. Leaves that fit on one line
  // fall out of the switch to the shared material and line end at the bottom; hulls, meshes and
  // height fields write their material before their long data line and return by themselves, and a
  // compound has no material of its own.
  bool WriteShape(const btCollisionShape& shape, int depth, std::string& error) {
    switch (shape.getShapeType()) {
      case BOX_SHAPE_PROXYTYPE:
        Word("box");
        Convex(static_cast<const btConvexInternalShape&>(shape));
        break;
      case SPHERE_SHAPE_PROXYTYPE:
        Word("sphere");
        Convex(static_cast<const btConvexInternalShape&>(shape));
        break;
      case CAPSULE_SHAPE_PROXYTYPE:
        Int("capsule axis", static_cast<const btCapsuleShape&>(shape).getUpAxis());
        Convex(static_cast<const btConvexInternalShape&>(shape));
        break;
      case CYLINDER_SHAPE_PROXYTYPE:
        Int("cylinder axis", static_cast<const btCylinderShape&>(shape).getUpAxis());
        Convex(static_cast<const btConvexInternalShape&>(shape));
        break;
      case CONVEX_HULL_SHAPE_PROXYTYPE: {
        const auto& hull = static_cast<const btConvexHullShape&>(shape);
        Int("hull points", hull.getNumPoints());
        Float("margin", hull.getMargin());
        Vec("scale", hull.getLocalScaling());
        Leaf(shape);
        End();
        Word("p");
        // The points go out unscaled because the scale is saved beside them and applied on
        // reading. A coordinate of 1 under scale 2 is saved as 1 and 2; saving 2 and 2 would bring
        // it back as 4.
        for (int i = 0; i < hull.getNumPoints(); ++i) Vec(hull.getUnscaledPoints()[i]);
        End();
        return true;
      }
      case TRIANGLE_MESH_SHAPE_PROXYTYPE: return WriteMesh(static_cast<const btBvhTriangleMeshShape&>(shape), error);
      case TERRAIN_SHAPE_PROXYTYPE:
        return WriteHeightfield(static_cast<const btHeightfieldTerrainShape&>(shape), error);
      case COMPOUND_SHAPE_PROXYTYPE: {
        // Only compounds need this test, since they alone lead deeper. A compound at depth 7 may
        // still hold leaves at depth 8, and the reader accepts depth 8 too.
        if (depth >= kMaxShapeDepth) {
          error = "compound shapes nested deeper than " + std::to_string(kMaxShapeDepth);
          return false;
        }
        const auto& c = static_cast<const btCompoundShape&>(shape);
        Int("compound children", c.getNumChildShapes());
        Int("tree", c.getDynamicAabbTree() ? 1 : 0);
        Float("margin", c.getMargin());
        Vec("scale", c.getLocalScaling());
        End();
        for (int i = 0; i < c.getNumChildShapes(); ++i) {
          Word("child");
          Pose(c.getChildTransform(i));
          End();
          if (!WriteShape(*c.getChildShape(i), depth + 1, error)) return false;
        }
        return true;
      }
      default: error = std::string("a shape of kind ") + shape.getName() + " cannot be saved"; return false;
    }
    Leaf(shape);
    End();
    return true;
  }

  // Joins all sub-parts of a mesh into one vertex list and one index list, so the file knows a
  // single part. The vertices are the stored ones, before scaling; the scale is written next to
  // them.
  bool WriteMesh(const btBvhTriangleMeshShape& m, std::string& error) {
    const btStridingMeshInterface* mesh = m.getMeshInterface();
    std::vector<btVector3> verts;
    std::vector<int> tris;
    for (int part = 0; part < mesh->getNumSubParts(); ++part) {
      const unsigned char *vbase = nullptr, *ibase = nullptr;
      int nverts = 0, vstride = 0, nfaces = 0, istride = 0;
      PHY_ScalarType vtype, itype;
      mesh->getLockedReadOnlyVertexIndexBase(&vbase, nverts, vtype, vstride, &ibase, istride, nfaces, itype, part);
      const bool ok = vtype == PHY_FLOAT && (itype == PHY_INTEGER || itype == PHY_SHORT);
      // Each part counts its vertices from zero, so its indices are moved up by the vertices
      // already gathered. After a first part of 4 vertices, index 0 of the second part becomes 4.
      const int first = static_cast<int>(verts.size());
      for (int i = 0; ok && i < nverts; ++i) {
        // Steps by the mesh's own stride rather than by three floats, since vertices may carry
        // padding or other data between them.
        const float* v = reinterpret_cast<const float*>(vbase + static_cast<size_t>(i) * vstride);
        verts.emplace_back(v[0], v[1], v[2]);
      }
      for (int f = 0; ok && f < nfaces; ++f)
        for (int k = 0; k < 3; ++k) {
          const unsigned char* at = ibase + static_cast<size_t>(f) * istride;
          tris.push_back(first + (itype == PHY_INTEGER ? reinterpret_cast<const int*>(at)[k]
                                                       : reinterpret_cast<const short*>(at)[k]));
        }
      // Every lock is paired with an unlock before the type check can leave the function. With
      // unsupported types both loops above run zero times, so nothing is read through a wrong
      // pointer type.
      mesh->unLockReadOnlyVertexBase(part);
      if (!ok) {
        error = "a triangle mesh with other than float vertices and int or short indices cannot be saved";
        return false;
      }
    }
    Int("mesh vertices", static_cast<long long>(verts.size()));
    Int("triangles", static_cast<long long>(tris.size() / 3));
    Vec("meshscale", mesh->getScaling());
    Vec("scale", m.getLocalScaling());
    Leaf(m);
    End();
    Word("v");
    for (const btVector3& v : verts) Vec(v);
    End();
    Word("t");
    for (int i : tris) Int(i);
    End();
    return true;
  }

  bool WriteHeightfield(const btHeightfieldTerrainShape& h, std::string& error) {
    using F = HeightfieldFields;
    if (h.*F::kType != PHY_FLOAT) {
      error = "a height field of other than float heights cannot be saved";
      return false;
    }
    const int w = h.*F::kWidth, l = h.*F::kLength;
    const auto* data = reinterpret_cast<const float*>(h.getHeightfieldRawData());
    Int("heightfield columns", w);
    Int("rows", l);
    // The range matters beyond its bounds: Bullet centres the field between the two. With a range
    // of 0 to 10, a height of 4 lies at 4 - 5 = -1 in the shape's frame, so another range would
    // lift or sink the whole ground.
    Float("range", h.*F::kMin);
    Float(h.*F::kMax);
    Int("up", h.getUpAxis());
    Int("flip", h.*F::kFlip ? 1 : 0);
    Float("margin", h.getMargin());
    Vec("scale", h.getLocalScaling());
    Leaf(h);
    End();
    Word("h");
    // Columns run fastest: height (x, j) is entry j * w + x. The product is taken as size_t
    // because two large sides can exceed an int.
    for (size_t i = 0, n = static_cast<size_t>(w) * static_cast<size_t>(l); i < n; ++i) Float(data[i]);
    End();
    return true;
  }

  bool WriteConstraint(const btTypedConstraint& c, std::string& error) {
    if (c.getConstraintType() != POINT2POINT_CONSTRAINT_TYPE) {
      error = "a constraint of type " + std::to_string(c.getConstraintType()) + " cannot be saved";
      return false;
    }
    const auto& p = static_cast<const btPoint2PointConstraint&>(c);
    // Gives -1 for a body that is not in this world's array. That covers the fixed body Bullet
    // uses as the second end when a constraint ties one body to the world. The pointer comparison
    // catches an index that belongs to some other list.
    const auto index = [this](const btRigidBody& b) {
      const int i = b.getWorldArrayIndex();
      const btCollisionObjectArray& all = world_.getCollisionObjectArray();
      return i >= 0 && i < all.size() && all[i] == &b ? i : -1;
    };
    Int("constraint point2point a", index(p.getRigidBodyA()));
    Int("b", index(p.getRigidBodyB()));
    Vec("pivots", p.getPivotInA());
    Vec(p.getPivotInB());
    Int("enabled", p.isEnabled() ? 1 : 0);
    Float("breaking", p.getBreakingImpulseThreshold());
    End();
    return true;
  }

  const btDiscreteDynamicsWorld& world_;
  const Source& src_;
  std::string s_;
};

// Our engine's world: materials and layers from the colliders, filters from the layer matrix,
// followers from the bodies they ride on.
class EngineSource : public Source {
 public:
  explicit EngineSource(const Impl& impl) : impl_(impl) {}
  const LeafInfo* Leaf(const btCollisionShape& leaf) const override {
    // In the engine's world a leaf's user pointer is a ColliderState, in a plain world a LeafInfo.
    // The cast is unchecked, so each Source must be used with its own kind of world.
    const auto* s = static_cast<const ColliderState*>(leaf.getUserPointer());
    if (!s) return nullptr;
    // Overwritten by the next call, so the returned pointer is good for one leaf at a time. The
    // field is mutable because the interface is const.
    info_ = {s->material.friction, s->material.bounciness, s->layer};
    return &info_;
  }
  void Filter(const btCollisionObject& o, int& group, int& mask) const override {
    const auto* p = static_cast<const Proxy*>(o.getUserPointer());
    group = p ? p->layers : -1;
    mask = 0;
    // Visits the set bits of the group, lowest first: bits & (bits - 1) clears the one just
    // handled. Layers 0 and 2 make the group 5, and the mask becomes collideMask[0] |
    // collideMask[2]. The loop ends at zero, for which __builtin_ctz has no defined result. An
    // object without a proxy has group -1 and gathers the masks of all 32 layers.
    for (unsigned bits = static_cast<unsigned>(group); bits; bits &= bits - 1)
      mask |= impl_.collideMask[__builtin_ctz(bits)];
  }
  const btCollisionObject* Follows(const btCollisionObject& o, btTransform& offset) const override {
    const auto* p = static_cast<const Proxy*>(o.getUserPointer());
    // A main proxy follows nothing, and neither does one without a body or whose body has no main
    // object. What remains rides on that main object at followOffset.
    if (!p || p->main || !p->body || !p->body->main.object) return nullptr;
    offset = p->followOffset;
    return p->body->main.object.get();
  }
  const int* layerMatrix() const override { return impl_.collideMask; }
  float fixedStep() const override { return Time::fixedDeltaTime; }
  // A process-wide Bullet setting, read at the moment of saving. A plain world keeps this number
  // for itself and puts it in place for the length of its own step.
  float deactivationTime() const override { return gDeactivationTime; }

 private:
  const Impl& impl_;
  mutable LeafInfo info_;
};

// ---- reading ------------------------------------------------------------------------------------

class Reader {
 public:
  // Keeps a view, not a copy, and tokens are views into the same text, so the text must outlive
  // the reader and whatever Token returned.
  explicit Reader(std::string_view text) : text_(text) {}

  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }
  void Fail(const std::string& what) {
    // The first complaint stays, since later ones would mostly follow from it. Once it is set, the
    // reading calls return a fallback without consuming anything, which lets callers read a long
    // run of fields and check for failure once at the end. Token is the exception and goes on
    // reading.
    if (error_.empty()) error_ = "line " + std::to_string(line_) + ": " + what;
  }
  size_t remaining() const { return text_.size() - at_; }

  // Skips blanks before the word, not after it, so line_ still names the line of the word just
  // returned when a caller complains about it. At the end of the text the result is empty, which
  // the callers take as a wrong or missing word.
  std::string_view Token() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\n')) {
      if (text_[at_] == '\n') ++line_;
      ++at_;
    }
    const size_t from = at_;
    while (at_ < text_.size() && text_[at_] != ' ' && text_[at_] != '\n') ++at_;
    return text_.substr(from, at_ - from);
  }
  void Expect(std::string_view word) {
    if (failed()) return;
    const std::string_view t = Token();
    if (t != word) Fail("expected \"" + std::string(word) + "\", found \"" + Printable(t) + "\"");
  }
  long long Int(long long lo, long long hi, const char* what) {
    if (failed()) return lo;
    // Copied because strtoll needs a closing zero, which a view into the text lacks. The whole
    // token must be used up: for "12x" the end pointer stops at the x and the number is refused.
    const std::string t(Token());
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(t.c_str(), &end, 10);
    if (t.empty() || *end != '\0' || errno != 0 || v < lo || v > hi) {
      Fail(std::string("bad ") + what + " \"" + Printable(t) + "\"");
      // On failure the caller gets `lo`, not whatever was parsed, so a refused number never comes
      // back as a large count or size.
      return lo;
    }
    return v;
  }
  // A count of items that each take at least `bytesEach` of what is left of the file.
  int Count(const char* what, size_t bytesEach) {
    // Keeps a damaged count from causing a huge allocation. With 120 bytes left and at least 40
    // for each item, anything above 3 is refused. The limit is taken before the count itself is
    // read, so it errs on the generous side.
    const long long most = static_cast<long long>(std::min<size_t>(remaining() / bytesEach, 1u << 28));
    return static_cast<int>(Int(0, most, what));
  }
  float Float(const char* what) {
    if (failed()) return 0;
    const std::string t(Token());
    char* end = nullptr;
    errno = 0;
    const float v = std::strtof(t.c_str(), &end);
    // strtof also understands "nan" and "inf", so being a whole token is not enough; the value
    // must be finite before it reaches Bullet.
    if (t.empty() || *end != '\0' || errno == ERANGE || !std::isfinite(v)) {
      Fail(std::string("bad ") + what + " \"" + Printable(t) + "\"");
      return 0;
    }
    return v;
  }
  // A number, vector or whole number right after its keyword, named by it in a complaint.
  float FloatAfter(const char* word) {
    Expect(word);
    return Float(word);
  }
  btVector3 VecAfter(const char* word) {
    Expect(word);
    return Vec(word);
  }
  long long IntAfter(const char* word, long long lo, long long hi) {
    Expect(word);
    return Int(lo, hi, word);
  }
  btVector3 Vec(const char* what) {
    // Separate declarators are evaluated from left to right. As arguments of the constructor the
    // three reads could happen in any order and swap the coordinates.
    const float x = Float(what), y = Float(what), z = Float(what);
    return btVector3(x, y, z);
  }
  btTransform Pose(const char* what) {
    btMatrix3x3 m;
    for (int r = 0; r < 3; ++r) m[r] = Vec(what);
    const btVector3 o = Vec(what);
    return btTransform(m, o);
  }

 private:
  static std::string Printable(std::string_view t) {
    // Error texts may quote damaged bytes, so the quote is cut to 40 characters and anything
    // outside printable ASCII becomes a question mark.
    std::string s(t.substr(0, 40));
    for (char& c : s)
      if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) c = '?';
    return s;
  }
  std::string_view text_;
  size_t at_ = 0;
  int line_ = 1;
  std::string error_;
};

}  // namespace

// ---- the plain world ------------------------------------------------------------------------------

struct PlainWorld::Impl {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  // Declared after the four parts it points to, so it is built after them and destroyed before
  // them. Moving it up would leave it with pointers to members that do not exist yet.
  btDiscreteDynamicsWorld dynamics{&dispatcher, &broadphase, &solver, &config};

  float step = 0.02f;
  int substeps = 0;
  float deactivation = 2;
  int layers[32] = {};
  // Owns compound shapes and their children side by side, because a Bullet compound does not own
  // what it holds.
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btTriangleMesh>> meshes;
  // Bullet's height field keeps a pointer to the heights and does not copy them. A deque leaves
  // its elements in place when it grows at the end, so the earlier pointers hold.
  std::deque<std::vector<float>> heights;
  // Shapes carry the address of their entry as user pointer, so entries may be added at the end
  // but never moved or erased while the shapes live.
  std::deque<LeafInfo> leaves;
  std::vector<std::unique_ptr<btCollisionObject>> objects;  // by the file's order; null when left out
  std::vector<std::unique_ptr<btTypedConstraint>> constraints;
  struct Follower {
    btCollisionObject* object;
    btCollisionObject* body;
    btTransform offset;
  };
  std::vector<Follower> followers;

  // The dynamics world holds bare pointers, and objects and constraints are declared after it, so
  // they would be freed first. They are taken out here while everything is still alive,
  // constraints first, as removing one touches the bodies it joins.
  ~Impl() {
    for (auto& c : constraints) dynamics.removeConstraint(c.get());
    for (auto& o : objects)
      if (o) dynamics.removeCollisionObject(o.get());
  }

  // The plain world's answers to the writer's questions.
  struct Own : Source {
    const Impl& impl;
    explicit Own(const Impl& i) : impl(i) {}
    const LeafInfo* Leaf(const btCollisionShape& leaf) const override {
      return static_cast<const LeafInfo*>(leaf.getUserPointer());
    }
    void Filter(const btCollisionObject& o, int& group, int& mask) const override {
      // An object has a broadphase handle while it is in the world. The writer asks only about
      // objects from the world's own array, so the handle is there.
      group = o.getBroadphaseHandle()->m_collisionFilterGroup;
      mask = o.getBroadphaseHandle()->m_collisionFilterMask;
    }
    const btCollisionObject* Follows(const btCollisionObject& o, btTransform& offset) const override {
      for (const Follower& f : impl.followers)
        if (f.object == &o) {
          offset = f.offset;
          return f.body;
        }
      return nullptr;
    }
    const int* layerMatrix() const override { return impl.layers; }
    float fixedStep() const override { return impl.step; }
    float deactivationTime() const override { return impl.deactivation; }
  };

  bool Parse(std::string_view text, std::string& error, const Options& options);
  btCollisionShape* ReadShape(Reader& r, int depth);
  void ReadLeaf(Reader& r, btCollisionShape& shape);
};

namespace {

// Set only while a plain world steps: the engine's world installs its own.
const int* gSteppingLayers = nullptr;

// Gives a new contact the mean friction and bounciness of the two leaves: 0.4 against 0.8 makes
// 0.6. If either leaf has no material, the point keeps what Bullet combined. Bullet calls this for
// pairs where an object has the custom material flag, which comes back with the saved collision
// flags.
bool PlainContactAdded(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                       const btCollisionObjectWrapper* w1, int, int) {
  const auto* a = static_cast<const LeafInfo*>(w0->getCollisionShape()->getUserPointer());
  const auto* b = static_cast<const LeafInfo*>(w1->getCollisionShape()->getUserPointer());
  if (a && b) {
    cp.m_combinedFriction = 0.5f * (a->friction + b->friction);
    cp.m_combinedRestitution = 0.5f * (a->restitution + b->restitution);
  }
  return true;
}

// Decides whether two leaves of touching compounds may meet. For layers 2 and 5 it looks at bit 5
// of the third mask. Without materials, without a usable layer or outside a step the answer is
// yes, which leaves the object filters as the one thing that can keep them apart.
bool PlainChildShapesMeet(const btCollisionShape* s0, const btCollisionShape* s1) {
  const auto* a = static_cast<const LeafInfo*>(s0->getUserPointer());
  const auto* b = static_cast<const LeafInfo*>(s1->getUserPointer());
  if (!a || !b || !gSteppingLayers || a->layer < 0 || b->layer < 0 || a->layer > 31 || b->layer > 31) return true;
  return (gSteppingLayers[a->layer] >> b->layer) & 1;
}

}  // namespace

// Reads what Writer::Leaf wrote and hangs it on the shape. For "nomaterial" the user pointer is
// left alone, which is null on a newly made shape; the contact hooks rely on that null.
void PlainWorld::Impl::ReadLeaf(Reader& r, btCollisionShape& shape) {
  const std::string_view t = r.Token();
  if (t == "nomaterial") return;
  if (t != "material") {
    r.Fail("expected a material");
    return;
  }
  LeafInfo info;
  info.friction = r.Float("friction");
  info.restitution = r.Float("bounciness");
  info.layer = static_cast<int>(r.Int(-1, 31, "layer"));
  leaves.push_back(info);
  shape.setUserPointer(&leaves.back());
}

// Reads one shape and those inside it. Each new shape goes into `shapes` as soon as it is made, so
// a failure further on can simply return null and leave the freeing to the world. A null result
// always comes with a failed reader.
btCollisionShape* PlainWorld::Impl::ReadShape(Reader& r, int depth) {
  if (r.failed()) return nullptr;
  if (depth > kMaxShapeDepth) {
    r.Fail("compound shapes nested too deep");
    return nullptr;
  }
  const std::string kind(r.Token());
  // The convex shapes are made from their saved numbers, and those are set again last, so that
  // nothing Bullet works out on the way (margins taken in and out of the dimensions) changes them.
  struct ConvexNumbers {
    btVector3 dims, scale;
    float margin = 0;
  };
  const auto readConvex = [&r] {
    ConvexNumbers n;
    n.dims = r.VecAfter("dims");
    n.margin = r.FloatAfter("margin");
    n.scale = r.VecAfter("scale");
    return n;
  };
  const auto setConvex = [](btConvexInternalShape* c, const ConvexNumbers& n) {
    // The dimensions must come last. Setting the scale or the margin of a box or cylinder makes
    // Bullet work its dimensions out again, and the saved ones already hold the outcome.
    c->setLocalScaling(n.scale);
    c->setMargin(n.margin);
    c->setImplicitShapeDimensions(n.dims);
  };
  btCollisionShape* made = nullptr;
  if (kind == "box") {
    const ConvexNumbers n = readConvex();
    if (r.failed()) return nullptr;
    // The constructor wants full half extents, so the margin goes back on: 0.46 saved with a
    // margin of 0.04 makes 0.5.
    auto* b = new btBoxShape(n.dims + btVector3(n.margin, n.margin, n.margin));
    shapes.emplace_back(b);
    setConvex(b, n);
    made = b;
  } else if (kind == "sphere") {
    const ConvexNumbers n = readConvex();
    if (r.failed()) return nullptr;
    // A sphere's margin is its radius.
    auto* s = new btSphereShape(n.dims.x());
    shapes.emplace_back(s);
    setConvex(s, n);
    made = s;
  } else if (kind == "capsule" || kind == "cylinder") {
    const int axis = static_cast<int>(r.IntAfter("axis", 0, 2));
    const ConvexNumbers n = readConvex();
    if (r.failed()) return nullptr;
    btConvexInternalShape* c = nullptr;
    // The radius sits on the axis two past the long one, and the long axis holds half the height.
    // With axis 1 and dimensions (0.3, 0.5, 0.3), index (1 + 2) % 3 = 0 gives a radius of 0.3 and
    // the height is 2 * 0.5 = 1.
    if (kind == "capsule") {
      // A capsule's margin is its radius, which it takes from what it is made with.
      const float radius = n.dims[(axis + 2) % 3], height = 2 * n.dims[axis];
      c = axis == 0   ? new btCapsuleShapeX(radius, height)
          : axis == 2 ? static_cast<btCapsuleShape*>(new btCapsuleShapeZ(radius, height))
                      : new btCapsuleShape(radius, height);
    } else {
      const btVector3 half = n.dims + btVector3(n.margin, n.margin, n.margin);
      c = axis == 0   ? new btCylinderShapeX(half)
          : axis == 2 ? static_cast<btCylinderShape*>(new btCylinderShapeZ(half))
                      : new btCylinderShape(half);
    }
    shapes.emplace_back(c);
    setConvex(c, n);
    made = c;
  } else if (kind == "hull") {
    r.Expect("points");
    const int n = r.Count("point count", 6);
    const float margin = r.FloatAfter("margin");
    const btVector3 scale = r.VecAfter("scale");
    auto* h = new btConvexHullShape();
    shapes.emplace_back(h);
    ReadLeaf(r, *h);
    r.Expect("p");
    // The false puts off the bounding box, which would otherwise be worked out over all points at
    // each one added. recalcLocalAabb below does it once, after margin and scale are in place.
    for (int i = 0; i < n && !r.failed(); ++i) h->addPoint(r.Vec("point"), false);
    h->setMargin(margin);
    h->setLocalScaling(scale);
    h->recalcLocalAabb();
    made = h;
  } else if (kind == "mesh") {
    r.Expect("vertices");
    const int nv = r.Count("vertex count", 6);
    r.Expect("triangles");
    const int nt = r.Count("triangle count", 6);
    const btVector3 meshScale = r.VecAfter("meshscale");
    const btVector3 scale = r.VecAfter("scale");
    if (r.failed()) return nullptr;
    if (nt == 0) {
      r.Fail("a triangle mesh without triangles");
      return nullptr;
    }
    // Wide indices, and vertices of three floats. The index width matters: 16 bits could not
    // address a mesh of more than 65536 vertices.
    auto mesh = std::make_unique<btTriangleMesh>(true, false);
    LeafInfo* info = nullptr;
    {
      btEmptyShape probe;  // where the leaf's material lands until the shape exists
      ReadLeaf(r, probe);
      info = static_cast<LeafInfo*>(probe.getUserPointer());
    }
    r.Expect("v");
    // The false keeps equal vertices apart. Merging them would shift the numbers of all later
    // vertices, and the triangles below refer to them by their place in the file.
    for (int i = 0; i < nv && !r.failed(); ++i) mesh->findOrAddVertex(r.Vec("vertex"), false);
    r.Expect("t");
    for (int i = 0; i < nt && !r.failed(); ++i) {
      // With no vertices the range is 0 to -1, which no number satisfies, so a triangle can never
      // point into an empty list.
      const int a = static_cast<int>(r.Int(0, nv - 1, "vertex index"));
      const int b = static_cast<int>(r.Int(0, nv - 1, "vertex index"));
      const int c = static_cast<int>(r.Int(0, nv - 1, "vertex index"));
      mesh->addTriangleIndices(a, b, c);
    }
    if (r.failed()) return nullptr;
    // Scaled before the shape is made, because the constructor builds its tree over the triangles
    // as they are then. The triangles must all be in by this point too.
    mesh->setScaling(meshScale);
    auto* m = new btBvhTriangleMeshShape(mesh.get(), true);
    // The shape keeps a bare pointer to the mesh. Moving the owning pointer does not move the mesh
    // itself, so the shape's pointer still holds.
    meshes.push_back(std::move(mesh));
    shapes.emplace_back(m);
    m->setLocalScaling(scale);
    m->setUserPointer(info);
    made = m;
  } else if (kind == "heightfield") {
    const int w = static_cast<int>(r.IntAfter("columns", 2, 1 << 16));
    const int l = static_cast<int>(r.IntAfter("rows", 2, 1 << 16));
    r.Expect("range");
    const float lo = r.Float("height"), hi = r.Float("height");
    const int up = static_cast<int>(r.IntAfter("up", 0, 2));
    const bool flip = r.IntAfter("flip", 0, 1) != 0;
    const float margin = r.FloatAfter("margin");
    const btVector3 scale = r.VecAfter("scale");
    if (r.failed()) return nullptr;
    const size_t n = static_cast<size_t>(w) * static_cast<size_t>(l);
    // A height takes at least a digit and a separator. Without this test a short file claiming
    // 65536 by 65536 would ask for 4 294 967 296 floats, 16 GB, before the first one is read.
    if (n > r.remaining() / 2) {
      r.Fail("a height field larger than the file");
      return nullptr;
    }
    if (!(lo <= hi)) {
      r.Fail("a height range whose lowest is above its highest");
      return nullptr;
    }
    LeafInfo* info = nullptr;
    {
      btEmptyShape probe;
      ReadLeaf(r, probe);
      info = static_cast<LeafInfo*>(probe.getUserPointer());
    }
    r.Expect("h");
    std::vector<float>& data = heights.emplace_back();
    data.reserve(n);
    for (size_t i = 0; i < n && !r.failed(); ++i) data.push_back(r.Float("height"));
    if (r.failed()) return nullptr;
    // A plain Bullet height field, which finds the triangles under a box by Bullet's own walk. It
    // uses the heights where they lie, so `data` must not be resized from here on.
    auto* f = new btHeightfieldTerrainShape(w, l, data.data(), lo, hi, up, flip);
    shapes.emplace_back(f);
    f->setMargin(margin);
    f->setLocalScaling(scale);
    // Prepares the height ranges Bullet uses to speed up ray casts against the field. It changes
    // no heights.
    f->buildAccelerator();
    f->setUserPointer(info);
    made = f;
  } else if (kind == "compound") {
    r.Expect("children");
    const int n = r.Count("child count", 30);
    const bool tree = r.IntAfter("tree", 0, 1) != 0;
    const float margin = r.FloatAfter("margin");
    const btVector3 scale = r.VecAfter("scale");
    auto* c = new btCompoundShape(tree, n);
    // Stored before the children are read: each child is added to the same list during the
    // recursion. The list may grow then, but the shapes themselves stay where they are.
    shapes.emplace_back(c);
    for (int i = 0; i < n && !r.failed(); ++i) {
      r.Expect("child");
      const btTransform pose = r.Pose("child pose");
      btCollisionShape* child = ReadShape(r, depth + 1);
      if (child) c->addChildShape(pose, child);
    }
    if (r.failed()) return nullptr;
    c->setMargin(margin);
    // Children already carry their scale; the compound's own is applied to none of them again.
    if (scale != btVector3(1, 1, 1)) {
      r.Fail("a scaled compound shape");
      return nullptr;
    }
    return c;
  } else {
    r.Fail("unknown shape \"" + std::string(kind.substr(0, 40)) + "\"");
    return nullptr;
  }
  // The other leaves end their line with the material, so it is read here. Hulls, meshes and
  // height fields have read theirs before the long data, and compounds have returned already.
  if (made && made->getShapeType() != CONVEX_HULL_SHAPE_PROXYTYPE &&
      made->getShapeType() != TRIANGLE_MESH_SHAPE_PROXYTYPE && made->getShapeType() != TERRAIN_SHAPE_PROXYTYPE)
    ReadLeaf(r, *made);
  return r.failed() ? nullptr : made;
}

// Fills a freshly made world from the text. The seal is checked before any field is read, then
// settings, objects, followers and constraints follow in that order. After a failure the world may
// be half filled and is only fit to be destroyed; `error` holds the reason.
bool PlainWorld::Impl::Parse(std::string_view text, std::string& error, const Options& options) {
  // The last line seals the rest: any change to what it covers is damage.
  const size_t endAt = text.size() >= 2 ? text.rfind("\nend ", text.size() - 2) : std::string_view::npos;
  // Asked first, so that a file of some other kind is called that and not a damaged one.
  if (text.substr(0, std::char_traits<char>::length(kMagic)) != kMagic) {
    error = "not a saved physics world (it does not start with \"" + std::string(kMagic) + "\")";
    return false;
  }
  if (endAt == std::string_view::npos || text.back() != '\n') {
    error = "the file is cut short (no closing checksum line)";
    return false;
  }
  const std::string_view body = text.substr(0, endAt + 1);
  char want[24];
  std::snprintf(want, sizeof want, "%016llx", static_cast<unsigned long long>(Fnv1a(body)));
  // The digits start five bytes after the newline that opens the last line, and the final newline
  // is left off. In a full line of "\nend ", 16 digits and a newline, 22 - 6 = 16 characters
  // remain. The subtraction cannot wrap, because the text is known to end in a newline, which must
  // come after the space behind "end".
  const std::string_view got = text.substr(endAt + 5, text.size() - endAt - 6);
  if (got != want) {
    error = "the checksum does not match: the file is damaged";
    return false;
  }
  Reader r(body);
  r.Expect(kMagic);
  const long long version = r.Int(0, 1 << 20, "version");
  // Checked before the other fields, since another version could order them differently and would
  // be reported as a confusing misspelt word.
  if (!r.failed() && version != kFormatVersion) {
    error = "format version " + std::to_string(version) + " is not one this build reads (it reads " +
            std::to_string(kFormatVersion) + ")";
    return false;
  }
  r.Expect("world");
  const btVector3 gravity = r.VecAfter("gravity");
  step = r.FloatAfter("step");
  substeps = static_cast<int>(r.IntAfter("substeps", 0, 1000));
  deactivation = r.FloatAfter("deactivation");
  const bool forceAabbs = r.IntAfter("forceaabbs", 0, 1) != 0;
  r.Expect("solver");
  r.Expect("iterations");
  btContactSolverInfo& si = dynamics.getSolverInfo();
  si.m_numIterations = static_cast<int>(r.Int(1, 10000, "iterations"));
  si.m_erp = r.FloatAfter("erp");
  si.m_erp2 = r.FloatAfter("erp2");
  si.m_globalCfm = r.FloatAfter("cfm");
  si.m_splitImpulse = static_cast<int>(r.IntAfter("split", 0, 1));
  si.m_splitImpulsePenetrationThreshold = r.FloatAfter("splitthreshold");
  si.m_solverMode = static_cast<int>(r.IntAfter("mode", 0, 1 << 20));
  si.m_warmstartingFactor = r.FloatAfter("warmstart");
  si.m_restingContactRestitutionThreshold =
      static_cast<int>(r.IntAfter("restitutionthreshold", -(1ll << 31), (1ll << 31) - 1));
  si.m_linearSlop = r.FloatAfter("slop");
  r.Expect("layers");
  // Masks are signed ints and bit 31 makes them negative, so the whole int range is allowed here
  // and for the group and mask of objects.
  for (int& m : layers) m = static_cast<int>(r.Int(-(1ll << 31), (1ll << 31) - 1, "layer mask"));
  if (!r.failed() && !(step > 0 && step <= 1)) r.Fail("a fixed step outside 0 to 1 s");
  dynamics.setGravity(gravity);
  dynamics.setForceUpdateAllAabbs(forceAabbs);

  r.Expect("objects");
  const int count = r.Count("object count", 40);
  objects.resize(static_cast<size_t>(count));
  std::vector<int> follows(static_cast<size_t>(count), -1);
  std::vector<btTransform> offsets(static_cast<size_t>(count));
  for (int i = 0; i < count && !r.failed(); ++i) {
    r.Expect("object");
    const std::string_view kind = r.Token();
    const bool rigid = kind == "rigid";
    if (!rigid && kind != "plain") r.Fail("unknown object kind");
    const int flags = static_cast<int>(r.IntAfter("flags", 0, 1 << 16));
    const int group = static_cast<int>(r.IntAfter("group", -(1ll << 31), (1ll << 31) - 1));
    const int mask = static_cast<int>(r.IntAfter("mask", -(1ll << 31), (1ll << 31) - 1));
    const int state = static_cast<int>(r.IntAfter("state", 1, 5));
    const float sleepTime = r.FloatAfter("sleeptime");
    follows[static_cast<size_t>(i)] = static_cast<int>(r.IntAfter("follows", -1, count - 1));
    r.Expect("pose");
    const btTransform pose = r.Pose("pose");
    if (follows[static_cast<size_t>(i)] >= 0) {
      r.Expect("offset");
      offsets[static_cast<size_t>(i)] = r.Pose("offset");
    }
    r.Expect("surface");
    const float friction = r.FloatAfter("friction");
    const float rolling = r.FloatAfter("rolling");
    const float spinning = r.FloatAfter("spinning");
    const float restitution = r.FloatAfter("restitution");
    const float processing = r.FloatAfter("processing");
    r.Expect("ccd");
    const float ccdMotion = r.Float("ccd threshold"), ccdRadius = r.Float("ccd radius");
    std::unique_ptr<btCollisionObject> o;
    btRigidBody* body = nullptr;
    if (rigid) {
      r.Expect("body");
      const float invMass = r.FloatAfter("invmass");
      const btVector3 invInertia = r.VecAfter("invinertia");
      const btVector3 bodyGravity = r.VecAfter("gravity");
      r.Expect("damping");
      const float linDamp = r.Float("damping"), angDamp = r.Float("damping");
      r.Expect("sleep");
      const float linSleep = r.Float("threshold"), angSleep = r.Float("threshold");
      r.Expect("factors");
      const btVector3 linFactor = r.Vec("factor"), angFactor = r.Vec("factor");
      const int bodyFlags = static_cast<int>(r.IntAfter("bodyflags", 0, 1 << 16));
      r.Expect("velocity");
      const btVector3 v = r.Vec("velocity"), w = r.Vec("velocity");
      btCollisionShape* shape = ReadShape(r, 0);
      if (r.failed()) break;
      if (invMass < 0) {
        r.Fail("a negative mass");
        break;
      }
      // The mass whose inverse is the saved one: set through the mass, Bullet inverts it again.
      float mass = invMass > 0 ? 1.0f / invMass : 0.0f;
      // Division rounds, so 1 / (1 / x) can miss x by the last bit. If the inverse comes out too
      // small, the mass is too large and moves to the next float down, otherwise to the next one
      // up, for at most four steps. A body with inverse mass 0 keeps mass 0 and skips the loop.
      for (int k = 0; invMass > 0 && k < 4 && 1.0f / mass != invMass; ++k)
        mass = std::nextafter(mass, 1.0f / mass < invMass ? 0.0f : 1e30f);
      btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, btVector3(1, 1, 1));
      body = new btRigidBody(info);
      o.reset(body);
      // Replaces the inverse inertia the constructor worked out from the unit inertia above. The
      // saved inverse is set directly, so no second division rounds it.
      body->setInvInertiaDiagLocal(invInertia);
      body->setDamping(linDamp, angDamp);
      body->setSleepingThresholds(linSleep, angSleep);
      body->setLinearFactor(linFactor);
      body->setAngularFactor(angFactor);
      body->setFlags(bodyFlags);
      body->setLinearVelocity(v);
      body->setAngularVelocity(w);
      body->setGravity(bodyGravity);
    } else {
      btCollisionShape* shape = ReadShape(r, 0);
      if (r.failed()) break;
      o = std::make_unique<btCollisionObject>();
      o->setCollisionShape(shape);
    }
    // Has to come before the object joins the world, because Bullet looks at the static and
    // kinematic flags while adding a body. It also overrides the flags the constructor chose by
    // mass.
    o->setCollisionFlags(flags);
    o->setWorldTransform(pose);
    // Bullet derives a kinematic body's velocity from the step between this pose and the world
    // pose. Left at identity, a body 100 m from the origin would seem to have covered that
    // distance in one step.
    o->setInterpolationWorldTransform(pose);
    o->setFriction(friction);
    o->setRollingFriction(rolling);
    o->setSpinningFriction(spinning);
    o->setRestitution(restitution);
    o->setContactProcessingThreshold(processing);
    o->setCcdMotionThreshold(ccdMotion);
    o->setCcdSweptSphereRadius(ccdRadius);
    if (body) {
      body->setInterpolationLinearVelocity(body->getLinearVelocity());
      body->setInterpolationAngularVelocity(body->getAngularVelocity());
      // The inverse inertia in world axes depends on both the local one and the orientation, and
      // those were set separately, so it is worked out here once both are known.
      body->updateInertiaTensor();
    }
    // An object without contact response is what counts as a trigger here. When those are left
    // out, its slot in `objects` stays null instead of closing up, so the numbers of followers and
    // constraints still fit.
    const bool trigger = (flags & btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0;
    if (!(options.withoutTriggers && trigger)) {
      if (body) {
        const btVector3 g = body->getGravity();
        dynamics.addRigidBody(body, group, mask);
        body->setGravity(g);  // adding gives a body the world's gravity
      } else {
        dynamics.addCollisionObject(o.get(), group, mask);
      }
      // Set after adding, since adding a static body changes its activation state. Forcing is
      // needed because the ordinary setter refuses to leave the states that disable sleeping or
      // simulation.
      o->forceActivationState(state);
      o->setDeactivationTime(sleepTime);
      objects[static_cast<size_t>(i)] = std::move(o);
    }
  }
  // A separate pass, since a follower may name an object that comes later in the file and did not
  // exist while the follower was read.
  for (int i = 0; i < count && !r.failed(); ++i) {
    const int b = follows[static_cast<size_t>(i)];
    btCollisionObject* o = objects[static_cast<size_t>(i)].get();
    if (b < 0 || !o) continue;
    btCollisionObject* base = objects[static_cast<size_t>(b)].get();
    // When triggers are left out, the object ridden on may be among them; the follower is then
    // kept without a link. An object that names itself gets no link either.
    if (!base || b == i) {
      if (!base && !options.withoutTriggers) r.Fail("a follower of an object that is not a body");
      continue;
    }
    followers.push_back({o, base, offsets[static_cast<size_t>(i)]});
    // A body never meets what rides on it.
    o->setIgnoreCollisionCheck(base, true);
    base->setIgnoreCollisionCheck(o, true);
  }
  r.Expect("constraints");
  const int nc = r.Count("constraint count", 40);
  for (int i = 0; i < nc && !r.failed(); ++i) {
    r.Expect("constraint");
    r.Expect("point2point");
    const int a = static_cast<int>(r.IntAfter("a", 0, count - 1));
    const int b = static_cast<int>(r.IntAfter("b", -1, count - 1));
    r.Expect("pivots");
    const btVector3 pa = r.Vec("pivot"), pb = r.Vec("pivot");
    const bool enabled = r.IntAfter("enabled", 0, 1) != 0;
    const float breaking = r.FloatAfter("breaking");
    // Must come before the lookups. In a file without objects the range for `a` is empty, the read
    // fails and returns 0, and there is no entry 0 to look up.
    if (r.failed()) break;
    btRigidBody* ra = btRigidBody::upcast(objects[static_cast<size_t>(a)].get());
    btRigidBody* rb = b >= 0 ? btRigidBody::upcast(objects[static_cast<size_t>(b)].get()) : nullptr;
    if (!ra || (b >= 0 && !rb)) {
      r.Fail("a constraint on an object that is not a body");
      break;
    }
    auto c = rb ? std::make_unique<btPoint2PointConstraint>(*ra, *rb, pa, pb)
                : std::make_unique<btPoint2PointConstraint>(*ra, pa);
    // The constructor for one body places the second pivot in the world from the body's present
    // pose. A stretched joint would lose its stretch that way, so the saved anchor is put back.
    if (!rb) c->setPivotB(pb);
    c->setEnabled(enabled);
    c->setBreakingImpulseThreshold(breaking);
    // The false lets the two joined bodies go on colliding with each other.
    dynamics.addConstraint(c.get(), false);
    constraints.push_back(std::move(c));
  }
  // An empty token means the end was reached. Anything left shows that a count and the data
  // disagree, even though each field read well.
  if (!r.failed() && !r.Token().empty()) r.Fail("more after the constraints than the file says");
  if (r.failed()) {
    error = r.error();
    return false;
  }
  return true;
}

PlainWorld::PlainWorld() : impl_(std::make_unique<Impl>()) {}
PlainWorld::~PlainWorld() = default;

std::unique_ptr<PlainWorld> PlainWorld::Parse(std::string_view bytes, std::string& error, const Options& options) {
  if (bytes.size() > kMaxDumpBytes) {
    error = "larger than " + std::to_string(kMaxDumpBytes >> 20) + " MB";
    return nullptr;
  }
  std::unique_ptr<PlainWorld> w(new PlainWorld());
  // On failure the half-filled world is destroyed here, so a caller never gets to see it.
  if (!w->impl_->Parse(bytes, error, options)) return nullptr;
  return w;
}

std::unique_ptr<PlainWorld> PlainWorld::Load(const std::string& path, std::string& error, const Options& options) {
  std::string bytes;
  // A file that cannot be read is reported with ReadFile's own message. The file name is put in
  // front only of what Parse complains about, as Parse sees bytes and no name.
  if (!Assets::ReadFile(path, kMaxDumpBytes, bytes, &error)) return nullptr;
  auto w = Parse(bytes, error, options);
  if (!w) error = "physics world " + Assets::PrintableName(path) + ": " + error;
  return w;
}

// Advances the world by one saved step and then carries the followers along. Because the hooks and
// gSteppingLayers are global, no other Bullet world may step at the same time, in this thread or
// another.
void PlainWorld::Step() {
  Impl& m = *impl_;
  // Bullet's hooks are process-wide: ours while this world steps, the engine's world's again after.
  const auto contact = gContactAddedCallback;
  const auto child = gCompoundChildShapePairCallback;
  const auto childChild = gCompoundCompoundChildShapePairCallback;
  const float deactivation = gDeactivationTime;
  gContactAddedCallback = &PlainContactAdded;
  gCompoundChildShapePairCallback = &PlainChildShapesMeet;
  gCompoundCompoundChildShapePairCallback = &PlainChildShapesMeet;
  gDeactivationTime = m.deactivation;
  gSteppingLayers = m.layers;
  // With zero substeps Bullet takes the first argument as a single step: 0.02 advances the world
  // by 0.02 s at once and keeps no remainder for the next call.
  m.dynamics.stepSimulation(m.step, m.substeps, m.step);
  for (const Impl::Follower& f : m.followers) {
    // Followers are placed after the step, when their body has its new pose. During the step they
    // still stand where the step before left them.
    f.object->setWorldTransform(f.body->getWorldTransform() * f.offset);
    // Bullet refreshes the boxes of active objects by itself in the next step but may pass over
    // sleeping ones. Without this a sleeping follower would be looked for at its old place.
    if (!f.object->isActive()) m.dynamics.updateSingleAabb(f.object);
  }
  gSteppingLayers = nullptr;
  gContactAddedCallback = contact;
  gCompoundChildShapePairCallback = child;
  gCompoundCompoundChildShapePairCallback = childChild;
  gDeactivationTime = deactivation;
}

float PlainWorld::fixedStep() const { return impl_->step; }

bool PlainWorld::Save(std::string& out, std::string& error) const {
  // Objects are numbered by their place in Bullet's array. If triggers were left out on loading,
  // the new file closes the gaps: with object 1 gone, the former object 2 is saved as 1.
  const Impl::Own source(*impl_);
  return Writer(impl_->dynamics, source).Write(out, error);
}

int PlainWorld::objectCount() const { return static_cast<int>(impl_->objects.size()); }

int PlainWorld::awakeBodies() const {
  int n = 0;
  for (const auto& o : impl_->objects)
    if (const btRigidBody* b = o ? btRigidBody::upcast(o.get()) : nullptr)
      if (!b->isStaticOrKinematicObject() && b->isActive()) ++n;
  return n;
}

bool PlainWorld::MakeKinematic(int index) {
  btRigidBody* b = btRigidBody::upcast(object(index));
  if (!b) return false;
  // A massless body is marked static by Bullet, so the flags are set after this call, with the
  // static mark taken off and the kinematic one put on.
  b->setMassProps(0, btVector3(0, 0, 0));
  b->setCollisionFlags((b->getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                       btCollisionObject::CF_KINEMATIC_OBJECT);
  b->setLinearVelocity(btVector3(0, 0, 0));
  b->setAngularVelocity(btVector3(0, 0, 0));
  // Nothing pushes a kinematic body awake, and a sleeping one would no longer have its velocity
  // worked out from its poses. This state keeps it from falling asleep between calls to SetPose.
  b->forceActivationState(DISABLE_DEACTIVATION);
  return true;
}

namespace {
btTransform FromPose(const Pose& p) {
  // Nine basis numbers row by row, then the origin: the layout BulletPose writes, so a pose taken
  // from the engine's world can go straight into a plain one.
  return btTransform(btMatrix3x3(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8]), btVector3(p[9], p[10], p[11]));
}
}  // namespace

bool PlainWorld::SetPose(int index, const Pose& pose) {
  btCollisionObject* o = object(index);
  if (!o) return false;
  // Changes the world pose alone and leaves the interpolation pose behind. For a kinematic body
  // Bullet turns that difference into velocity in the next step: 0.1 m with a step of 0.02 s gives
  // 5 m/s, which then acts on what it touches.
  o->setWorldTransform(FromPose(pose));
  return true;
}

btDiscreteDynamicsWorld& PlainWorld::bullet() { return impl_->dynamics; }

btCollisionObject* PlainWorld::object(int index) const {
  // Null stands both for a number outside the list and for the slot of a trigger that was left
  // out.
  return index >= 0 && index < static_cast<int>(impl_->objects.size())
             ? impl_->objects[static_cast<size_t>(index)].get()
             : nullptr;
}

// ---- the engine's world -----------------------------------------------------------------------------

bool Save(const PhysicsWorld& world, std::string& out, std::string& error) {
  // Saves Bullet's state as it stands and does not sync first, so a transform moved by code since
  // the last sync is not in the text yet.
  const Impl& impl = world.impl();
  const EngineSource source(impl);
  return Writer(impl.dynamics, source).Write(out, error);
}

bool BulletPose(const Rigidbody& body, Pose& out) {
  // Reads the pose Bullet holds, which can differ from the object's transform between syncs.
  // Without a rigid body the result is false and `out` is left unchanged.
  const BodyState* b = body.state();
  if (!b || !b->rigid()) return false;
  const btTransform& t = b->rigid()->getWorldTransform();
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) out[static_cast<size_t>(r * 3 + c)] = t.getBasis()[r][c];
  for (int c = 0; c < 3; ++c) out[static_cast<size_t>(9 + c)] = t.getOrigin()[c];
  return true;
}

int SavedIndex(const PhysicsWorld& world, const Rigidbody& body) {
  const BodyState* b = body.state();
  if (!b || !b->rigid() || !b->main.inWorld) return -1;
  const int i = b->rigid()->getWorldArrayIndex();
  const btCollisionObjectArray& all = world.impl().dynamics.getCollisionObjectArray();
  // The index holds for a save made while the world's list is unchanged. Removing an object from
  // Bullet moves the last one into its place, so ask again after bodies come or go.
  return i >= 0 && i < all.size() && all[i] == b->rigid() ? i : -1;
}

bool SaveFile(const PhysicsWorld& world, const std::string& path, std::string& error) {
  std::string bytes;
  // The text is made before the file is opened, since opening empties it. A world that cannot be
  // saved therefore leaves an existing file as it was.
  if (!Save(world, bytes, error)) return false;
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  // The stream buffers, so a full disk may show only at the flush; success is reported after that.
  // A write that fails partway leaves a shortened file behind.
  if (!f || !f.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) || !f.flush()) {
    error = "cannot write " + Assets::PrintableName(path);
    return false;
  }
  return true;
}

}  // namespace engine::physics_dump
