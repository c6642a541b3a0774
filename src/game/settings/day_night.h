#pragma once
// The day-and-night cycle of the levels: the settings button that turns it on or off, and the
// sun that turns slowly and sets its brightness, its colour, the ambient light and the sky from
// its angle. The angle is saved every five seconds, so the next level starts at the same time of day.
#include <memory>
#include <string>

#include "engine/core/behaviour.h"

namespace engine {
class Light;
class Material;
class Transform;
}  // namespace engine
namespace engine::ui {
class Image;
}

class DayNightOnOff : public engine::Behaviour {
 public:
  engine::Ref<engine::ui::Image> ButtonImage;
  std::string DayNightOn;   // picture shown while the cycle is on
  std::string DayNightOff;  // and while it is off
  // Tints of the button image for the two states, so the state reads even without pictures.
  engine::Color OnColor{1, 1, 1, 1};
  engine::Color OffColor{1, 1, 1, 1};

  void OnStart() override;
  void SwitchMode();
  void On();
  void Off();

 private:
  void Show(bool on);
};

class DayNightLight : public engine::Behaviour {
 public:
  float MinAmbientLight = 0;
  engine::Color sunColor{1, 1, 1, 1};
  float Speed = 10;  // Speed / 1000 degrees per physics step

  engine::Ref<engine::Transform> Sun;
  engine::Ref<engine::Light> SunLight;
  float StartPosY = 0, StartPosZ = 0;
  float PosX = 0;
  engine::Color ColorRGB{1, 1, 1, 1};
  engine::Color Colour{1, 1, 1, 1};
  float SunIntensity = 0;
  std::shared_ptr<engine::Material> SkyNew;

  void OnCreate() override;
  void OnPhysicsStep() override;
  void Save();

  // The cycle runs: the option was on and the scene has its sun.
  bool running() const { return running_; }

  // The brightness factor for a sun pitch in degrees (0 to 360): 1 at 90, about 0.349 at 0, 0 at 270.
  static float IntensityForPitch(float pitch);

 private:
  bool running_ = false;  // a component on its way out turns nothing
};
