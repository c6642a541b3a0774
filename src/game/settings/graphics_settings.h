#pragma once
// The graphics options of the settings screen: a switcher per option whose buttons step the
// stored value and whose frame tick wraps it, the value labels that show it (two of them push it
// into the engine's quality settings), the row hider and the image-effect switch-off. The stored
// options are also applied whenever a scene comes in, so a restart keeps the player's choice.
#include <string>

#include "engine/core/behaviour.h"

namespace engine {
class Terrain;
class World;
}  // namespace engine
namespace engine::ui {
class Text;
}

namespace graphics {
// Metres for a stored "ShadowDistanceNum" (0 to 3: 0, 50, 100, 150).
float ShadowDistanceMetres(int num);
// Mip levels dropped for a stored "TextureQualityNum" (0 to 2).
int TextureLimit(int num);
// Metres for a stored "TreeDistance" (0 to 2: 50, 100, 150).
float TreeDistanceMetres(int num);
// The value labels' texts.
std::string ShadowDistanceLabel(int num);
std::string TextureQualityLabel(int num);
std::string TreeDistanceLabel(int num);

// Shadow quality 0 selects preset 0 and no shadow distance; 1 selects preset 1 and, when no
// distance was chosen yet, 100 m. Writes the distance option as the settings row does.
void ApplyShadowQuality(int shadowQualityNum);
// The shadow distance in force for the stored options: none with shadows off, the chosen one
// (100 m until one is chosen) with them on.
float StoredShadowDistance();
// The tree distance of the stored choice, in metres.
float StoredTreeDistance();
// Every stored graphics option into the engine (preset, shadow distance, texture limit) and the
// tree distance into every terrain of the world. Options never stored leave the engine as it is.
void ApplyStored(engine::World& world);
}  // namespace graphics

// A switcher: NextQuality and PrevQuality step the stored value and click, the frame tick wraps.
class QualitySwitcher : public engine::Behaviour {
 public:
  void NextQuality();
  void PrevQuality();
  void OnTick() override;

 protected:
  virtual const char* Key() const = 0;
  virtual int Step() const { return 1; }
  virtual int Get() const;
  virtual void Set(int value) const;
  // The wrap: above the range and below it, each tested on a fresh read.
  virtual void Wrap() const = 0;

 private:
  void Click();
};

class ShadowQualitySwitcher : public QualitySwitcher {
 public:
  void OnTick() override;  // wrap, then apply the preset

 protected:
  const char* Key() const override;
  void Wrap() const override;
};

class ShadowDistanceSwitcher : public QualitySwitcher {
 protected:
  const char* Key() const override;
  void Wrap() const override;
};

class TextureQualitySwitcher : public QualitySwitcher {
 protected:
  const char* Key() const override;
  void Wrap() const override;
};

class TreeDistanceSwitcher : public QualitySwitcher {
 protected:
  const char* Key() const override;
  void Wrap() const override;
};

// The frame-rate limit alternates between 45 and 60, whichever button is pressed.
class FrameRateSwitcher : public QualitySwitcher {
 protected:
  const char* Key() const override;
  int Step() const override { return 15; }
  int Get() const override;
  void Set(int value) const override;
  void Wrap() const override;
};

// Value labels, each on the text label of its own object.
class ShadowDistanceNumText : public engine::Behaviour {
 public:
  engine::Ref<engine::ui::Text> text;
  void OnTick() override;  // shows the value and sets the engine's shadow distance
};

class TextureQualityNumText : public engine::Behaviour {
 public:
  engine::Ref<engine::ui::Text> text;
  void OnTick() override;  // shows the value and sets the engine's texture limit
};

class TreeDistanceNumText : public engine::Behaviour {
 public:
  engine::Ref<engine::ui::Text> text;
  void OnTick() override;
};

class FrameRateText : public engine::Behaviour {
 public:
  engine::Ref<engine::ui::Text> text;
  void OnTick() override;
};

// Hides the shadow-distance row while shadows are off.
class ShadowDistanceHider : public engine::Behaviour {
 public:
  engine::Ref<engine::Object> ShadowDistanceMenu;
  void OnTick() override;
};

// Switches off the camera's image-effect chain (every image effect on its object, and the
// controller that would switch them back on) when it starts.
class PPAndroidDisabler : public engine::Behaviour {
 public:
  void OnStart() override;
};
