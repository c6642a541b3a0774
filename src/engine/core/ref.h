#pragma once
// A weak reference to an object, a component or a transform: what a component keeps across
// frames instead of a plain pointer. Once its target is freed (at the end of the frame it was
// destroyed in, or when its scene goes) the reference reads as empty, so a holder does what it
// does with the field unset instead of reading freed memory. A read that finds the target gone
// empties the reference for good; the first such read of any reference to that target writes
// one log line naming it.
//
// It reads like the pointer it replaces: `if (ref)`, `ref->Foo()`, `T* p = ref;`, `ref = p;`.
// Scene files and prefabs write it as a path, instantiation remaps it, exactly as a pointer field.
#include <cassert>
#include <cstddef>
#include <memory>
#include <string>

namespace engine {

class Object;
class Component;
class Transform;

namespace detail {
// Shared between a target and every reference to it; the target marks it when it is freed.
// Made on the first reference to a target, so objects nobody refers to pay nothing.
struct RefAnchor {
  bool gone = false;
  bool reported = false;  // the log line is written once a target, however many refer to it
  std::string what;  // the target, for the log line: "object 'Name'", "Text on 'Name'"
};
const std::shared_ptr<RefAnchor>& AnchorOf(const Object* o);
const std::shared_ptr<RefAnchor>& AnchorOf(const Component* c);
const std::shared_ptr<RefAnchor>& AnchorOf(const Transform* t);
void ReportDropped(RefAnchor& anchor);
// A target on its way out: marked for destruction this frame, not yet freed.
bool Leaving(const Object* o);
bool Leaving(const Component* c);
bool Leaving(const Transform* t);
}  // namespace detail

template <class T> class Ref {
 public:
  using element_type = T;

  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) { Reset(target); }
  Ref& operator=(T* target) {
    Reset(target);
    return *this;
  }
  Ref& operator=(std::nullptr_t) {
    Reset(nullptr);
    return *this;
  }

  // The target, or nullptr when unset or freed.
  T* get() const {
    if (ptr_ && anchor_->gone) Drop();
    return ptr_;
  }
  operator T*() const { return get(); }
  T* operator->() const {
    T* p = get();
    assert(p && "empty reference");
    return p;
  }
  T& operator*() const { return *operator->(); }

  // The target when it is there and not marked for destruction this frame: for holders that must
  // not hand work to something already on its way out.
  T* live() const {
    T* p = get();
    return p && !detail::Leaving(p) ? p : nullptr;
  }
  // The target without the log line of a first empty read: for readers that only report it.
  T* peek() const { return ptr_ && !anchor_->gone ? ptr_ : nullptr; }

 private:
  void Reset(T* target) {
    ptr_ = target;
    if (target) anchor_ = detail::AnchorOf(target);
    else anchor_.reset();
  }
  void Drop() const {
    detail::ReportDropped(*anchor_);
    ptr_ = nullptr;
    anchor_.reset();
  }

  mutable T* ptr_ = nullptr;
  mutable std::shared_ptr<detail::RefAnchor> anchor_;
};

}  // namespace engine
