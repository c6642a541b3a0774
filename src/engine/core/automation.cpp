/*
 * Keeps one map from command name to help and handler, which Register fills and Find and List
 * read.
 */
#include "engine/core/automation.h"

#include <map>

namespace engine {
namespace {
struct Entry {
  std::string help;
  AutomationCommands::Handler handler;
};
std::map<std::string, Entry, std::less<>>& Commands() {
  // Built on first use, so Register can run during another file's static initialisation.
  static std::map<std::string, Entry, std::less<>> commands;
  return commands;
}
}  // namespace

bool AutomationCommands::Register(std::string name, std::string help, Handler handler) {
  // Registering a name again replaces its earlier help and handler.
  Commands()[std::move(name)] = {std::move(help), std::move(handler)};
  return true;
}

const AutomationCommands::Handler* AutomationCommands::Find(std::string_view name) {
  auto it = Commands().find(name);
  return it == Commands().end() ? nullptr : &it->second.handler;
}

std::vector<std::pair<std::string, std::string>> AutomationCommands::List() {
  std::vector<std::pair<std::string, std::string>> out;
  // Map order makes the list sorted by name.
  for (const auto& [name, e] : Commands()) out.emplace_back(name, e.help);
  return out;
}

}  // namespace engine
