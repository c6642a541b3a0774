#pragma once
// What the keys page calls the driving actions, the keys and the gamepad buttons, in the player's
// language: the input map knows them only by their codes. Letters, digits and the F keys keep
// their printed names; every word comes from the text library.
#include <cstddef>
#include <string>

#include "engine/input/controls.h"
#include "engine/input/input_bindings.h"

namespace keynames {

// "Throttle", "Steer left", ... for an action of engine::InputBindings::Actions().
std::string ActionName(size_t action);
// "W", "Space", "Up Arrow", "Num 5", "A", "D-pad Up", ...
std::string KeyOrButtonName(const engine::Control& control);
// The line the page shows after a key or button was pressed for `action`.
std::string BindMessage(size_t action, const engine::Control& control, const engine::BindOutcome& outcome);

}  // namespace keynames
