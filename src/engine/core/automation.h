#pragma once
// Commands of the JSON-lines automation driver (`varnok --automation`). The driver answers the core
// commands itself; modules add theirs here (input adds `axis`, `pointer`, ...; the ad SDK `ads`).
//
// A handler gets the whole request object and returns the fields of the answer besides "ok"; it
// reports a failure by returning {"error": "..."}. Handlers run on the main thread between frames.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/reflection.h"

namespace engine {

class World;

class AutomationCommands {
 public:
  using Handler = std::function<Json(World& world, const Json& request)>;
  static bool Register(std::string name, std::string help, Handler handler);
  static const Handler* Find(std::string_view name);
  // name -> one-line help, for docs and the `help` command.
  static std::vector<std::pair<std::string, std::string>> List();
};

}  // namespace engine
