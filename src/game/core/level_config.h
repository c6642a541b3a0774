#pragma once
// Picks one of a level scene's two layouts by the argument of the catalogue entry the level was
// started from: argument 1 shows the first, anything else the second.
#include <string_view>

#include "engine/core/behaviour.h"

class LevelConfig : public engine::Behaviour {
 public:
  engine::Ref<engine::Object> m_p1;  // editor-set: the layout of argument 1
  engine::Ref<engine::Object> m_p2;  // editor-set: the layout of every other argument

  // The argument as a decimal integer; a text that is empty or not a whole number reads as 0.
  static int ParseArgument(std::string_view text);

  void OnCreate() override;
};
