#pragma once
// Class-level state listed once. A class names each of its static fields in one list macro; the
// declarations, the reset to the values the process starts with and the registration (automation
// reads, the reset check of tests) are all made from it, so a field added to the list needs no
// second edit anywhere.
//
//   #define VARNOK_CAR_LOCK_STATICS(F, K)  F(int, carNum, 1) K(CarLock*, live_, nullptr)
//
// F lists a field outside readers may see (the automation driver, tests); K one only the class
// touches (a live object, a callback, a cache). Initial values follow the name; none means the
// type's default. A type with a comma in it needs an alias first.
//
//   class CarLock ... {
//     VARNOK_STATIC_FIELDS(VARNOK_CAR_LOCK_STATICS)   // in the access section the fields belong to
//     VARNOK_STATICS_MEMBERS()                         // ResetStatics() and the registration hook
//   };
//   VARNOK_STATICS_FROM_LIST(CarLock, VARNOK_CAR_LOCK_STATICS)   // in the .cpp
//
// Fields that belong to different access sections get one list each, joined into a third list
// for VARNOK_STATICS_FROM_LIST.
#include <concepts>
#include <type_traits>

#include "engine/core/reflection.h"

namespace engine::detail {
// Whether == really compiles: a container claims it whether or not its elements have it.
template <class T>
concept StaticComparable = std::equality_comparable<T> &&
    (!requires { typename T::value_type; } || std::equality_comparable<typename T::value_type>);

// Whether a static field is back at its initial value. Types without == say so in the way they
// can: a container-like type through empty(), a callback by being empty.
template <class T> bool StaticAtInitial(const T& value, const T& initial) {
  if constexpr (StaticComparable<T>) return value == initial;
  else if constexpr (requires { value.empty(); }) return value.empty() == initial.empty();
  else return static_cast<bool>(value) == static_cast<bool>(initial);
}
}  // namespace engine::detail

namespace engine {
// State a class keeps in one struct with default member initialisers (the struct is its list):
// registers the reset, and the check when the struct compares.
template <class State> void DescribeStateStruct(StaticsBuilder& s, State& (*state)(), void (*reset)()) {
  if constexpr (std::equality_comparable<State>) s.Kept("state", [state] { return state() == State{}; });
  s.Reset(reset);
}
}  // namespace engine

#define VARNOK_STATIC_DECLARE_(type, name, ...) static inline type name{__VA_ARGS__};
#define VARNOK_STATIC_RESET_(type, name, ...) name = std::type_identity_t<type>{__VA_ARGS__};
#define VARNOK_STATIC_AT_INITIAL_(type, name, ...)                                                                 \
  [] {                                                                                                             \
    return ::engine::detail::StaticAtInitial<std::type_identity_t<type>>(name,                                     \
                                                                         std::type_identity_t<type>{__VA_ARGS__}); \
  }
#define VARNOK_STATIC_SHOW_(type, name, ...) s.Field(#name, &name, VARNOK_STATIC_AT_INITIAL_(type, name, __VA_ARGS__));
#define VARNOK_STATIC_KEEP_(type, name, ...) s.Kept(#name, VARNOK_STATIC_AT_INITIAL_(type, name, __VA_ARGS__));

#define VARNOK_STATIC_FIELDS(LIST) LIST(VARNOK_STATIC_DECLARE_, VARNOK_STATIC_DECLARE_)

// ResetStatics: back to the values the process starts with (tests only). DescribeStatics: the
// registration, a member so that it may name private fields.
#define VARNOK_STATICS_MEMBERS() \
  static void ResetStatics();    \
  static void DescribeStatics(::engine::StaticsBuilder& s)

// The same two members defined in the class body, for a class template; each instance then
// registers with VARNOK_STATICS(Name) { Name::DescribeStatics(s); }.
#define VARNOK_STATICS_INLINE_MEMBERS(LIST)                                       \
  static void ResetStatics() { LIST(VARNOK_STATIC_RESET_, VARNOK_STATIC_RESET_) } \
  static void DescribeStatics(::engine::StaticsBuilder& s) {                      \
    LIST(VARNOK_STATIC_SHOW_, VARNOK_STATIC_KEEP_)                                \
    s.Reset(&ResetStatics);                                                       \
  }

#define VARNOK_STATICS_FROM_LIST(Class, LIST)                                     \
  void Class::ResetStatics() { LIST(VARNOK_STATIC_RESET_, VARNOK_STATIC_RESET_) } \
  void Class::DescribeStatics(::engine::StaticsBuilder& s) {                      \
    LIST(VARNOK_STATIC_SHOW_, VARNOK_STATIC_KEEP_)                                \
    s.Reset(&Class::ResetStatics);                                                \
  }                                                                               \
  VARNOK_STATICS(Class) { Class::DescribeStatics(s); }
