#include "game/settings/graphics_settings.h"

#include "engine/audio/audio_source.h"
#include "engine/core/frame_order.h"
#include "engine/core/reflection.h"
#include "engine/core/world.h"
#include "engine/prefs/prefs.h"
#include "engine/render/quality_settings.h"
#include "engine/render/terrain.h"
#include "engine/ui/text.h"
#include "game/ambient/effect_controller.h"
#include "game/ambient/image_effect.h"
#include "game/ambient/motion_blur_edge.h"
#include "game/localization/text_library.h"
#include "game/session/save_data.h"

namespace {

// The four options other than the frame rate are written directly. A change the screen has
// applied is saved by the end of its frame, so a game killed on the next one still has it; a
// write that changes nothing (the scenes re-apply these every frame) costs no flush.
int GetNum(std::string_view key) { return engine::Prefs::GetInt(key, 0); }
void SetNum(std::string_view key, int v) {
  if (engine::Prefs::HasKey(key) && GetNum(key) == v) return;
  engine::Prefs::SetInt(key, v);
  engine::Prefs::SaveAtFrameEnd();
}

}  // namespace

namespace graphics {

// The default covers both 0 and a number out of range, so a stored 4 that has not been wrapped yet
// also gives 0 m.
float ShadowDistanceMetres(int num) {
  switch (num) {
    case 1: return 50;
    case 2: return 100;
    case 3: return 150;
    default: return 0;
  }
}

// A number outside 0 to 2 counts as 0, so nothing out of range reaches the engine.
int TextureLimit(int num) { return num >= 0 && num <= 2 ? num : 0; }

// Here the default is the shortest distance, not zero: 0, -1 and 3 all give 50 m.
float TreeDistanceMetres(int num) {
  switch (num) {
    case 1: return 100;
    case 2: return 150;
    default: return 50;
  }
}

// Distances carry the metre sign of the chosen language, as the garage's figures do.
static std::string Metres(int metres) { return std::to_string(metres) + TextLibrary::Instance().Text("171"); }

std::string ShadowDistanceLabel(int num) {
  if (num < 0 || num > 3) return {};
  return Metres(static_cast<int>(ShadowDistanceMetres(num)));
}

std::string TextureQualityLabel(int num) {
  switch (num) {
    case 0: return "100%";
    case 1: return "50%";
    case 2: return "25%";
    default: return {};
  }
}

std::string TreeDistanceLabel(int num) {
  if (num < 0 || num > 2) return {};
  return Metres(static_cast<int>(TreeDistanceMetres(num)));
}

// ShadowQualitySwitcher calls this every tick, after wrapping. Quality 0 overwrites the chosen
// distance, so a stored 3 (150 m) becomes 0 and comes back as 2 (100 m) when shadows are switched
// on again. Any q other than 0 or 1 changes nothing.
void ApplyShadowQuality(int q) {
  if (q == 0) {
    engine::QualitySettings::SetQualityLevel(0);
    SetNum(SaveKeys::kShadowDistanceNum, 0);
  } else if (q == 1) {
    engine::QualitySettings::SetQualityLevel(1);
    if (GetNum(SaveKeys::kShadowDistanceNum) == 0) SetNum(SaveKeys::kShadowDistanceNum, 2);
  }
}

// Gives the distance without writing to the store, unlike ApplyShadowQuality. With quality 1, a
// stored 0 is read as 2 and gives 100 m, while 3 gives 150 m. A missing quality key reads as 0 and
// so means no shadows.
float StoredShadowDistance() {
  if (GetNum(SaveKeys::kShadowQualityNum) == 0) return 0;
  const int num = GetNum(SaveKeys::kShadowDistanceNum);
  return ShadowDistanceMetres(num == 0 ? 2 : num);
}

float StoredTreeDistance() { return TreeDistanceMetres(GetNum(SaveKeys::kTreeDistance)); }

void ApplyStored(engine::World& world) {
  // A store that never held the options (a test world, a damaged file) leaves the engine's own
  // settings; a first run writes shadow quality and tree distance before the first scene is in.
  if (engine::Prefs::HasKey(SaveKeys::kShadowQualityNum)) {
    const int q = GetNum(SaveKeys::kShadowQualityNum);
    // A number stored by a button press but never wrapped, such as 2 or -1, selects no preset.
    if (q == 0 || q == 1) engine::QualitySettings::SetQualityLevel(q);
    // Set after the preset, so that the player's distance has the last word.
    engine::QualitySettings::shadowDistance = StoredShadowDistance();
  }
  if (engine::Prefs::HasKey(SaveKeys::kTextureQualityNum))
    engine::QualitySettings::masterTextureLimit = TextureLimit(GetNum(SaveKeys::kTextureQualityNum));
  // The tree distance is a field of each terrain, not a global setting, so the terrains of a new
  // scene need it again.
  if (engine::Prefs::HasKey(SaveKeys::kTreeDistance))
    for (engine::Terrain* terrain : world.FindObjectsOfType<engine::Terrain>(true))
      terrain->treeDistance = StoredTreeDistance();
}

}  // namespace graphics

namespace {

// Applies the stored graphics options every time a scene comes in: at start-up with the entry
// scene and again at each level start, not only while the settings screen runs.
class StoredGraphicsSystem : public engine::System {
 public:
  explicit StoredGraphicsSystem(engine::World& world) : world_(world) {}
  void SceneSwitched(engine::Scene&) override { graphics::ApplyStored(world_); }

 private:
  // Not owned: the world must outlive the system.
  engine::World& world_;
};

}  // namespace

VARNOK_SYSTEM(StoredGraphicsSystem, engine::frame_order::kSceneSettings);

// ---- switchers ----

VARNOK_COMPONENT(QualitySwitcher, engine::Behaviour) {
  t.Handler("NextQuality", &QualitySwitcher::NextQuality);
  t.Handler("PrevQuality", &QualitySwitcher::PrevQuality);
}
// The step handlers are registered on the base, which the concrete switchers name here, so they
// add no entries of their own.
VARNOK_COMPONENT(ShadowQualitySwitcher, QualitySwitcher) {}
VARNOK_COMPONENT(ShadowDistanceSwitcher, QualitySwitcher) {}
VARNOK_COMPONENT(TextureQualitySwitcher, QualitySwitcher) {}
VARNOK_COMPONENT(TreeDistanceSwitcher, QualitySwitcher) {}
VARNOK_COMPONENT(FrameRateSwitcher, QualitySwitcher) {}

// Get and Set are virtual so that a switcher can keep its value elsewhere, as FrameRateSwitcher
// does. A key never stored reads as 0.
int QualitySwitcher::Get() const { return GetNum(Key()); }
void QualitySwitcher::Set(int value) const { SetNum(Key(), value); }

void QualitySwitcher::Click() {
  if (auto* source = GetComponent<engine::AudioSource>()) source->Play();
}

// Leaves the range on purpose and relies on OnTick to wrap. For texture quality, 2 + 1 stores 3
// and the next tick makes it 0; from 0, PrevQuality stores -1, which becomes 2.
void QualitySwitcher::NextQuality() {
  Set(Get() + Step());
  Click();
}

void QualitySwitcher::PrevQuality() {
  Set(Get() - Step());
  Click();
}

void QualitySwitcher::OnTick() { Wrap(); }

namespace {
// Above `high` becomes `low`, then (read again) below `low` becomes `high`.
template <class Get, class Set> void WrapRange(Get get, Set set, int low, int high) {
  // With a range of 0 to 3, 4 becomes 0 and -1 becomes 3. A number in range causes no write, which
  // matters because this runs every frame.
  if (get() > high) set(low);
  if (get() < low) set(high);
}
}  // namespace

// Only the pointer is handed on, and GetNum and SetNum rebuild the length from the terminator, so
// the key constants must be null-terminated.
const char* ShadowQualitySwitcher::Key() const { return SaveKeys::kShadowQualityNum.data(); }
void ShadowQualitySwitcher::Wrap() const {
  WrapRange([this] { return Get(); }, [this](int v) { Set(v); }, 0, 1);
}
// Wrapping comes first because ApplyShadowQuality ignores anything but 0 and 1.
void ShadowQualitySwitcher::OnTick() {
  Wrap();
  graphics::ApplyShadowQuality(Get());
}

const char* ShadowDistanceSwitcher::Key() const { return SaveKeys::kShadowDistanceNum.data(); }
void ShadowDistanceSwitcher::Wrap() const {
  WrapRange([this] { return Get(); }, [this](int v) { Set(v); }, 0, 3);
}

const char* TextureQualitySwitcher::Key() const { return SaveKeys::kTextureQualityNum.data(); }
void TextureQualitySwitcher::Wrap() const {
  WrapRange([this] { return Get(); }, [this](int v) { Set(v); }, 0, 2);
}

const char* TreeDistanceSwitcher::Key() const { return SaveKeys::kTreeDistance.data(); }
void TreeDistanceSwitcher::Wrap() const {
  WrapRange([this] { return Get(); }, [this](int v) { Set(v); }, 0, 2);
}

const char* FrameRateSwitcher::Key() const { return SaveKeys::kFrameRate.data(); }
// Both accessors go through SaveData instead of the Prefs helpers, so the inherited step handlers
// work unchanged and Key() is not used by them.
int FrameRateSwitcher::Get() const { return SaveData::FrameRate(); }
void FrameRateSwitcher::Set(int value) const { SaveData::SetFrameRate(value); }
void FrameRateSwitcher::Wrap() const {
  // With a step of 15, 60 goes up to 75 and becomes 45, and 45 goes down to 30 and becomes 60. The
  // moves from 45 to 60 and from 60 to 45 need no wrap, since 45 is still above 44.
  if (Get() > 60) Set(45);
  if (Get() <= 44) Set(60);
}

// ---- value labels ----

VARNOK_COMPONENT(ShadowDistanceNumText, engine::Behaviour) { t.Field("text", &ShadowDistanceNumText::text); }
VARNOK_COMPONENT(TextureQualityNumText, engine::Behaviour) { t.Field("text", &TextureQualityNumText::text); }
VARNOK_COMPONENT(TreeDistanceNumText, engine::Behaviour) { t.Field("text", &TreeDistanceNumText::text); }
VARNOK_COMPONENT(FrameRateText, engine::Behaviour) { t.Field("text", &FrameRateText::text); }

void ShadowDistanceNumText::OnTick() {
  const int num = GetNum(SaveKeys::kShadowDistanceNum);
  text = GetComponent<engine::ui::Text>();
  // Keeps the last text and engine value until the switcher has wrapped the number. Without this,
  // a step to 4 would set the shadow distance to 0 m for that tick.
  if (num < 0 || num > 3) return;
  if (text) text->text = graphics::ShadowDistanceLabel(num);
  engine::QualitySettings::shadowDistance = graphics::ShadowDistanceMetres(num);
}

void TextureQualityNumText::OnTick() {
  const int num = GetNum(SaveKeys::kTextureQualityNum);
  text = GetComponent<engine::ui::Text>();
  if (num < 0 || num > 2) return;
  if (text) text->text = graphics::TextureQualityLabel(num);
  // Reached even when the object has no text label, so the component still drives the engine
  // setting.
  engine::QualitySettings::masterTextureLimit = graphics::TextureLimit(num);
}

void TreeDistanceNumText::OnTick() {
  const int num = GetNum(SaveKeys::kTreeDistance);
  text = GetComponent<engine::ui::Text>();
  // Only displays the choice; in this code the terrains receive it through ApplyStored at a scene
  // switch.
  if (text && num >= 0 && num <= 2) text->text = graphics::TreeDistanceLabel(num);
}

void FrameRateText::OnTick() {
  text = GetComponent<engine::ui::Text>();
  if (text) text->text = std::to_string(SaveData::FrameRate());
}

VARNOK_COMPONENT(ShadowDistanceHider, engine::Behaviour) {
  t.Field("ShadowDistanceMenu", &ShadowDistanceHider::ShadowDistanceMenu);
}

void ShadowDistanceHider::OnTick() {
  if (ShadowDistanceMenu) ShadowDistanceMenu->SetActive(GetNum(SaveKeys::kShadowQualityNum) != 0);
}

VARNOK_COMPONENT(PPAndroidDisabler, engine::Behaviour) {}

void PPAndroidDisabler::OnStart() {
  // A controller that drives effects of this camera would switch them back on at its next tick
  // on a high preset, so it goes off with them.
  engine::Object& self = object();
  // The whole world is searched because a controller may sit on another object and still drive
  // effects of this camera.
  for (EffectController* controller : self.world().FindObjectsOfType<EffectController>(true)) {
    engine::Behaviour* driven[] = {controller->generate2dReflection, controller->glowEffect, controller->motionBlur,
                                   controller->colorCorrection};
    // A controller on this very object counts even if none of its effects are here. The effect
    // pointers may be null, hence the test before each comparison.
    bool drivesThis = &controller->object() == &self;
    for (engine::Behaviour* e : driven) drivesThis |= e && &e->object() == &self;
    if (drivesThis) controller->SetEnabled(false);
  }
  // Picks the effects by what they can do, not by type: a behaviour that has a render-image step
  // goes off, while this component and other behaviours stay on.
  for (const auto& c : object().components())
    if (auto* b = dynamic_cast<engine::Behaviour*>(c.get()); b && b != this && b->HasRenderImage())
      b->SetEnabled(false);
}
