#pragma once
// The JSON-lines automation driver: one command object per input line, one answer line each.
#include <iosfwd>

#include "engine/core/reflection.h"

namespace engine { class World; }

namespace app {

// Answers one request (also used by tests without a process in between).
engine::Json HandleCommand(engine::World& world, const engine::Json& request, bool& quit);
// Reads commands until end of input or `quit`; returns the process exit code.
int RunAutomation(engine::World& world, std::istream& in, std::ostream& out);

}  // namespace app
