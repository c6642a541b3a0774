/*
 * Feeds on-screen buttons and device tilt into GameSystem's touch channels, its gear requests and
 * the drivetrain's next gear. Press and release handlers, registered by name, tint the button and
 * set a value. Pedal and tilt components rewrite their channels every tick, while the steering
 * buttons write only on a press or release. Several components share a channel, so the last write
 * counts.
 */
#include "game/vehicle/touch_controls.h"

#include "engine/core/math.h"
#include "engine/core/reflection.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/ui/graphic.h"
#include "engine/vehicle/drivetrain.h"
#include "game/session/game_system.h"

using engine::vehicle::Drivetrain;

VARNOK_COMPONENT(TouchButton, engine::Behaviour) { t.Field("colorimage", &TouchButton::colorimage); }

VARNOK_COMPONENT(MoveUpUI, TouchButton) {
  t.Handler("MoveUp", &MoveUpUI::MoveUp);
  t.Handler("NoMove", &MoveUpUI::NoMove);
}
VARNOK_COMPONENT(MoveDownUI, TouchButton) {
  t.Handler("MoveDown", &MoveDownUI::MoveDown);
  t.Handler("NoMove", &MoveDownUI::NoMove);
}
VARNOK_COMPONENT(SteerLeftUI, TouchButton) {
  t.Handler("SteerLeft", &SteerLeftUI::SteerLeft);
  t.Handler("NoSteer", &SteerLeftUI::NoSteer);
}
VARNOK_COMPONENT(SteerRightUI, TouchButton) {
  t.Handler("SteerRight", &SteerRightUI::SteerRight);
  t.Handler("NoSteer", &SteerRightUI::NoSteer);
}
VARNOK_COMPONENT(GearUpUI, TouchButton) {
  t.Handler("GearUp", &GearUpUI::GearUp);
  t.Handler("NoGearUp", &GearUpUI::NoGearUp);
}
VARNOK_COMPONENT(GearDownUI, TouchButton) {
  t.Handler("GearDown", &GearDownUI::GearDown);
  t.Handler("NoGearDown", &GearDownUI::NoGearDown);
}
VARNOK_COMPONENT(GearsDirectionForward, TouchButton) { t.Handler("GearForward", &GearsDirectionForward::GearForward); }
VARNOK_COMPONENT(GearsDirectionBackward, TouchButton) {
  t.Handler("GearBackward", &GearsDirectionBackward::GearBackward);
}
VARNOK_COMPONENT(SteerAccelerationMobileCarControl, engine::Behaviour) {
  t.Field("SteerMultiplier", &SteerAccelerationMobileCarControl::SteerMultiplier);
}
VARNOK_COMPONENT(MoveMobileCarControl, engine::Behaviour) {}

// Subclasses that override OnStart must call this one, or image_ stays unset and Tint and White do
// nothing.
void TouchButton::OnStart() { image_ = GetComponent<engine::ui::Image>(); }
void TouchButton::Tint() {
  if (image_) image_->color = colorimage;
}
void TouchButton::White() {
  if (image_) image_->color = engine::Color::White();
}

// The pedals are on/off; the truck's own smoothing makes the response gradual. Once the finish
// menu is due they give nothing, held or not.
void MoveUpUI::MoveUp() {
  Tint();
  buttonpress = 1;
}
void MoveUpUI::NoMove() {
  White();
  buttonpress = 0;
}
// buttonpress survives the finish check, so a pedal still held works again if LevelFinishedGS
// returns to 0.
void MoveUpUI::OnTick() { GameSystem::TouchThrottleGS = GameSystem::LevelFinishedGS != 0 ? 0.0f : buttonpress; }

void MoveDownUI::MoveDown() {
  Tint();
  buttonpress = 1;
}
void MoveDownUI::NoMove() {
  White();
  buttonpress = 0;
}
void MoveDownUI::OnTick() { GameSystem::TouchBrakeGS = GameSystem::LevelFinishedGS != 0 ? 0.0f : buttonpress; }

void SteerLeftUI::SteerLeft() {
  Tint();
  // Full lock at once, written a single time; the value stays in the channel until something else
  // writes there.
  GameSystem::TouchSteerGS = -1;
}
void SteerLeftUI::NoSteer() {
  White();
  GameSystem::TouchSteerGS = 0;
}
void SteerRightUI::SteerRight() {
  Tint();
  GameSystem::TouchSteerGS = 1;
}
void SteerRightUI::NoSteer() {
  White();
  GameSystem::TouchSteerGS = 0;
}

// A request stays up until the input provider takes it; pressing again meanwhile adds nothing,
// and letting go first withdraws it.
void GearUpUI::GearUp() {
  // Leaves before the tint as well, so a repeated press changes nothing while the request is up.
  if (GameSystem::GearUp) return;
  Tint();
  GameSystem::GearUp = true;
}
void GearUpUI::NoGearUp() {
  White();
  GameSystem::GearUp = false;
}
void GearDownUI::GearDown() {
  if (GameSystem::GearDown) return;
  Tint();
  GameSystem::GearDown = true;
}
void GearDownUI::NoGearDown() {
  White();
  GameSystem::GearDown = false;
}

void GearsDirectionForward::OnStart() {
  // Fetches the image first, since Tint needs it.
  TouchButton::OnStart();
  Tint();
}
void GearsDirectionForward::GearForward() {
  // A pending gear-down request blocks the change of direction, and the button keeps its colour.
  if (GameSystem::GearDown) return;
  Tint();
  Drivetrain::nextGear = engine::vehicle::Gearbox::kFirst;
}
void GearsDirectionForward::OnTick() {
  // The two direction buttons do not know each other; each watches nextGear and goes white when
  // the opposite direction is chosen. Any other gear leaves the colour as it was.
  if (Drivetrain::nextGear == engine::vehicle::Gearbox::kReverse) White();
}

void GearsDirectionBackward::OnStart() {
  TouchButton::OnStart();
  // Starts tinted like the forward button; the first tick turns it white if nextGear is kFirst.
  Tint();
}
void GearsDirectionBackward::GearBackward() {
  if (GameSystem::GearDown) return;
  Tint();
  Drivetrain::nextGear = engine::vehicle::Gearbox::kReverse;
}
void GearsDirectionBackward::OnTick() {
  if (Drivetrain::nextGear == engine::vehicle::Gearbox::kFirst) White();
}

void SteerAccelerationMobileCarControl::OnTick() {
  const engine::Vec3 a = engine::Input::acceleration();
  // The sign of y decides which way a sideways tilt steers, and exactly 0 counts as positive. With
  // a multiplier of 1 and x at 0.3, y at -0.8 gives 0.3 and y at 0.8 gives -0.3.
  rotator = engine::math::Clamp(a.y, -1.0f, 1.0f) < 0 ? 1.0f : -1.0f;
  GameSystem::TouchSteerGS = SteerMultiplier * rotator * engine::math::Clamp(a.x, -1.0f, 1.0f);
}

void MoveMobileCarControl::OnTick() {
  // Both values fade by a fixed amount per tick, not per second, so a full 1 takes about 40 ticks
  // to reach 0. At time scale 0 the fading stops, but the held values are still published below.
  if (engine::Time::timeScale > 0) {
    Throttle = engine::math::MoveTowards(Throttle, 0, 0.025f);
    Brake = engine::math::MoveTowards(Brake, 0, 0.025f);
  }
  GameSystem::TouchThrottleGS = Throttle;
  GameSystem::TouchBrakeGS = Brake;
}
