#pragma once
// The JSON-lines automation driver: one command object per input line, one answer line each.
#include <functional>
#include <iosfwd>
#include <string>

#include "engine/core/reflection.h"

namespace engine {
class World;
}

namespace app {

// How frames are run when a window shows them: `step` runs one frame and draws it, `screenshot`
// writes the last drawn frame as PNG (false with `error` when it cannot). Without a host the
// driver runs the world's frames itself and has no picture to save.
struct FrameHost {
  std::function<void()> step;
  std::function<bool(const std::string& file, std::string& error, int& width, int& height)> screenshot;
};
void SetFrameHost(FrameHost host);

// Answers one request (also used by tests without a process in between).
engine::Json HandleCommand(engine::World& world, const engine::Json& request, bool& quit);
// Answers one line of input (a request, or text that is not one) with the line to write back.
std::string AnswerLine(engine::World& world, const std::string& line, bool& quit);
// Reads commands until end of input, `quit`, or an output nobody reads any more; returns the
// process exit code.
int RunAutomation(engine::World& world, std::istream& in, std::ostream& out);

}  // namespace app
