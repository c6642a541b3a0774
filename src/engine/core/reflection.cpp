/*
 * Keeps two lookup tables, one of component types and one of class-level state, along with the
 * longer field codecs and the calls bound by name. Registration only queues a describe function;
 * the first lookup that needs a type or class runs it, so all later queries read finished lists.
 * Values from JSON pass through a codec that checks, converts and stores them, and the error text
 * goes back to the caller, empty on success. Event lists join the two sides: reading one checks
 * its names against the registry, and invoking it finds the handler on the target's components at
 * that moment.
 */
#include "engine/core/reflection.h"

#include <climits>
#include <cmath>

#include <algorithm>
#include <unordered_map>

#include "engine/core/behaviour.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/world.h"

namespace engine {

// The base classes are registered like any other so that "Behaviour" can be named as a base and
// GetComponent("Behaviour") finds every behaviour.
VARNOK_COMPONENT(Component, Component) {}
VARNOK_COMPONENT(Behaviour, Component) {}

namespace {

struct PendingType {
  std::string name;
  std::string baseName;
  std::type_index type;
  std::function<std::unique_ptr<Component>()> create;
  std::function<void(TypeInfo&)> describe;
};

// types[i] is built from pending[i], and Build relies on the two lists sharing that order. The
// TypeInfo objects sit behind unique_ptr so that the addresses held in byName, byType and base
// stay put while the vector grows.
struct RegistryState {
  std::vector<PendingType> pending;
  std::vector<std::unique_ptr<TypeInfo>> types;
  std::unordered_map<std::string, TypeInfo*> byName;
  std::unordered_map<std::type_index, TypeInfo*> byType;
  bool built = false;
};

// A function-local static is constructed on first use, so a registration running during static
// initialisation finds it ready whichever translation unit comes first.
RegistryState& R() {
  static RegistryState state;
  return state;
}

// The macro stores the base as it was spelled, so "engine::Behaviour" becomes "Behaviour" here and
// matches the name that type registered under.
std::string StripNamespace(const std::string& n) {
  const size_t p = n.rfind("::");
  return p == std::string::npos ? n : n.substr(p + 2);
}

void Build() {
  RegistryState& r = R();
  if (r.built) return;
  // Set before the describe functions run, so a lookup made from inside one returns at once
  // instead of starting a second build.
  r.built = true;
  for (auto& p : r.pending) {
    auto info = std::make_unique<TypeInfo>();
    info->name = p.name;
    info->baseName = StripNamespace(p.baseName);
    info->type = p.type;
    info->create = p.create;
    r.byName[info->name] = info.get();
    r.byType[info->type] = info.get();
    r.types.push_back(std::move(info));
  }
  // Bases are linked only once every type is in byName, since a derived type may have registered
  // before its base. Component names itself as its base; skipping that case leaves its base null,
  // which is what ends the walks up the chain.
  for (auto& info : r.types)
    if (info->name != info->baseName)
      if (auto it = r.byName.find(info->baseName); it != r.byName.end()) info->base = it->second;
  // Describe each type, then prepend the fields of its bases (base first, as files list them).
  for (size_t i = 0; i < r.types.size(); ++i) r.pending[i].describe(*r.types[i]);
  for (auto& info : r.types) {
    std::vector<FieldInfo> inherited;
    std::vector<HandlerInfo> inheritedHandlers;
    for (const TypeInfo* b = info->base; b; b = b->base) {
      // Describe-time fields of the base only (its own list), walking upwards.
      size_t idx = 0;
      for (; idx < r.types.size(); ++idx)
        if (r.types[idx].get() == b) break;
      // The base's own TypeInfo may already have inherited fields added by this loop, so it is
      // described afresh to get just its own. For C deriving from B deriving from A, the walk
      // collects B, then puts A's fields in front: A, B, then C's own. Handlers are appended
      // instead, giving C, B, A, so FindHandler meets the most derived one first.
      TypeInfo scratch;
      r.pending[idx].describe(scratch);
      inherited.insert(inherited.begin(), scratch.fields.begin(), scratch.fields.end());
      inheritedHandlers.insert(inheritedHandlers.end(), scratch.handlers.begin(), scratch.handlers.end());
    }
    info->fields.insert(info->fields.begin(), inherited.begin(), inherited.end());
    info->handlers.insert(info->handlers.end(), inheritedHandlers.begin(), inheritedHandlers.end());
  }
  // The entries themselves must stay: a late registration throws the built types away and the next
  // lookup rebuilds them all from this list.
  r.pending.shrink_to_fit();
}

}  // namespace

void Registry::AddRaw(const char* name, const char* baseName, std::type_index t,
                      std::function<std::unique_ptr<Component>()> create, std::function<void(TypeInfo&)> describe) {
  RegistryState& r = R();
  // Registration happens before main; a late one (a test registering a local type) rebuilds.
  r.pending.push_back({name, baseName, t, std::move(create), std::move(describe)});
  if (r.built) {
    r.built = false;
    r.types.clear();
    r.byName.clear();
    r.byType.clear();
  }
}

const TypeInfo* Registry::Find(std::string_view name) {
  Build();
  auto it = R().byName.find(std::string(name));
  return it == R().byName.end() ? nullptr : it->second;
}

const TypeInfo* Registry::Find(const std::type_info& t) {
  Build();
  auto it = R().byType.find(std::type_index(t));
  return it == R().byType.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> Registry::All() {
  Build();
  std::vector<const TypeInfo*> out;
  for (auto& t : R().types) out.push_back(t.get());
  return out;
}

const FieldInfo* TypeInfo::FindField(std::string_view n) const {
  for (const auto& f : fields)
    if (f.name == n) return &f;
  return nullptr;
}

const HandlerInfo* TypeInfo::FindHandler(std::string_view n) const {
  for (const auto& h : handlers)
    if (h.name == n) return &h;
  return nullptr;
}

// A type counts as its own kind, and the test compares addresses, so both sides must come from the
// same build of the registry.
bool TypeInfo::IsA(const TypeInfo& other) const {
  for (const TypeInfo* t = this; t; t = t->base)
    if (t == &other) return true;
  return false;
}

// ---- codecs -----------------------------------------------------------------------------------

size_t JsonNesting(std::string_view text) {
  // Brackets inside strings do not count: [{"a":"]["}] gives 2. Only depth is tracked, not whether
  // the brackets match; malformed text is left for the parser to refuse.
  size_t depth = 0, deepest = 0;
  bool inString = false, escaped = false;
  for (const char c : text) {
    if (inString) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if ((c == ']' || c == '}') && depth > 0) {
      // The depth > 0 test keeps a stray closing bracket from wrapping the unsigned count round to
      // a huge value.
      --depth;
    }
  }
  return deepest;
}

// The depth is counted first so that a too deep value is never built. Exactly kMaxJsonNesting
// levels still pass.
Json ParseDataJson(std::string_view text) {
  if (JsonNesting(text) > kMaxJsonNesting) return Json(Json::value_t::discarded);
  return Json::parse(text, nullptr, false);
}

namespace detail {

SetError ExpectNumber(const Json& v) {
  if (v.is_number()) return {};
  return "expected a number, got " + v.dump();
}

// Callers run ExpectNumber first, as get<double> throws on text. The bounds lie one outside the
// int range because the fraction is cut off: 2147483647.9 gives 2147483647, while 2147483648 is
// refused. The negated test also refuses NaN, and refusing comes before the cast, which is
// undefined for values out of range.
SetError ToInt(const Json& v, int& out) {
  const double d = v.get<double>();
  if (!(d > static_cast<double>(INT_MIN) - 1 && d < static_cast<double>(INT_MAX) + 1))
    return "expected a whole number from " + std::to_string(INT_MIN) + " to " + std::to_string(INT_MAX) + ", got " +
           v.dump();
  out = v.is_number_integer() && !v.is_number_unsigned() ? static_cast<int>(v.get<int64_t>()) : static_cast<int>(d);
  return {};
}

// A null result with an empty err means the JSON was null, a valid empty reference; a null result
// with err set means the lookup failed. Callers tell the two apart by err alone.
Object* ResolveRef(const Json& v, const RefResolver* r, SetError& err) {
  if (v.is_null()) return nullptr;
  if (!r) {
    // No file context (automation, copies made without one): ids and global paths still work.
    World* w = World::Current();
    if (w && v.is_string()) {
      if (Object* o = w->Find(v.get<std::string>())) return o;
    }
    err = "cannot resolve reference " + v.dump();
    return nullptr;
  }
  Object* o = r->Resolve(v, err);
  // Supplies a message when the resolver gave none, so that a failed lookup cannot pass for a null
  // reference.
  if (!o && err.empty()) err = "reference " + v.dump() + " names no object";
  return o;
}

Json RefToJson(const Object* o) {
  if (!o) return nullptr;
  return Json{{"$id", o->id()}};
}

// Writes the owning object, not the component; the reading codec then picks the component by the
// field's type through FindComponentOn.
Json ComponentRefToJson(const Component* c) { return c ? RefToJson(&c->object()) : Json(nullptr); }

// Takes the first component, in the object's order, that is of the wanted type or derived from it.
// An unregistered type matches nothing.
Component* FindComponentOn(Object* o, const std::type_info& t) {
  const TypeInfo* wanted = Registry::Find(t);
  for (const auto& c : o->components()) {
    if (c->destroyed()) continue;
    if (wanted ? c->type().IsA(*wanted) : false) return c.get();
  }
  return nullptr;
}

}  // namespace detail

// out must point at n floats in a row; the vector codecs pass &v.x and count on their members
// being adjacent.
SetError SetFloats(float* out, size_t n, const Json& j) {
  if (!j.is_array() || j.size() != n) return "expected a list of " + std::to_string(n) + " numbers, got " + j.dump();
  for (size_t i = 0; i < n; ++i) {
    if (!j[i].is_number()) return "expected a list of " + std::to_string(n) + " numbers, got " + j.dump();
    const double d = j[i].get<double>();
    // Tested after narrowing, since a finite double such as 1e39 becomes infinity as a float.
    if (!std::isfinite(static_cast<float>(d))) return "expected numbers a float can hold, got " + j.dump();
    out[i] = static_cast<float>(d);
  }
  return {};
}

SetError FieldCodec<Color>::Set(Color& c, const Json& j, const RefResolver*) {
  if (j.is_string()) {
    const std::string s = j.get<std::string>();
    if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
      auto hex = [&](size_t at) { return std::stoi(s.substr(at, 2), nullptr, 16) / 255.0f; };
      try {
        // "#ff8000" gives 1, 128/255 (about 0.5) and 0, with alpha 1 as no fourth pair is there.
        // stoi throws on a pair such as "zz" before c is assigned, and control falls through to
        // the error below.
        c = {hex(1), hex(3), hex(5), s.size() == 9 ? hex(7) : 1.0f};
        return {};
      } catch (...) {}
    }
    return "expected a colour \"#rrggbb\" or [r, g, b, a], got " + j.dump();
  }
  if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
    // Alpha starts at 1, so a three-number list is opaque. The values are gathered here first,
    // leaving c unchanged if a later element is bad.
    float v[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < j.size(); ++i) {
      if (!j[i].is_number() || !std::isfinite(static_cast<float>(j[i].get<double>())))
        return "expected a colour [r, g, b, a], got " + j.dump();
      v[i] = j[i].get<float>();
    }
    c = {v[0], v[1], v[2], v[3]};
    return {};
  }
  return "expected a colour \"#rrggbb\" or [r, g, b, a], got " + j.dump();
}

Json FieldCodec<Quat>::Get(const Quat& q) {
  const Vec3 e = math::ToEuler(q);
  return Json::array({e.x, e.y, e.z});
}

SetError FieldCodec<Quat>::Set(Quat& q, const Json& j, const RefResolver*) {
  Vec3 e;
  if (auto err = SetFloats(&e.x, 3, j); !err.empty()) return err;
  q = math::FromEuler(e);
  return {};
}

Json FieldCodec<EventList>::Get(const EventList& e) {
  Json out = Json::array();
  for (const auto& c : e.calls)
    out.push_back(
        {{"target", detail::RefToJson(c.target)}, {"component", c.component}, {"method", c.method}, {"arg", c.arg}});
  return out;
}

// Calls are gathered in next and replace the old list only when every one has passed, so a failed
// set keeps the previous bindings. Errors carry the index of the call, as in "[2]: ".
SetError FieldCodec<EventList>::Set(EventList& e, const Json& j, const RefResolver* r) {
  if (!j.is_array()) return "expected a list of calls, got " + j.dump();
  EventList next;
  for (size_t i = 0; i < j.size(); ++i) {
    const Json& call = j[i];
    const std::string where = "[" + std::to_string(i) + "]: ";
    if (!call.is_object() || !call.contains("method") || !call["method"].is_string())
      return where + "a call needs \"target\", \"component\" and \"method\"";
    EventCall c;
    SetError err;
    c.target = detail::ResolveRef(call.value("target", Json(nullptr)), r, err);
    if (!err.empty()) return where + err;
    c.component = call.value("component", "");
    c.method = call["method"].get<std::string>();
    c.arg = call.value("arg", Json(nullptr));
    // An empty component means whichever component on the target has the method, so there is no
    // type to check the method against until Invoke.
    if (!c.component.empty()) {
      const TypeInfo* t = Registry::Find(c.component);
      if (!t) return where + "unknown component \"" + c.component + "\"";
      if (!t->FindHandler(c.method)) return where + "\"" + c.component + "\" has no handler \"" + c.method + "\"";
    }
    next.calls.push_back(std::move(c));
  }
  e = std::move(next);
  return {};
}

// Names are not checked here, unlike in Set; one that matches nothing shows up as a log line when
// the list is invoked.
void EventList::Add(Object* target, std::string component, std::string method, Json arg) {
  calls.push_back({target, std::move(component), std::move(method), std::move(arg)});
}

void EventList::Invoke() const {
  // Copy: a handler may load a scene or rebind this very list.
  const std::vector<EventCall> snapshot = calls;
  for (const auto& c : snapshot) {
    if (!c.target || c.target->destroyed()) {
      Log::Write("event: call of " + c.method + " has no target");
      continue;
    }
    bool called = false;
    for (const auto& comp : c.target->components()) {
      if (comp->destroyed()) continue;
      // An exact name match skips the registry lookup; otherwise a component derived from the
      // named type is accepted too.
      if (!c.component.empty() && comp->type().name != c.component) {
        const TypeInfo* want = Registry::Find(c.component);
        if (!want || !comp->type().IsA(*want)) continue;
      }
      if (const HandlerInfo* h = comp->type().FindHandler(c.method)) {
        if (auto err = h->call(*comp, c.arg); !err.empty())
          Log::Write("event: " + c.method + " on " + c.target->Path() + ": " + err);
        // Set even when the handler reports an error, because that was already logged. Each call
        // reaches one component at most, and leaving the loop here means a handler that changes
        // the component list does not disturb the walk.
        called = true;
        break;
      }
    }
    if (!called) Log::Write("event: no handler " + c.component + "." + c.method + " on " + c.target->Path());
  }
}

// ---- statics ----------------------------------------------------------------------------------

namespace {
struct StaticClass {
  std::string name;
  void (*describe)(StaticsBuilder&);
  std::vector<StaticFieldInfo> fields;
  std::function<void()> reset;
  bool built = false;
};
std::vector<StaticClass>& StaticClasses() {
  static std::vector<StaticClass> classes;
  return classes;
}
StaticClass* FindStaticClass(std::string_view name) {
  for (auto& c : StaticClasses())
    if (c.name == name) {
      if (!c.built) {
        StaticsBuilder b(c.fields, c.reset);
        c.describe(b);
        c.built = true;
      }
      return &c;
    }
  return nullptr;
}
}  // namespace

// Returns true so that VARNOK_STATICS can run it as the initialiser of a static constant.
bool Statics::Add(const char* className, void (*describe)(StaticsBuilder&)) {
  StaticClasses().push_back({className, describe, {}, {}, false});
  return true;
}

const StaticFieldInfo* Statics::Find(std::string_view className, std::string_view field) {
  StaticClass* c = FindStaticClass(className);
  if (!c) return nullptr;
  // Kept fields have an empty get, so the second test hides them from outside readers; Fields
  // still lists them.
  for (const auto& f : c->fields)
    if (f.name == field && f.get) return &f;
  return nullptr;
}

std::vector<const StaticFieldInfo*> Statics::Fields(std::string_view className) {
  std::vector<const StaticFieldInfo*> out;
  if (StaticClass* c = FindStaticClass(className))
    for (const auto& f : c->fields) out.push_back(&f);
  return out;
}

bool Statics::Reset(std::string_view className) {
  StaticClass* c = FindStaticClass(className);
  if (!c || !c->reset) return false;
  c->reset();
  return true;
}

std::vector<std::string> Statics::Classes() {
  std::vector<std::string> out;
  for (const auto& c : StaticClasses()) out.push_back(c.name);
  return out;
}

void Statics::ResetAll() {
  for (auto& c : StaticClasses()) {
    // Looked up by name rather than using c directly, because reset stays empty until the class
    // has been described.
    StaticClass* built = FindStaticClass(c.name);
    if (built && built->reset) built->reset();
  }
}

}  // namespace engine
