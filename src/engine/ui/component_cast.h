#pragma once
// Component type tests through the registry instead of dynamic_cast: the UI asks "is this a
// graphic, a group, a mask?" of every component of every element every frame, and a registry
// walk is a few pointer compares where dynamic_cast compares type names.
#include "engine/core/object.h"
#include "engine/core/reflection.h"

namespace engine::ui {

template <class T> const TypeInfo& TypeOf() {
  static const TypeInfo& info = Registry::Of<T>();
  return info;
}

// `c` as T when its registered type is T or derives from it.
template <class T> T* As(Component* c) {
  if (!c) return nullptr;
  const TypeInfo& want = TypeOf<T>();
  for (const TypeInfo* t = &c->type(); t; t = t->base)
    if (t == &want) return static_cast<T*>(c);
  return nullptr;
}
template <class T> const T* As(const Component* c) { return As<T>(const_cast<Component*>(c)); }

// The first live-or-not, not destroyed component of type T on `o`.
template <class T> T* Find(const Object& o) {
  for (const auto& c : o.components())
    if (!c->destroyed())
      if (T* t = As<T>(c.get())) return t;
  return nullptr;
}

}  // namespace engine::ui
