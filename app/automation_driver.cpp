/*
 * Turns lines of JSON into actions on a running world and answers each request with one line of
 * JSON. RunAutomation reads a line, AnswerLine checks its depth and parses it, HandleCommand
 * guards against exceptions, and Dispatch finds the handler by name in the engine's command
 * registry and gives its result a common shape. The built-in handlers sit in that same registry
 * and enter it on the first call of HandleCommand. Commands that advance time go through
 * RunFrames, which uses the shared FrameHost when it has a step, so a windowed session must set
 * the host before the first command.
 */
#include "app/automation_driver.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "engine/core/automation.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/prefs/prefs.h"

namespace app {

using engine::Json;

namespace {

// The one piece of state shared by the driver: SetFrameHost replaces it, RunFrames and
// ScreenshotCommand read it. It starts with both functions empty, which those two test to learn
// that no window is there.
FrameHost& Host() {
  static FrameHost host;
  return host;
}

void RunFrames(engine::World& world, int64_t n) {
  if (!Host().step) return world.RunFrames(n);
  // A quit requested during a step ends the loop early, so fewer than n frames may run.
  // FramesAnswer reports the frame count actually reached.
  for (int64_t i = 0; i < n && !world.quitRequested(); ++i) Host().step();
}

// Shell-style name patterns: '*' any run of characters, '?' one character; anything else itself.
bool NameMatches(std::string_view pattern, std::string_view name) {
  // `star` is the place of the latest '*' and `mark` the place in the name where the text it
  // covers ends. With "a*c" on "abcc", the star first covers nothing, then "b", then "bc" after
  // the first 'c' leaves a letter over, and the last 'c' completes the match.
  size_t p = 0, n = 0, star = std::string_view::npos, mark = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++p, ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = n;
    } else if (star != std::string_view::npos) {
      // A mismatch after a '*' makes that star cover one more character and tries the rest of the
      // pattern again from there. Only the latest star is widened; earlier ones never need another
      // try.
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Pattern text left over means the name ended too soon, so "ab?" does not match "ab". An empty
  // pattern matches only an empty name.
  return p == pattern.size();
}

// Depth first, parents before children, in the order the objects were loaded.
void CollectObjects(engine::Object& o, const std::string* type, const std::string* pattern, bool activeOnly,
                    std::vector<std::string>& out) {
  // A destroyed object hides its whole subtree, since the walk returns before it reaches the
  // children.
  if (o.destroyed()) return;
  // A null type or pattern means that filter was not asked for; the filters given must all hold. A
  // failed match leaves out this object only, and its children are still visited.
  const bool match = (!type || o.GetComponent(*type)) && (!pattern || NameMatches(*pattern, o.name())) &&
                     (!activeOnly || o.activeInHierarchy());
  if (match) out.push_back(o.Path());
  for (const auto& child : o.children()) CollectObjects(*child, type, pattern, activeOnly, out);
}

// The common form of a failure. Dispatch recognises a failed handler by the "error" key, so a
// handler that returns this needs nothing more.
Json Fail(const std::string& why) { return {{"ok", false}, {"error", why}}; }

// Bounds a single command's work so a typo cannot hang a test run for hours of virtual time.
constexpr int64_t kMaxFramesPerCommand = 10'000'000;
// No command needs values nested deeper than this.
constexpr size_t kMaxRequestDepth = 32;

// Writes `out` only on success and `answer` only on failure, so callers can chain calls with ||
// and return `answer` as it stands. An empty string counts as given.
bool NeedString(const Json& req, const char* key, std::string& out, Json& answer) {
  auto it = req.find(key);
  if (it == req.end() || !it->is_string()) {
    answer = Fail(std::string("\"") + key + "\" (text) is required");
    return false;
  }
  out = it->get<std::string>();
  return true;
}

// References come back as the path of the object they point at, which is what a caller can use.
Json Readable(engine::World& world, const Json& v) {
  // Only an object whose single key is "$id" with an unsigned number is a reference; with a second
  // key beside it, it is treated as plain data and walked key by key below.
  if (v.is_object() && v.size() == 1 && v.contains("$id") && v["$id"].is_number_unsigned()) {
    engine::Object* o = world.FindById(v["$id"].get<uint64_t>());
    // An id that no longer leads to an object reads as null, not as an error, so the rest of the
    // value still comes through.
    return o ? Json(o->Path()) : Json(nullptr);
  }
  if (v.is_array()) {
    Json out = Json::array();
    for (const auto& x : v) out.push_back(Readable(world, x));
    return out;
  }
  if (v.is_object()) {
    Json out = Json::object();
    for (auto it = v.begin(); it != v.end(); ++it) out[it.key()] = Readable(world, it.value());
    return out;
  }
  return v;
}

// Returns null exactly when `answer` holds the failure, whether a key is missing, the path leads
// nowhere or the object lacks the component. Callers return `answer` without adding to it.
engine::Component* FindComponent(engine::World& world, const Json& req, Json& answer,
                                 engine::Object** objOut = nullptr) {
  std::string path, type;
  if (!NeedString(req, "path", path, answer) || !NeedString(req, "component", type, answer)) return nullptr;
  engine::Object* o = world.Find(path);
  if (!o) {
    answer = Fail("no object " + path);
    return nullptr;
  }
  if (objOut) *objOut = o;
  engine::Component* c = o->GetComponent(type);
  if (!c) answer = Fail(path + " has no component " + type);
  return c;
}

Json SceneInfo(engine::World& world) {
  const engine::Scene* s = world.activeScene();
  // With no active scene this still succeeds, with an empty name and build index -1.
  return {{"ok", true}, {"scene", s ? s->name() : ""}, {"buildIndex", s ? s->buildIndex() : -1}};
}

Json PrefValue(const std::string& key) {
  if (!engine::Prefs::HasKey(key)) return {{"ok", true}, {"exists", false}, {"value", nullptr}};
  // A key holds one kind; reading it as another gives the default, which tells the kind apart.
  const int asInt = engine::Prefs::GetInt(key, INT_MIN);
  // One default is not enough, because INT_MIN may be the stored value itself. A stored INT_MIN
  // comes back from the second read too and differs from INT_MAX, so it is an int; a key of
  // another kind returns both defaults.
  if (asInt != INT_MIN || engine::Prefs::GetInt(key, INT_MAX) != INT_MAX)
    return {{"ok", true}, {"exists", true}, {"type", "int"}, {"value", asInt}};
  const float asFloat = engine::Prefs::GetFloat(key, NAN);
  // NaN marks "not a float" here. PrefSetCommand stores only finite floats, so nothing it writes
  // can be mistaken for the mark.
  if (!std::isnan(asFloat)) return {{"ok", true}, {"exists", true}, {"type", "float"}, {"value", asFloat}};
  return {{"ok", true}, {"exists", true}, {"type", "string"}, {"value", engine::Prefs::GetString(key)}};
}

// ---- the built-in commands, registered like every module's ------------------------------------

Json FramesAnswer() {
  // Reads the engine clocks at the time of the call, so it must come after the frames have run.
  return {{"ok", true},
          {"frame", engine::Time::frameCount},
          {"time", engine::Time::time},
          {"realtime", engine::Time::realtimeSinceStartup}};
}

Json FramesCommand(engine::World& world, const Json& req) {
  // A float such as 2.0 is refused, as only JSON integers pass. An unsigned value too large for
  // int64_t turns negative in the conversion and is refused by the same test.
  if (!req.contains("n") || !req["n"].is_number_integer() || req["n"].get<int64_t>() < 0)
    return Fail("\"n\" (whole number of frames, 0 or more) is required");
  const int64_t n = req["n"].get<int64_t>();
  if (n > kMaxFramesPerCommand) return Fail("at most " + std::to_string(kMaxFramesPerCommand) + " frames per command");
  RunFrames(world, n);
  return FramesAnswer();
}

Json SecondsCommand(engine::World& world, const Json& req) {
  // Written as !(s >= 0) rather than s < 0 so that NaN, which fails every comparison, is refused
  // as well.
  if (!req.contains("s") || !req["s"].is_number() || !(req["s"].get<double>() >= 0))
    return Fail("\"s\" (seconds, 0 or more) is required");
  const double s = req["s"].get<double>();
  // Bounded in frames like `frames`, checked before anything turns the seconds into a count.
  if (s / world.config().virtualFrameSeconds > static_cast<double>(kMaxFramesPerCommand))
    return Fail("at most " + std::to_string(kMaxFramesPerCommand) + " frames per command");
  // Through the frame host, so a windowed session draws the frames it runs; the count as the world's
  // own RunSeconds makes it.
  const double step = world.config().virtualFrameSeconds > 0 ? world.config().virtualFrameSeconds : 1.0 / 60.0;
  // Part of a frame counts as a whole one, but the small subtraction absorbs rounding in the
  // division: a quotient of 30.0000000001 gives 30 frames, 30.2 gives 31, and 0 seconds gives
  // none.
  RunFrames(world, static_cast<int64_t>(std::ceil(s / step - 1e-9)));
  return FramesAnswer();
}

Json ObjectsCommand(engine::World& world, const Json& req) {
  Json answer;
  // Whether a key is present decides which filters apply, not its value, so a key of the wrong
  // kind is reported below instead of being ignored.
  const bool byType = req.contains("component"), byName = req.contains("name");
  if (!byType && !byName)
    return Fail("\"component\" (a component type) or \"name\" (a name, * and ? allowed) is required");
  std::string type, pattern;
  if (byType && !NeedString(req, "component", type, answer)) return answer;
  if (byName && !NeedString(req, "name", pattern, answer)) return answer;
  // A misspelt type is an error, whereas a known type or a name that matches nothing answers ok
  // with an empty list.
  if (byType && !engine::Registry::Find(type)) return Fail("no component type " + type);
  // Checked before the next line because value() throws when the key is there with another type.
  // Without "active", inactive objects are listed too.
  if (req.contains("active") && !req["active"].is_boolean()) return Fail("\"active\" must be true or false");
  const bool activeOnly = req.value("active", false);
  std::vector<std::string> paths;
  world.ForEachRoot([&](engine::Object& root) {
    CollectObjects(root, byType ? &type : nullptr, byName ? &pattern : nullptr, activeOnly, paths);
  });
  return {{"ok", true}, {"paths", paths}};
}

Json ScreenshotCommand(engine::World&, const Json& req) {
  Json answer;
  std::string file;
  if (!NeedString(req, "file", file, answer)) return answer;
  // Empty unless a window session has installed a host, so a headless run gets this explanation
  // instead of a call on an empty function.
  if (!Host().screenshot)
    return Fail("screenshot needs the game window: run --automation without --headless, with a display");
  std::string error;
  int width = 0, height = 0;
  if (!Host().screenshot(file, error, width, height)) return Fail(error);
  return {{"ok", true}, {"file", file}, {"width", width}, {"height", height}};
}

Json LoadCommand(engine::World& world, const Json& req) {
  std::string scene;
  Json answer;
  if (!NeedString(req, "scene", scene, answer)) return answer;
  // Cleared first so that whatever is captured afterwards belongs to this load; the last such line
  // becomes the error text if the load fails.
  engine::Log::ClearCaptured();
  if (!world.LoadSceneNow(scene)) {
    const auto& lines = engine::Log::Captured();
    return Fail(lines.empty() ? "could not load " + scene : lines.back());
  }
  return SceneInfo(world);
}

// Serves both `find` and `active`. Without "value", `active` only reads and answers just as `find`
// does.
Json FindCommand(engine::World& world, const Json& req, bool setActive) {
  std::string path;
  Json answer;
  if (!NeedString(req, "path", path, answer)) return answer;
  engine::Object* o = world.Find(path);
  if (setActive && req.contains("value")) {
    // A missing object is a failure only when there is something to write; a plain query reports
    // exists false with ok true.
    if (!o) return Fail("no object " + path);
    if (!req["value"].is_boolean()) return Fail("\"value\" must be true or false");
    o->SetActive(req["value"].get<bool>());
  }
  if (!o) return {{"ok", true}, {"exists", false}};
  // Read after SetActive, so the flags show the state the change led to.
  return {{"ok", true},
          {"exists", true},
          {"activeSelf", o->activeSelf()},
          {"activeInHierarchy", o->activeInHierarchy()},
          {"tag", o->tag}};
}

Json GetSetCommand(engine::World& world, const Json& req, bool set) {
  Json answer;
  engine::Component* c = FindComponent(world, req, answer);
  if (!c) return answer;
  std::string field;
  if (!NeedString(req, "field", field, answer)) return answer;
  // "enabled" is answered by the component itself, ahead of the field table, so a registered field
  // of that name could not be reached from here.
  if (field == "enabled") {
    if (set) {
      if (!req.contains("value") || !req["value"].is_boolean()) return Fail("\"value\" must be true or false");
      c->SetEnabled(req["value"].get<bool>());
    }
    return {{"ok", true}, {"value", c->enabled()}};
  }
  const engine::FieldInfo* f = c->type().FindField(field);
  if (!f) return Fail(c->type().name + " has no field " + field);
  if (set) {
    if (!req.contains("value")) return Fail("\"value\" is required");
    // The setter reports trouble as text; an empty string means the value was taken.
    if (auto err = f->set(*c, req["value"], nullptr); !err.empty()) return Fail(field + ": " + err);
  }
  // The field is read again after a write instead of echoing the request, so the caller sees what
  // the component now holds.
  return {{"ok", true}, {"value", Readable(world, f->get(*c))}};
}

// Objects and components go at the end of the frame, as a game's own Destroy does: until then
// `find` still sees them.
Json DestroyCommand(engine::World& world, const Json& req) {
  Json answer;
  // The mere presence of "component" picks this branch. If its value is not text or names a
  // component the object lacks, the command fails and the object itself is left alone.
  if (req.contains("component")) {
    engine::Component* c = FindComponent(world, req, answer);
    if (!c) return answer;
    world.Destroy(c);
    return {{"ok", true}};
  }
  std::string path;
  if (!NeedString(req, "path", path, answer)) return answer;
  engine::Object* o = world.Find(path);
  if (!o) return Fail("no object " + path);
  world.Destroy(o);
  return {{"ok", true}};
}

Json CallCommand(engine::World& world, const Json& req) {
  Json answer;
  engine::Component* c = FindComponent(world, req, answer);
  if (!c) return answer;
  std::string handler;
  if (!NeedString(req, "handler", handler, answer)) return answer;
  const engine::HandlerInfo* h = c->type().FindHandler(handler);
  if (!h) return Fail(c->type().name + " has no handler " + handler);
  // A request without "arg" hands the handler a null value. Text returned by the handler is its
  // error, as with field setters.
  if (auto err = h->call(*c, req.value("arg", Json(nullptr))); !err.empty()) return Fail(handler + ": " + err);
  return {{"ok", true}};
}

Json StaticCommand(engine::World&, const Json& req) {
  std::string cls, field;
  Json answer;
  if (!NeedString(req, "class", cls, answer) || !NeedString(req, "field", field, answer)) return answer;
  const engine::StaticFieldInfo* f = engine::Statics::Find(cls, field);
  if (!f) return Fail("no class-level field " + cls + "." + field);
  if (req.contains("value"))
    if (auto err = f->set(req["value"]); !err.empty()) return Fail(cls + "." + field + ": " + err);
  // Unlike an instance field, the value goes out as the getter gives it, without passing through
  // Readable.
  return {{"ok", true}, {"value", f->get()}};
}

Json PrefGetCommand(engine::World&, const Json& req) {
  std::string key;
  Json answer;
  if (!NeedString(req, "key", key, answer)) return answer;
  return PrefValue(key);
}

Json PrefSetCommand(engine::World&, const Json& req) {
  std::string key;
  Json answer;
  if (!NeedString(req, "key", key, answer)) return answer;
  if (!req.contains("value")) return Fail("\"value\" is required");
  const Json& v = req["value"];
  std::string type;
  if (req.contains("type")) {
    if (!req["type"].is_string()) return Fail("\"type\" must be the text int, float or string");
    type = req["type"].get<std::string>();
  }
  // An explicit type wins; otherwise the JSON kind decides, so 5 is stored as an int and 5.0 as a
  // float, while 5.0 with type "int" is stored as the int 5. An empty "type" counts as none given.
  if (type == "int" || (type.empty() && v.is_number_integer())) {
    // A stored int is 32 bits: a value that does not fit is refused rather than wrapped round.
    if (!v.is_number() || v.is_boolean()) return Fail("an int value must be a number");
    // A double holds each 32-bit integer exactly, so the range test below has no rounding at its
    // edges: 2147483647 passes and 2147483648 is refused.
    const double d = v.get<double>();
    if (!(d >= INT_MIN && d <= INT_MAX) || (v.is_number_float() && d != std::trunc(d)))
      return Fail("an int value must be a whole number from " + std::to_string(INT_MIN) + " to " +
                  std::to_string(INT_MAX));
    engine::Prefs::SetInt(key, v.is_number_unsigned() ? static_cast<int>(v.get<uint64_t>()) : static_cast<int>(d));
  } else if (type == "float" || (type.empty() && v.is_number_float())) {
    if (!v.is_number() || v.is_boolean()) return Fail("a float value must be a number");
    const double d = v.get<double>();
    // Tested after narrowing, because 1e39 is a finite double but lies beyond the largest float,
    // about 3.4e38.
    if (!std::isfinite(static_cast<float>(d))) return Fail("a float value must be a finite number a float can hold");
    engine::Prefs::SetFloat(key, static_cast<float>(d));
  } else if (type == "string" || (type.empty() && v.is_string())) {
    if (!v.is_string()) return Fail("a string value must be text");
    engine::Prefs::SetString(key, v.get<std::string>());
  } else if (!type.empty()) {
    return Fail("\"type\" must be int, float or string, got \"" + type + "\"");
  } else {
    // Reached when no type is given and the value is null, true or false, an array or an object.
    return Fail("\"value\" must be a number or text (or give \"type\": int, float or string)");
  }
  // Answers from the store, not from the request, so the caller sees the kind and precision kept:
  // 0.1 stored as a float reads back as about 0.100000001.
  return PrefValue(key);
}

Json PrefDeleteCommand(engine::World&, const Json& req) {
  std::string key;
  Json answer;
  if (!NeedString(req, "key", key, answer)) return answer;
  engine::Prefs::DeleteKey(key);
  return {{"ok", true}};
}

// A bot that flushes must learn when nothing reached the disk: a full disk says what the file
// said, and a store with no file (a read-only data folder) says so instead of passing for saved.
Json PrefFlushCommand(engine::World&, const Json&) {
  if (!engine::Prefs::persistent()) {
    Json answer = Fail("the store is kept in memory only: " + engine::Prefs::memoryOnlyReason());
    // Dispatch copies keys that stand beside "error" into the final answer, so a caller can test
    // this flag instead of the wording.
    answer["memoryOnly"] = true;
    return answer;
  }
  std::string why;
  if (!engine::Prefs::Save(why)) return Fail("the store could not be written: " + why);
  return {{"ok", true}};
}

Json LogCommand(engine::World&, const Json&) {
  Json lines = Json::array();
  // Draining takes the lines out of the log's buffer, so two callers sharing a session would each
  // see only part of them.
  for (auto& l : engine::Log::Drain()) lines.push_back(l);
  return {{"ok", true}, {"lines", lines}};
}

Json HelpCommand(engine::World&, const Json&) {
  Json cmds = Json::object();
  // Lists the whole registry, so commands registered by other modules appear beside the built-in
  // ones.
  for (auto& [name, help] : engine::AutomationCommands::List()) cmds[name] = help;
  return {{"ok", true}, {"commands", cmds}};
}

Json QuitCommand(engine::World& world, const Json&) {
  world.RequestQuit();
  return {{"ok", true}};
}

// Runs once, from HandleCommand, so the registry lacks these commands until the first request is
// handled. The lambdas give handlers shared by two commands their read or write flag, or adapt a
// helper that takes no request. The help texts are what `help` sends to callers and should change
// along with the handlers.
void RegisterBuiltins() {
  using engine::AutomationCommands;
  using engine::World;
  AutomationCommands::Register("frames", "frames {n}: run n frames; answers frame, time (game seconds), realtime",
                               FramesCommand);
  AutomationCommands::Register(
      "seconds", "seconds {s}: run as many frames as make s seconds of real time; answers as frames", SecondsCommand);
  AutomationCommands::Register("load", "load {scene}: load the scene now; answers scene, buildIndex", LoadCommand);
  AutomationCommands::Register("scene", "scene {}: the loaded scene; answers scene, buildIndex",
                               [](World& w, const Json&) { return SceneInfo(w); });
  AutomationCommands::Register(
      "objects",
      "objects {component, name, active}: paths of the objects carrying a component type and/or "
      "whose name matches (* and ?), in load order; answers paths",
      ObjectsCommand);
  AutomationCommands::Register(
      "screenshot",
      "screenshot {file}: save the frame drawn last as PNG (game window only); answers file, width, height",
      ScreenshotCommand);
  AutomationCommands::Register(
      "find", "find {path}: whether an object is there; answers exists, activeSelf, activeInHierarchy, tag",
      [](World& w, const Json& r) { return FindCommand(w, r, false); });
  AutomationCommands::Register("active",
                               "active {path, value}: set an object's active flag when value is given; answers as find",
                               [](World& w, const Json& r) { return FindCommand(w, r, true); });
  AutomationCommands::Register(
      "get", "get {path, component, field}: read a field (references as paths, enabled too); answers value",
      [](World& w, const Json& r) { return GetSetCommand(w, r, false); });
  AutomationCommands::Register("set", "set {path, component, field, value}: write a field; answers value as read back",
                               [](World& w, const Json& r) { return GetSetCommand(w, r, true); });
  AutomationCommands::Register("call", "call {path, component, handler, arg}: call a registered handler", CallCommand);
  AutomationCommands::Register(
      "destroy", "destroy {path, component}: destroy the object, or only its component when one is named, at frame end",
      DestroyCommand);
  AutomationCommands::Register(
      "static", "static {class, field, value}: read, or write when value is given, a class-level field; answers value",
      StaticCommand);
  AutomationCommands::Register("pref.get",
                               "pref.get {key}: read a stored value; answers exists, type (int, float, string), value",
                               PrefGetCommand);
  AutomationCommands::Register(
      "pref.set", "pref.set {key, value, type}: store a value (not flushed); answers as pref.get", PrefSetCommand);
  AutomationCommands::Register("pref.delete", "pref.delete {key}: remove a stored value", PrefDeleteCommand);
  AutomationCommands::Register(
      "pref.flush",
      "pref.flush {}: write pending changes to the file; a store kept in memory only answers memoryOnly and why",
      PrefFlushCommand);
  AutomationCommands::Register("log", "log {}: the log lines since the last log; answers lines", LogCommand);
  AutomationCommands::Register("help", "help {}: every command with its line of help; answers commands", HelpCommand);
  AutomationCommands::Register("quit", "quit {}: end the driver; the process exits 0", QuitCommand);
}

Json Dispatch(engine::World& world, const Json& req, bool& quit) {
  if (!req.is_object()) return Fail("a command is a JSON object");
  std::string cmd;
  Json answer;
  if (!NeedString(req, "cmd", cmd, answer)) return answer;
  const auto* handler = engine::AutomationCommands::Find(cmd);
  if (!handler) return Fail("unknown command " + cmd + " (try {\"cmd\":\"help\"})");
  Json result = (*handler)(world, req);
  // Set only after the handler has returned, so a quit whose handler throws does not end the
  // session through this flag.
  if (cmd == "quit") quit = true;
  // The "error" key alone marks a failure: a handler that returns only {"error":"x"} is answered
  // with ok false added.
  if (result.is_object() && result.contains("error")) {
    Json out = Fail(result["error"].is_string() ? result["error"].get<std::string>() : result["error"].dump());
    for (const auto& [key, value] : result.items())  // what the failure says beside its text
      if (key != "ok" && key != "error") out[key] = value;
    return out;
  }
  Json out = {{"ok", true}};
  // The handler's keys are laid over the default, so {"count":3} becomes {"ok":true,"count":3}. A
  // result that is not an object is dropped and the answer is just ok true.
  if (result.is_object()) out.update(result);
  if (!out["ok"].is_boolean()) out["ok"] = true;
  return out;
}

}  // namespace

Json HandleCommand(engine::World& world, const Json& req, bool& quit) {
  // A static local is initialised once per process, so later requests skip the registration; the
  // comma expression runs the call and yields true.
  static const bool registered = (RegisterBuiltins(), true);
  (void)registered;
  try {
    // The catch below turns an exception into an answer but undoes nothing: changes a handler made
    // before it threw stay in the world.
    return Dispatch(world, req, quit);
  } catch (const std::exception& e) {
    // A request no check foresaw is still only a failed request, never the end of the session.
    return Fail(std::string("the request could not be carried out: ") + e.what());
  }
}

std::string AnswerLine(engine::World& world, const std::string& line, bool& quit) {
  Json answer;
  // Counted on the text without building anything: a value nested far deeper than any command needs
  // would overflow the stack when copied or written out.
  if (engine::JsonNesting(line) > kMaxRequestDepth) {
    answer = Fail("the request nests deeper than " + std::to_string(kMaxRequestDepth) + " levels");
  } else {
    // With exceptions turned off, bad text yields a discarded value that the next test catches.
    // This matters because parsing happens outside HandleCommand's try block.
    const Json req = Json::parse(line, nullptr, false);
    if (req.is_discarded()) {
      // Only the first 200 bytes are quoted, to keep the answer short. The cut may fall inside a
      // UTF-8 character, which the replacing dump below tolerates.
      answer = Fail("not valid JSON: " + line.substr(0, 200));
    } else {
      answer = HandleCommand(world, req, quit);
      // Echoes the caller's id, whatever its JSON kind, on failed commands too, so answers can be
      // paired with requests. Text that does not parse or nests too deep is answered without one.
      if (req.is_object() && req.contains("id")) answer["id"] = req["id"];
    }
  }
  // Indent -1 keeps the answer on one line, and line breaks inside strings are escaped, so one
  // answer is one line. Invalid UTF-8 is replaced rather than thrown on.
  return answer.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The host's functions may capture the caller's locals, such as a window, so the caller must set
// an empty host before those go away. An empty host returns RunFrames to the world's own frames.
void SetFrameHost(FrameHost host) { Host() = std::move(host); }

int RunAutomation(engine::World& world, std::istream& in, std::ostream& out) {
  std::string line;
  bool quit = false;
  // Both quit conditions are tested before the read, so the loop does not wait for another line
  // once the session is to end.
  while (!quit && !world.quitRequested() && std::getline(in, line)) {
    // Blank lines, including a lone carriage return, get no answer, so a caller should not count
    // them when matching answers to input.
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    out << AnswerLine(world, line, quit) << '\n';
    // A caller at the other end of a pipe waits for this answer before sending more, so it must
    // not stay in the buffer. Flushing also brings a write error to light in time for the test
    // below.
    out.flush();
    // Nobody reads the answers any more (the reader went away): the session is over, and the
    // game shuts down in order rather than running on unheard.
    if (!out) {
      engine::Log::Write("automation: standard output is closed; ending the session");
      break;
    }
  }
  // End of input, a quit and a closed output all count as a normal end; failed commands show only
  // in their answers.
  return 0;
}

}  // namespace app
