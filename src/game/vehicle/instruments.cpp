/*
 * Turns shared driving values into dashboard output. The component beside the drivetrain publishes
 * the engine speed as a fraction in GameSystem::rpmrate and the needle reads it from there, while
 * the speed and gear readouts take static values of the vehicle classes. Text goes through
 * SetLabel, which leaves a label alone when its text is unchanged.
 */
#include "game/vehicle/instruments.h"

#include <charconv>

#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/reflection.h"
#include "engine/core/time.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/vehicle/drivetrain.h"
#include "engine/vehicle/vehicle_controller.h"
#include "game/localization/text_library.h"
#include "game/session/game_system.h"
#include "game/vehicle/steering_wheel.h"

VARNOK_COMPONENT(ShowSpeed, engine::Behaviour) {}

VARNOK_COMPONENT(ShowGearNum, engine::Behaviour) {
  t.Field("gearnumText", &ShowGearNum::gearnumText);
  t.Field("gearMode", &ShowGearNum::gearMode);
}

VARNOK_COMPONENT(TachomertoGS, engine::Behaviour) { t.Field("Car", &TachomertoGS::Car); }

VARNOK_COMPONENT(TachomertUI, engine::Behaviour) { t.Field("Arrow", &TachomertUI::Arrow); }

VARNOK_COMPONENT(DebugInfo, engine::Behaviour) {
  t.Field("debugText", &DebugInfo::debugText);
  t.Field("steeringWheelController", &DebugInfo::steeringWheelController);
}

namespace {

void SetLabel(engine::ui::Text* label, const std::string& value) {
  if (label && label->text != value) label->text = value;
}

void AppendNumber(std::string& out, float v) {
  char buffer[32];
  // to_chars writes no terminator but reports where it stopped, so just those characters are
  // appended; on failure the range is empty and nothing is added.
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
  out.append(buffer, ec == std::errc() ? end : buffer);
}

void AppendNumber(std::string& out, int v) {
  char buffer[16];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
  out.append(buffer, ec == std::errc() ? end : buffer);
}

}  // namespace

void ShowSpeed::OnStart() {
  SpeedText = GetComponent<engine::ui::Text>();
  if (!SpeedText)
    engine::Log::Write("ShowSpeed on " + object().name() + ": no text label on the object; speed not shown");
}

void ShowSpeed::OnTick() {
  // Ticks 1 to 7 return here; the 8th refreshes and restarts the count.
  if (++timer < kFramesPerRefresh) return;
  timer = 0;
  const int whole = engine::math::RoundToInt(engine::vehicle::VehicleController::Speed);
  Speed = static_cast<float>(whole);
  shown_.clear();
  AppendNumber(shown_, whole);  // as a whole number, so a crawl backwards never reads "-0"
  SetLabel(SpeedText, shown_);
}

void ShowGearNum::OnTick() {
  // Gear indices count reverse as 0 and neutral as 1, so nextGear 3 becomes 2 and shows "2", 1
  // becomes 0 and shows "N", and 0 becomes -1 and shows "R".
  gearnum = engine::vehicle::Drivetrain::nextGear - 1;
  if (gearnum >= 1) {
    gearnumtotext.clear();
    AppendNumber(gearnumtotext, gearnum);
  } else {
    gearnumtotext = gearnum == 0 ? "N" : "R";
  }

  Timer += engine::Time::deltaTime;
  if (Timer > 1.0f) {
    Timer = 0;
    // The mode is named in the player's language; a language without that text keeps English
    // rather than a blank readout.
    const char* entry = GameSystem::AutoTransmission == 0 ? "88" : GameSystem::AutoTransmission == 1 ? "31" : nullptr;
    // An AutoTransmission value other than 0 or 1 has no entry and keeps the last text.
    if (entry) {
      gearmode = TextLibrary::Instance().Text(entry);
      if (gearmode.empty()) gearmode = GameSystem::AutoTransmission == 0 ? "MANUAL" : "AUTO";
    }
  }

  SetLabel(gearnumText, gearnumtotext);
  SetLabel(gearMode, gearmode);
}

void TachomertoGS::OnTick() {
  const auto* drivetrain = GetComponent<engine::vehicle::Drivetrain>();
  if (!drivetrain) return;
  // An engine without a maximum would feed the needle infinity; the needle keeps its last angle.
  const float maxRpm = drivetrain->maxEngineRpm();
  // The negated test also turns away a NaN maximum, which "maxRpm <= 0" would let through.
  if (!(maxRpm > 0)) return;
  GameSystem::rpmrate = drivetrain->engineRpm() / maxRpm;
}

void TachomertUI::OnTick() {
  if (!Arrow) return;
  // Half the maximum speed gives 100 degrees and 1.5 times it gives 300; a negative rate is held
  // at 0.
  const float turn = kDegreesAtMaxRpm * engine::math::Clamp(GameSystem::rpmrate, 0.0f, kMaxRate);
  // Positive angles about the screen normal turn anticlockwise on a y-up canvas.
  Arrow->object().transform().SetRotation(engine::math::FromEuler(engine::Vec3(0, 0, -turn)));
}

void DebugInfo::OnTick() {
  if (!debugText || !steeringWheelController) return;
  // The line is rebuilt every tick, but the label is written only when a figure or the held state
  // has changed.
  line_.assign("Input value: ");
  AppendNumber(line_, steeringWheelController->GetInput());
  line_.append(" Angle value: ");
  AppendNumber(line_, steeringWheelController->GetAngle());
  line_.append(" Pressed: ");
  line_.append(steeringWheelController->isPressed() ? "True" : "False");
  SetLabel(debugText, line_);
}
