#pragma once
// Checks every caption of a loaded scene as a player would read it: inside its box at the
// current screen size (the drawn size may shrink to fit) and drawn with real glyphs only.
#include <string>
#include <vector>

#include "engine/core/world.h"

namespace captiontest {

struct CaptionFault {
  std::string path;
  std::string text;
  std::string what;
};

// Every active text label of the world's scenes.
std::vector<CaptionFault> CheckCaptions(engine::World& world);
std::string Describe(const std::vector<CaptionFault>& faults);

}  // namespace captiontest
