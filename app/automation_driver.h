#pragma once
// The JSON-lines automation driver: one command object per input line, one answer line each.
#include <iosfwd>
#include <string>

#include "engine/core/reflection.h"

namespace engine { class World; }

namespace app {

// Answers one request (also used by tests without a process in between).
engine::Json HandleCommand(engine::World& world, const engine::Json& request, bool& quit);
// Answers one line of input (a request, or text that is not one) with the line to write back.
std::string AnswerLine(engine::World& world, const std::string& line, bool& quit);
// Reads commands until end of input, `quit`, or an output nobody reads any more; returns the
// process exit code.
int RunAutomation(engine::World& world, std::istream& in, std::ostream& out);

}  // namespace app
