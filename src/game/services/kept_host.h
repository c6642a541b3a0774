#pragma once
// The base of the persistent host components: one host per class for the whole process, made on
// first use on an object of its own that is kept across scene loads, and forgotten when it is
// destroyed so that the next use makes a fresh one.
#include "engine/core/behaviour.h"
#include "engine/core/static_fields.h"

namespace kept_host {
// A new root object of that name in the running world; nullptr, with a log line, without one.
engine::Object* MakeHostObject(const char* objectName);
// Keeps the root of the component's object across scene loads.
void KeepRoot(engine::Component& c);
// Destroys the component's object (a second host on its way out).
void Leave(engine::Component& c);
}  // namespace kept_host

#define VARNOK_KEPT_HOST_STATICS(F, K) K(engine::Ref<Derived>, instance_, nullptr)

// `Derived` names its host object with `static constexpr const char* kObjectName`.
template <class Derived> class KeptHost : public engine::Behaviour {
 public:
  ~KeptHost() override { Forget(); }
  void OnDestroy() override { Forget(); }

  // The host; made when there is none. nullptr, with a log line, only when no world is running.
  static Derived* Instance() {
    if (Derived* live = instance_.live()) return live;
    instance_ = nullptr;
    engine::Object* object = kept_host::MakeHostObject(Derived::kObjectName);
    if (!object) return nullptr;
    Derived* host = object->AddComponent<Derived>();
    instance_ = host;
    kept_host::KeepRoot(*host);
    return host;
  }
  VARNOK_STATICS_INLINE_MEMBERS(VARNOK_KEPT_HOST_STATICS)

 protected:
  // For a host that may also come with a scene: becomes the host and keeps its root, or, when a
  // host already exists, removes its own object and returns false.
  bool ClaimOrLeave() {
    if (instance_.live() && instance_ != this) {
      kept_host::Leave(*this);
      return false;
    }
    instance_ = static_cast<Derived*>(this);
    kept_host::KeepRoot(*this);
    return true;
  }

  VARNOK_STATIC_FIELDS(VARNOK_KEPT_HOST_STATICS)

 private:
  void Forget() {
    if (instance_.peek() == this) instance_ = nullptr;
  }
};
