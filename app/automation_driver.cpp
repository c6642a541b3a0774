#include "app/automation_driver.h"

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

FrameHost& Host() {
  static FrameHost host;
  return host;
}

void RunFrames(engine::World& world, int64_t n) {
  if (!Host().step) return world.RunFrames(n);
  for (int64_t i = 0; i < n && !world.quitRequested(); ++i) Host().step();
}

// Shell-style name patterns: '*' any run of characters, '?' one character; anything else itself.
bool NameMatches(std::string_view pattern, std::string_view name) {
  size_t p = 0, n = 0, star = std::string_view::npos, mark = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++p, ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// Depth first, parents before children, in the order the objects were loaded.
void CollectObjects(engine::Object& o, const std::string* type, const std::string* pattern, bool activeOnly,
                    std::vector<std::string>& out) {
  if (o.destroyed()) return;
  const bool match = (!type || o.GetComponent(*type)) && (!pattern || NameMatches(*pattern, o.name())) &&
                     (!activeOnly || o.activeInHierarchy());
  if (match) out.push_back(o.Path());
  for (const auto& child : o.children()) CollectObjects(*child, type, pattern, activeOnly, out);
}

Json Fail(const std::string& why) { return {{"ok", false}, {"error", why}}; }

// Bounds a single command's work so a typo cannot hang a test run for hours of virtual time.
constexpr int64_t kMaxFramesPerCommand = 10'000'000;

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
  if (v.is_object() && v.size() == 1 && v.contains("$id")) {
    engine::Object* o = world.FindById(v["$id"].get<uint64_t>());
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

engine::Component* FindComponent(engine::World& world, const Json& req, Json& answer, engine::Object** objOut = nullptr) {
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
  return {{"ok", true}, {"scene", s ? s->name() : ""}, {"buildIndex", s ? s->buildIndex() : -1}};
}

Json PrefValue(const std::string& key) {
  if (!engine::Prefs::HasKey(key)) return {{"ok", true}, {"exists", false}, {"value", nullptr}};
  // A key holds one kind; reading it as another gives the default, which tells the kind apart.
  const int asInt = engine::Prefs::GetInt(key, INT_MIN);
  if (asInt != INT_MIN || engine::Prefs::GetInt(key, INT_MAX) != INT_MAX)
    return {{"ok", true}, {"exists", true}, {"type", "int"}, {"value", asInt}};
  const float asFloat = engine::Prefs::GetFloat(key, NAN);
  if (!std::isnan(asFloat)) return {{"ok", true}, {"exists", true}, {"type", "float"}, {"value", asFloat}};
  return {{"ok", true}, {"exists", true}, {"type", "string"}, {"value", engine::Prefs::GetString(key)}};
}

}  // namespace

Json HandleCommand(engine::World& world, const Json& req, bool& quit) {
  if (!req.is_object()) return Fail("a command is a JSON object");
  std::string cmd;
  Json answer;
  if (!NeedString(req, "cmd", cmd, answer)) return answer;

  if (cmd == "frames" || cmd == "seconds") {
    int64_t n = 0;
    if (cmd == "frames") {
      if (!req.contains("n") || !req["n"].is_number_integer() || req["n"].get<int64_t>() < 0)
        return Fail("\"n\" (whole number of frames, 0 or more) is required");
      n = req["n"].get<int64_t>();
    } else {
      if (!req.contains("s") || !req["s"].is_number() || req["s"].get<double>() < 0)
        return Fail("\"s\" (seconds, 0 or more) is required");
      n = static_cast<int64_t>(std::ceil(req["s"].get<double>() / world.config().virtualFrameSeconds - 1e-9));
    }
    if (n > kMaxFramesPerCommand) return Fail("at most " + std::to_string(kMaxFramesPerCommand) + " frames per command");
    RunFrames(world, n);
    return {{"ok", true}, {"frame", engine::Time::frameCount}, {"time", engine::Time::time},
            {"realtime", engine::Time::realtimeSinceStartup}};
  }
  if (cmd == "load") {
    std::string scene;
    if (!NeedString(req, "scene", scene, answer)) return answer;
    engine::Log::ClearCaptured();
    if (!world.LoadSceneNow(scene)) {
      const auto& lines = engine::Log::Captured();
      return Fail(lines.empty() ? "could not load " + scene : lines.back());
    }
    return SceneInfo(world);
  }
  if (cmd == "scene") return SceneInfo(world);
  if (cmd == "objects") {
    const bool byType = req.contains("component"), byName = req.contains("name");
    if (!byType && !byName) return Fail("\"component\" (a component type) or \"name\" (a name, * and ? allowed) is required");
    std::string type, pattern;
    if (byType && !NeedString(req, "component", type, answer)) return answer;
    if (byName && !NeedString(req, "name", pattern, answer)) return answer;
    if (byType && !engine::Registry::Find(type)) return Fail("no component type " + type);
    const bool activeOnly = req.value("active", false);
    std::vector<std::string> paths;
    world.ForEachRoot([&](engine::Object& root) {
      CollectObjects(root, byType ? &type : nullptr, byName ? &pattern : nullptr, activeOnly, paths);
    });
    return {{"ok", true}, {"paths", paths}};
  }
  if (cmd == "screenshot") {
    std::string file;
    if (!NeedString(req, "file", file, answer)) return answer;
    if (!Host().screenshot) return Fail("screenshot needs the game window: run --automation without --headless, with a display");
    std::string error;
    int width = 0, height = 0;
    if (!Host().screenshot(file, error, width, height)) return Fail(error);
    return {{"ok", true}, {"file", file}, {"width", width}, {"height", height}};
  }
  if (cmd == "find" || cmd == "active") {
    std::string path;
    if (!NeedString(req, "path", path, answer)) return answer;
    engine::Object* o = world.Find(path);
    if (cmd == "active" && req.contains("value")) {
      if (!o) return Fail("no object " + path);
      if (!req["value"].is_boolean()) return Fail("\"value\" must be true or false");
      o->SetActive(req["value"].get<bool>());
    }
    if (!o) return {{"ok", true}, {"exists", false}};
    return {{"ok", true}, {"exists", true}, {"activeSelf", o->activeSelf()},
            {"activeInHierarchy", o->activeInHierarchy()}, {"tag", o->tag}};
  }
  if (cmd == "get" || cmd == "set") {
    engine::Component* c = FindComponent(world, req, answer);
    if (!c) return answer;
    std::string field;
    if (!NeedString(req, "field", field, answer)) return answer;
    if (field == "enabled") {
      if (cmd == "set") {
        if (!req.contains("value") || !req["value"].is_boolean()) return Fail("\"value\" must be true or false");
        c->SetEnabled(req["value"].get<bool>());
      }
      return {{"ok", true}, {"value", c->enabled()}};
    }
    const engine::FieldInfo* f = c->type().FindField(field);
    if (!f) return Fail(c->type().name + " has no field " + field);
    if (cmd == "set") {
      if (!req.contains("value")) return Fail("\"value\" is required");
      if (auto err = f->set(*c, req["value"], nullptr); !err.empty()) return Fail(field + ": " + err);
    }
    return {{"ok", true}, {"value", Readable(world, f->get(*c))}};
  }
  if (cmd == "call") {
    engine::Component* c = FindComponent(world, req, answer);
    if (!c) return answer;
    std::string handler;
    if (!NeedString(req, "handler", handler, answer)) return answer;
    const engine::HandlerInfo* h = c->type().FindHandler(handler);
    if (!h) return Fail(c->type().name + " has no handler " + handler);
    if (auto err = h->call(*c, req.value("arg", Json(nullptr))); !err.empty()) return Fail(handler + ": " + err);
    return {{"ok", true}};
  }
  if (cmd == "static") {
    std::string cls, field;
    if (!NeedString(req, "class", cls, answer) || !NeedString(req, "field", field, answer)) return answer;
    const engine::StaticFieldInfo* f = engine::Statics::Find(cls, field);
    if (!f) return Fail("no class-level field " + cls + "." + field);
    if (req.contains("value"))
      if (auto err = f->set(req["value"]); !err.empty()) return Fail(cls + "." + field + ": " + err);
    return {{"ok", true}, {"value", f->get()}};
  }
  if (cmd == "pref.get" || cmd == "pref.set" || cmd == "pref.delete") {
    std::string key;
    if (!NeedString(req, "key", key, answer)) return answer;
    if (cmd == "pref.delete") {
      engine::Prefs::DeleteKey(key);
      return {{"ok", true}};
    }
    if (cmd == "pref.set") {
      if (!req.contains("value")) return Fail("\"value\" is required");
      const Json& v = req["value"];
      const std::string type = req.value("type", std::string());
      if (type == "int" || (type.empty() && v.is_number_integer())) {
        if (!v.is_number()) return Fail("an int value must be a number");
        engine::Prefs::SetInt(key, v.get<int>());
      } else if (type == "float" || (type.empty() && v.is_number_float())) {
        if (!v.is_number()) return Fail("a float value must be a number");
        engine::Prefs::SetFloat(key, v.get<float>());
      } else if (type == "string" || (type.empty() && v.is_string())) {
        if (!v.is_string()) return Fail("a string value must be text");
        engine::Prefs::SetString(key, v.get<std::string>());
      } else {
        return Fail("\"value\" must be a number or text (or give \"type\": int, float or string)");
      }
    }
    return PrefValue(key);
  }
  if (cmd == "pref.flush") return {{"ok", engine::Prefs::Save()}};
  if (cmd == "log") {
    Json lines = Json::array();
    for (auto& l : engine::Log::Drain()) lines.push_back(l);
    return {{"ok", true}, {"lines", lines}};
  }
  if (cmd == "help") {
    Json cmds = Json::object();
    for (const char* c : {"frames", "seconds", "load", "scene", "objects", "screenshot", "find", "active", "get", "set", "call", "static",
                          "pref.get", "pref.set", "pref.delete", "pref.flush", "log", "quit", "help"})
      cmds[c] = "see docs/automation.md";
    for (auto& [name, help] : engine::AutomationCommands::List()) cmds[name] = help;
    return {{"ok", true}, {"commands", cmds}};
  }
  if (cmd == "quit") {
    quit = true;
    return {{"ok", true}};
  }
  if (const auto* handler = engine::AutomationCommands::Find(cmd)) {
    Json result;
    try {
      result = (*handler)(world, req);
    } catch (const std::exception& e) {
      return Fail(cmd + ": " + e.what());
    }
    if (result.is_object() && result.contains("error")) return Fail(result["error"].is_string() ? result["error"].get<std::string>() : result["error"].dump());
    Json out = {{"ok", true}};
    if (result.is_object()) out.update(result);
    return out;
  }
  return Fail("unknown command " + cmd + " (try {\"cmd\":\"help\"})");
}

void SetFrameHost(FrameHost host) { Host() = std::move(host); }

int RunAutomation(engine::World& world, std::istream& in, std::ostream& out) {
  std::string line;
  bool quit = false;
  while (!quit && !world.quitRequested() && std::getline(in, line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    Json answer;
    const Json req = Json::parse(line, nullptr, false);
    if (req.is_discarded()) answer = Fail("not valid JSON: " + line.substr(0, 200));
    else {
      answer = HandleCommand(world, req, quit);
      if (req.is_object() && req.contains("id")) answer["id"] = req["id"];
    }
    out << answer.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
    out.flush();
  }
  return 0;
}

}  // namespace app
