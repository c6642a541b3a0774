#pragma once
// The one registry of component types, their editor-set fields and their named handlers, plus the
// class-level (static) fields of the game's state classes. Scene files, Invoke, button bindings,
// instantiation and the automation driver all go through it.
//
// Registration sits next to each class, in its .cpp:
//
//   VARNOK_COMPONENT(GameSystem, engine::Behaviour) {
//     t.Field("someEditorValue", &GameSystem::someEditorValue);
//     t.Handler("OnHideGame", &GameSystem::OnHideGame);
//   }
//   VARNOK_STATICS_FROM_LIST(GameSystem, VARNOK_GAME_SYSTEM_STATICS)   (see static_fields.h)
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace engine {

using Json = nlohmann::json;

// Arrays and objects inside each other, at most, in a data file. The game's deepest file nests some
// twenty; copying, comparing or printing a value recurses once a level, so a file nested a million
// deep would end the process on the stack.
constexpr size_t kMaxJsonNesting = 256;
// How deep the arrays and objects of JSON text nest, counted without parsing it.
size_t JsonNesting(std::string_view text);
// The JSON of a data file: a discarded value when it is not valid or nests deeper than
// kMaxJsonNesting, as Json::parse(text, nullptr, false) gives for text that is not JSON.
Json ParseDataJson(std::string_view text);

class Component;
class Object;

// Turns reference values of scene files (paths) and of copies (object ids) into objects.
class RefResolver {
 public:
  virtual ~RefResolver() = default;
  // Returns nullptr and sets `error` when the value names nothing; null json is a null reference.
  virtual Object* Resolve(const Json& value, std::string& error) const = 0;
};

// A list of calls bound by name in a scene file: [{"target": path, "component": type,
// "method": name, "arg": value}]. Buttons' click, press and release actions are of this type.
struct EventCall {
  Ref<Object> target;
  std::string component;
  std::string method;
  Json arg;
};
struct EventList {
  std::vector<EventCall> calls;
  void Invoke() const;  // unknown targets or methods are logged, never fatal
  void Add(Object* target, std::string component, std::string method, Json arg = nullptr);
  bool empty() const { return calls.empty(); }
};

// ---- field codecs: how each field type reads and writes json ---------------------------------

enum class FieldKind { Int, Float, Bool, String, Vec2, Vec3, Color, Quat, ObjectRef, ComponentRef, Event, Array, Json };

// Result of a set: empty string on success, otherwise what was wrong.
using SetError = std::string;

template <class T, class Enable = void> struct FieldCodec;  // specialised below

namespace detail {
// A number, and not true or false: a flag where a number belongs is a mistake in the data.
SetError ExpectNumber(const Json& v);
// A number that fits an int: whole, or with a fraction cut off; anything larger is refused
// rather than wrapped round.
SetError ToInt(const Json& v, int& out);
Object* ResolveRef(const Json& v, const RefResolver* r, SetError& err);
Json RefToJson(const Object* o);
Component* FindComponentOn(Object* o, const std::type_info& t);
}  // namespace detail

template <> struct FieldCodec<int> {
  static constexpr FieldKind kind = FieldKind::Int;
  static Json Get(const int& v) { return v; }
  static SetError Set(int& v, const Json& j, const RefResolver*) {
    if (auto e = detail::ExpectNumber(j); !e.empty()) return e;
    return detail::ToInt(j, v);
  }
};
template <class E> struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
  static constexpr FieldKind kind = FieldKind::Int;
  static Json Get(const E& v) { return static_cast<int>(v); }
  static SetError Set(E& v, const Json& j, const RefResolver*) {
    if (auto e = detail::ExpectNumber(j); !e.empty()) return e;
    int i = 0;
    if (auto e = detail::ToInt(j, i); !e.empty()) return e;
    v = static_cast<E>(i);
    return {};
  }
};
template <> struct FieldCodec<float> {
  static constexpr FieldKind kind = FieldKind::Float;
  static Json Get(const float& v) { return v; }
  static SetError Set(float& v, const Json& j, const RefResolver*) {
    if (auto e = detail::ExpectNumber(j); !e.empty()) return e;
    const double d = j.get<double>();
    if (!std::isfinite(static_cast<float>(d))) return "expected a number a float can hold, got " + j.dump();
    v = static_cast<float>(d);
    return {};
  }
};
template <> struct FieldCodec<double> {
  static constexpr FieldKind kind = FieldKind::Float;
  static Json Get(const double& v) { return v; }
  static SetError Set(double& v, const Json& j, const RefResolver*) {
    if (auto e = detail::ExpectNumber(j); !e.empty()) return e;
    if (!std::isfinite(j.get<double>())) return "expected a finite number, got " + j.dump();
    v = j.get<double>();
    return {};
  }
};
template <> struct FieldCodec<bool> {
  static constexpr FieldKind kind = FieldKind::Bool;
  static Json Get(const bool& v) { return v; }
  static SetError Set(bool& v, const Json& j, const RefResolver*) {
    if (j.is_boolean()) {
      v = j.get<bool>();
      return {};
    }
    if (j.is_number_integer()) {
      v = j.get<double>() != 0;
      return {};
    }
    return "expected true or false, got " + j.dump();
  }
};
template <> struct FieldCodec<std::string> {
  static constexpr FieldKind kind = FieldKind::String;
  static Json Get(const std::string& v) { return v; }
  static SetError Set(std::string& v, const Json& j, const RefResolver*) {
    if (!j.is_string()) return "expected text, got " + j.dump();
    v = j.get<std::string>();
    return {};
  }
};
// A fixed-size list (a class-level table such as the trucks' prices): read and written whole,
// every element checked before any is changed.
template <class T, size_t N> struct FieldCodec<std::array<T, N>> {
  static constexpr FieldKind kind = FieldKind::Array;
  static Json Get(const std::array<T, N>& v) {
    Json out = Json::array();
    for (const T& x : v) out.push_back(FieldCodec<T>::Get(x));
    return out;
  }
  static SetError Set(std::array<T, N>& v, const Json& j, const RefResolver* r) {
    if (!j.is_array() || j.size() != N) return "expected a list of " + std::to_string(N) + " values, got " + j.dump();
    std::array<T, N> next = v;
    for (size_t i = 0; i < N; ++i)
      if (auto e = FieldCodec<T>::Set(next[i], j[i], r); !e.empty()) return "[" + std::to_string(i) + "]: " + e;
    v = next;
    return {};
  }
};
SetError SetFloats(float* out, size_t n, const Json& j);
template <> struct FieldCodec<Vec2> {
  static constexpr FieldKind kind = FieldKind::Vec2;
  static Json Get(const Vec2& v) { return Json::array({v.x, v.y}); }
  static SetError Set(Vec2& v, const Json& j, const RefResolver*) { return SetFloats(&v.x, 2, j); }
};
template <> struct FieldCodec<Vec3> {
  static constexpr FieldKind kind = FieldKind::Vec3;
  static Json Get(const Vec3& v) { return Json::array({v.x, v.y, v.z}); }
  static SetError Set(Vec3& v, const Json& j, const RefResolver*) { return SetFloats(&v.x, 3, j); }
};
template <> struct FieldCodec<Vec4> {
  static constexpr FieldKind kind = FieldKind::Array;
  static Json Get(const Vec4& v) { return Json::array({v.x, v.y, v.z, v.w}); }
  static SetError Set(Vec4& v, const Json& j, const RefResolver*) { return SetFloats(&v.x, 4, j); }
};
template <> struct FieldCodec<Color> {
  static constexpr FieldKind kind = FieldKind::Color;
  static Json Get(const Color& c) { return Json::array({c.r, c.g, c.b, c.a}); }
  // [r, g, b] or [r, g, b, a] in 0..1, or "#rrggbb" / "#rrggbbaa".
  static SetError Set(Color& c, const Json& j, const RefResolver*);
};
template <> struct FieldCodec<Quat> {
  static constexpr FieldKind kind = FieldKind::Quat;
  // Euler degrees in files, like transforms.
  static Json Get(const Quat& q);
  static SetError Set(Quat& q, const Json& j, const RefResolver*);
};
template <> struct FieldCodec<Json> {
  static constexpr FieldKind kind = FieldKind::Json;
  static Json Get(const Json& v) { return v; }
  static SetError Set(Json& v, const Json& j, const RefResolver*) {
    v = j;
    return {};
  }
};
template <> struct FieldCodec<Object*> {
  static constexpr FieldKind kind = FieldKind::ObjectRef;
  static Json Get(Object* const& o) { return detail::RefToJson(o); }
  static SetError Set(Object*& o, const Json& j, const RefResolver* r) {
    SetError err;
    o = detail::ResolveRef(j, r, err);
    return err;
  }
};
template <class C> struct FieldCodec<C*, std::enable_if_t<std::is_base_of_v<Component, C>>> {
  static constexpr FieldKind kind = FieldKind::ComponentRef;
  static Json Get(C* const& c);
  static SetError Set(C*& c, const Json& j, const RefResolver* r) {
    SetError err;
    Object* o = detail::ResolveRef(j, r, err);
    if (!err.empty()) return err;
    c = nullptr;
    if (!o) return {};
    c = dynamic_cast<C*>(detail::FindComponentOn(o, typeid(C)));
    if (!c) return "the object " + j.dump() + " has no component of the field's type";
    return {};
  }
};
// Weak references read and write exactly as the pointers they stand for.
template <> struct FieldCodec<Ref<Object>> {
  static constexpr FieldKind kind = FieldKind::ObjectRef;
  static Json Get(const Ref<Object>& o) { return detail::RefToJson(o.peek()); }
  static SetError Set(Ref<Object>& o, const Json& j, const RefResolver* r) {
    Object* p = nullptr;
    SetError err = FieldCodec<Object*>::Set(p, j, r);
    o = p;
    return err;
  }
};
template <class C> struct FieldCodec<Ref<C>, std::enable_if_t<std::is_base_of_v<Component, C>>> {
  static constexpr FieldKind kind = FieldKind::ComponentRef;
  static Json Get(const Ref<C>& c) { return FieldCodec<C*>::Get(c.peek()); }
  static SetError Set(Ref<C>& c, const Json& j, const RefResolver* r) {
    C* p = nullptr;
    SetError err = FieldCodec<C*>::Set(p, j, r);
    c = p;
    return err;
  }
};
template <> struct FieldCodec<EventList> {
  static constexpr FieldKind kind = FieldKind::Event;
  static Json Get(const EventList& e);
  static SetError Set(EventList& e, const Json& j, const RefResolver* r);
};
template <class T> struct FieldCodec<std::vector<T>> {
  static constexpr FieldKind kind = FieldKind::Array;
  static Json Get(const std::vector<T>& v) {
    Json out = Json::array();
    for (const auto& x : v) out.push_back(FieldCodec<T>::Get(x));
    return out;
  }
  static SetError Set(std::vector<T>& v, const Json& j, const RefResolver* r) {
    if (!j.is_array()) return "expected a list, got " + j.dump();
    std::vector<T> next(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
      if (auto e = FieldCodec<T>::Set(next[i], j[i], r); !e.empty()) return "[" + std::to_string(i) + "]: " + e;
    }
    v = std::move(next);
    return {};
  }
};

// ---- type descriptions ------------------------------------------------------------------------

struct FieldInfo {
  std::string name;
  FieldKind kind;
  std::function<Json(const Component&)> get;
  std::function<SetError(Component&, const Json&, const RefResolver*)> set;
};

struct HandlerInfo {
  std::string name;
  // Argument is null for handlers that take none; a wrong argument is reported, not thrown.
  std::function<SetError(Component&, const Json&)> call;
};

struct TypeInfo {
  std::string name;
  std::string baseName;
  const TypeInfo* base = nullptr;
  std::type_index type = typeid(void);
  std::function<std::unique_ptr<Component>()> create;  // empty for abstract types
  std::vector<FieldInfo> fields;                       // base fields first
  std::vector<HandlerInfo> handlers;                   // own first, then base

  const FieldInfo* FindField(std::string_view n) const;
  const HandlerInfo* FindHandler(std::string_view n) const;
  bool IsA(const TypeInfo& other) const;
};

namespace detail {
// What a handler's argument is read into: text arrives as a string that lives through the call,
// whether the handler takes it by value, by reference or as a view.
template <class A> using HandlerArg =
    std::conditional_t<std::is_same_v<std::decay_t<A>, std::string_view>, std::string, std::decay_t<A>>;
}  // namespace detail

template <class T> class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : info_(info) {}

  template <class M> TypeBuilder& Field(const char* name, M T::*member) {
    info_.fields.push_back(
        FieldInfo{name, FieldCodec<M>::kind,
                  [member](const Component& c) { return FieldCodec<M>::Get(static_cast<const T&>(c).*member); },
                  [member](Component& c, const Json& j, const RefResolver* r) {
                    return FieldCodec<M>::Set(static_cast<T&>(c).*member, j, r);
                  }});
    return *this;
  }

  // A field whose value must also pass `check` (empty: fine, otherwise what is wrong) before it is
  // taken: for values whose codec takes any JSON but whose owner reads only some shapes.
  template <class M> TypeBuilder& Field(const char* name, M T::*member, std::string (*check)(const M&)) {
    info_.fields.push_back(
        FieldInfo{name, FieldCodec<M>::kind,
                  [member](const Component& c) { return FieldCodec<M>::Get(static_cast<const T&>(c).*member); },
                  [member, check](Component& c, const Json& j, const RefResolver* r) -> SetError {
                    M v{};
                    if (auto e = FieldCodec<M>::Set(v, j, r); !e.empty()) return e;
                    if (std::string e = check(v); !e.empty()) return e;
                    static_cast<T&>(c).*member = std::move(v);
                    return {};
                  }});
    return *this;
  }

  // A field kept behind a getter and a setter: scene files and the automation write it through
  // the setter, as code does, so whatever the setter tells others about the change is told.
  template <class R, class A> TypeBuilder& Property(const char* name, R (T::*get)() const, void (T::*set)(A)) {
    using V = std::decay_t<R>;
    info_.fields.push_back(
        FieldInfo{name, FieldCodec<V>::kind,
                  [get](const Component& c) { return FieldCodec<V>::Get((static_cast<const T&>(c).*get)()); },
                  [get, set](Component& c, const Json& j, const RefResolver* r) -> SetError {
                    V v = (static_cast<const T&>(c).*get)();
                    if (auto e = FieldCodec<V>::Set(v, j, r); !e.empty()) return e;
                    (static_cast<T&>(c).*set)(v);
                    return {};
                  }});
    return *this;
  }

  TypeBuilder& Handler(const char* name, void (T::*fn)()) {
    info_.handlers.push_back({name, [fn](Component& c, const Json&) -> SetError {
                                (static_cast<T&>(c).*fn)();
                                return {};
                              }});
    return *this;
  }
  template <class A> TypeBuilder& Handler(const char* name, void (T::*fn)(A)) {
    using Arg = detail::HandlerArg<A>;
    info_.handlers.push_back({name, [fn](Component& c, const Json& j) -> SetError {
                                Arg a{};
                                if (auto e = FieldCodec<Arg>::Set(a, j, nullptr); !e.empty()) return e;
                                (static_cast<T&>(c).*fn)(a);
                                return {};
                              }});
    return *this;
  }
  // Class-level operations as handlers: a button or Invoke on any instance calls them, with no
  // member function written only to forward.
  TypeBuilder& Handler(const char* name, void (*fn)()) {
    info_.handlers.push_back({name, [fn](Component&, const Json&) -> SetError {
                                fn();
                                return {};
                              }});
    return *this;
  }
  template <class A> TypeBuilder& Handler(const char* name, void (*fn)(A)) {
    using Arg = detail::HandlerArg<A>;
    info_.handlers.push_back({name, [fn](Component&, const Json& j) -> SetError {
                                Arg a{};
                                if (auto e = FieldCodec<Arg>::Set(a, j, nullptr); !e.empty()) return e;
                                fn(a);
                                return {};
                              }});
    return *this;
  }

 private:
  TypeInfo& info_;
};

class Registry {
 public:
  // Registered at static-initialisation time; described lazily on first query, so the order in
  // which translation units initialise does not matter.
  template <class T> static bool Add(const char* name, const char* baseName, void (*describe)(TypeBuilder<T>&)) {
    std::function<std::unique_ptr<Component>()> create;
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
      create = [] { return std::unique_ptr<Component>(new T()); };
    AddRaw(name, baseName, typeid(T), std::move(create), [describe](TypeInfo& info) {
      TypeBuilder<T> b(info);
      describe(b);
    });
    return true;
  }
  static const TypeInfo* Find(std::string_view name);
  static const TypeInfo* Find(const std::type_info& t);
  template <class T> static const TypeInfo& Of();
  static std::vector<const TypeInfo*> All();

 private:
  static void AddRaw(const char* name, const char* baseName, std::type_index t,
                     std::function<std::unique_ptr<Component>()> create, std::function<void(TypeInfo&)> describe);
};

// ---- class-level state ------------------------------------------------------------------------

struct StaticFieldInfo {
  std::string name;
  std::function<Json()> get;                 // empty for a field kept from outside readers
  std::function<SetError(const Json&)> set;  // empty likewise
  std::function<bool()> atInitial;           // whether it holds the value the process starts with
};

class StaticsBuilder {
 public:
  explicit StaticsBuilder(std::vector<StaticFieldInfo>& fields, std::function<void()>& reset)
      : fields_(fields), reset_(reset) {}
  template <class M> StaticsBuilder& Field(const char* name, M* field, std::function<bool()> atInitial = {}) {
    fields_.push_back({name, [field] { return FieldCodec<M>::Get(*field); },
                       [field](const Json& j) { return FieldCodec<M>::Set(*field, j, nullptr); },
                       std::move(atInitial)});
    return *this;
  }
  // A field only the class itself touches (a live object, a callback): listed for the reset check.
  StaticsBuilder& Kept(const char* name, std::function<bool()> atInitial) {
    fields_.push_back({name, {}, {}, std::move(atInitial)});
    return *this;
  }
  StaticsBuilder& Reset(void (*fn)()) {
    reset_ = fn;
    return *this;
  }

 private:
  std::vector<StaticFieldInfo>& fields_;
  std::function<void()>& reset_;
};

class Statics {
 public:
  static bool Add(const char* className, void (*describe)(StaticsBuilder&));
  // A field outside readers may read and write; nullptr for unknown and kept fields.
  static const StaticFieldInfo* Find(std::string_view className, std::string_view field);
  // Every listed field of the class, kept ones included; empty for an unknown class.
  static std::vector<const StaticFieldInfo*> Fields(std::string_view className);
  static std::vector<std::string> Classes();
  // Puts one class back to its initial values; false for an unknown class or one with no reset.
  static bool Reset(std::string_view className);
  // Puts every registered class-level state back to its initial values (tests only).
  static void ResetAll();
};

// ---- templates needing the registry -----------------------------------------------------------

template <class T> const TypeInfo& Registry::Of() {
  static const TypeInfo* info = Find(typeid(T));
  if (!info) {
    // A component used from code must be registered; failing loudly here beats a null deref later.
    throw std::logic_error(std::string("component type not registered: ") + typeid(T).name());
  }
  return *info;
}

namespace detail {
Json ComponentRefToJson(const Component* c);
}
template <class C> Json FieldCodec<C*, std::enable_if_t<std::is_base_of_v<Component, C>>>::Get(C* const& c) {
  return detail::ComponentRefToJson(c);
}

}  // namespace engine

#define VARNOK_CONCAT_(a, b) a##b
#define VARNOK_CONCAT(a, b) VARNOK_CONCAT_(a, b)

#define VARNOK_COMPONENT(Type, Base)                                                      \
  static void VARNOK_CONCAT(VarnokDescribe_, Type)(::engine::TypeBuilder<Type> & t);      \
  [[maybe_unused]] static const bool VARNOK_CONCAT(kVarnokRegistered_, Type) =            \
      ::engine::Registry::Add<Type>(#Type, #Base, &VARNOK_CONCAT(VarnokDescribe_, Type)); \
  static void VARNOK_CONCAT(VarnokDescribe_, Type)([[maybe_unused]] ::engine::TypeBuilder<Type> & t)

#define VARNOK_STATICS(Class)                                                     \
  static void VARNOK_CONCAT(VarnokStatics_, Class)(::engine::StaticsBuilder & s); \
  [[maybe_unused]] static const bool VARNOK_CONCAT(kVarnokStatics_, Class) =      \
      ::engine::Statics::Add(#Class, &VARNOK_CONCAT(VarnokStatics_, Class));      \
  static void VARNOK_CONCAT(VarnokStatics_, Class)([[maybe_unused]] ::engine::StaticsBuilder & s)
