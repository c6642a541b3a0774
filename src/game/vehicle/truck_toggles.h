#pragma once
// The truck-side toggles: which truck body is shown for the stored truck number, the headlight
// button and the lamps it switches (with the reversing lamp), and the horn that sounds once at the
// finish in a voice chosen by the truck.
#include <string>

#include "engine/audio/audio_clip.h"
#include "engine/core/behaviour.h"

namespace engine {
class AudioSource;
namespace ui {
class Image;
}
}  // namespace engine

// Shows the object of the stored truck number ("CarNum" 1..7); any other number shows none.
class CarStartSwitcher : public engine::Behaviour {
 public:
  engine::Ref<engine::Object> CarNum1;
  engine::Ref<engine::Object> CarNum2;
  engine::Ref<engine::Object> CarNum3;
  engine::Ref<engine::Object> CarNum4;
  engine::Ref<engine::Object> CarNum5;
  engine::Ref<engine::Object> CarNum6;
  engine::Ref<engine::Object> CarNum7;

  void OnCreate() override;
  void OnStart() override;
  void CheckCar();

  engine::Object* Car(int n) const;
};

// The headlight button: flips `GameSystem::CarLightOn` and shows the picture that matches it.
class CarLightSwitchButton : public engine::Behaviour {
 public:
  std::string TurnOnImage;   // sprite while the lights are on
  std::string TurnOffImage;  // sprite while they are off

  void OnStart() override;
  void SwitchLight();
  void SwitchImage();

 private:
  engine::Ref<engine::ui::Image> ThisImage;
};

// Shows the headlamps while the lights are on, and the reversing lamp with them while reverse is
// selected.
class CarLightSwitcher : public engine::Behaviour {
 public:
  engine::Ref<engine::Object> HeadLight;
  engine::Ref<engine::Object> RearLight;

  void OnTick() override;
};

// The horn: its voice by truck (1-2, 3-4, 5-6; truck 7 keeps the source's own clip), sounded once
// at the frame tick after the finish is crossed.
class BeepSoundChanger : public engine::Behaviour {
 public:
  engine::AudioClipPtr AudioClip1, AudioClip2, AudioClip3;

  void OnStart() override;
  void OnTick() override;

  engine::AudioSource* sound() const { return Sound; }
  bool firstPlay() const { return FirtsPlay; }

 private:
  engine::Ref<engine::AudioSource> Sound;
  bool FirtsPlay = true;
};
