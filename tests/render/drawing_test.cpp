// Small scenes drawn in a real window and checked pixel by pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/quality_settings.h"
#include "engine/render/render_settings.h"
#include "engine/render/render_system.h"
#include "engine/render/texture.h"
#include "windowed_fixture.h"

namespace rendertest {

// An image effect for the tests: draws the picture through ColorAdjust with its own settings.
class TestColorEffect : public engine::Behaviour {
 public:
  engine::Color tint{1, 1, 1, 1};
  float saturation = 1;
  bool HasRenderImage() const override { return true; }
  void OnRenderImage(engine::RenderTexture& src, engine::RenderTexture& dst) override {
    material_.SetColor("_Tint", tint);
    material_.SetFloat("_Saturation", saturation);
    engine::Graphics::Blit(&src, &dst, material_);
  }

 private:
  engine::Material material_{"ColorAdjust"};
};
VARNOK_COMPONENT(TestColorEffect, engine::Behaviour) {
  t.Field("tint", &TestColorEffect::tint);
  t.Field("saturation", &TestColorEffect::saturation);
}

// Copies the picture, then lays a white picture over it through the edge-blur shader with no
// accumulation weight at the edges: the middle turns white, the edges keep the camera's colour.
class TestEdgeBlend : public engine::Behaviour {
 public:
  bool HasRenderImage() const override { return true; }
  void OnRenderImage(engine::RenderTexture& src, engine::RenderTexture& dst) override {
    engine::Graphics::Blit(&src, &dst);
    const float h = static_cast<float>(src.height());
    const float start = 0.1f * h, end = 0.3f * h;
    engine::Shader::SetGlobalVector("_WindowsCorrection", {static_cast<float>(src.width()), h, 0, 0});
    material_.EnableKeyword("MOTIONBLUREDGE_NORMAL");
    material_.SetFloat("_AccumOrig", 0.0f);
    material_.SetVector("_CenterPos", {src.width() * 0.5f, h * 0.5f, 1.0f / ((end - start) * 0.5f),
                                       (start * 0.5f) / ((end - start) * 0.5f)});
    engine::Graphics::Blit(engine::Texture2D::White().get(), &dst, material_);
  }

 private:
  engine::Material material_{"MotionBlurEdge"};
};
VARNOK_COMPONENT(TestEdgeBlend, engine::Behaviour) {}

namespace {

using engine::render::Image;

struct Rgb {
  int r, g, b;
};
Rgb At(const Image& img, int x, int y) {
  const uint8_t* p = img.Pixel(x, y);
  return {p[0], p[1], p[2]};
}
::testing::AssertionResult Near(Rgb got, Rgb want, int tolerance = 6) {
  if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
      std::abs(got.b - want.b) <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got (" << got.r << ", " << got.g << ", " << got.b << "), want (" << want.r
                                       << ", " << want.g << ", " << want.b << ")";
}

constexpr int kW = 320, kH = 180;

TEST_F(WindowedWorld, OnlyActiveCamerasDrawInDepthOrderIntoTheirRects) {
  LoadScene("Cams", R"({"objects": [
      {"name": "Back", "components": [{"type": "Camera", "clearFlags": 2, "backgroundColor": [1, 0, 0], "depth": 0}]},
      {"name": "Right", "components": [{"type": "Camera", "clearFlags": 2, "backgroundColor": [0, 0, 1], "depth": 1,
                                        "rect": [0.5, 0, 0.5, 1]}]},
      {"name": "Hidden", "active": false, "components": [{"type": "Camera", "clearFlags": 2, "backgroundColor": [0, 1, 0], "depth": 2}]}]})");
  Image img = Screenshot(2, kW, kH);
  EXPECT_TRUE(Near(At(img, 40, 90), {255, 0, 0}));
  EXPECT_TRUE(Near(At(img, 280, 90), {0, 0, 255}));
  EXPECT_EQ(engine::Graphics::lastFrameStats().cameras, 2);

  world().Find("Right")->SetActive(false);
  img = Screenshot(1, kW, kH);
  EXPECT_TRUE(Near(At(img, 280, 90), {255, 0, 0}));
}

TEST_F(WindowedWorld, ACameraLeavesOutTheLayersItsMaskExcludes) {
  // Two boxes side by side; the camera's mask drops the layer of the right one ("Water", 3).
  LoadScene("Layers", R"({"objects": [
      {"name": "Cam", "position": [0, 0, -6], "components": [{"type": "Camera", "clearFlags": 2, "backgroundColor": [0, 0, 0],
                                                            "cullingMask": -9}]},
      {"name": "Left", "position": [-1.5, 0, 0], "components": [{"type": "MeshRenderer", "mesh": "box", "material": {"shader": "Unlit"}}]},
      {"name": "Right", "layer": "Water", "position": [1.5, 0, 0], "components": [{"type": "MeshRenderer", "mesh": "box", "material": {"shader": "Unlit"}}]}]})");
  const Image img = Screenshot(1, kW, kH);
  const engine::Camera* cam = world().Find("Cam")->GetComponent<engine::Camera>();
  auto pixelOf = [&](engine::Vec3 p) {
    const engine::Vec3 s = cam->WorldToScreenPoint(p);
    return At(img, static_cast<int>(s.x), kH - 1 - static_cast<int>(s.y));
  };
  EXPECT_TRUE(Near(pixelOf({-1.5f, 0, 0}), {255, 255, 255}));
  EXPECT_TRUE(Near(pixelOf({1.5f, 0, 0}), {0, 0, 0}));
}

TEST_F(WindowedWorld, TheSkyFollowsItsExposureAndTint) {
  enum Look { kBlue, kRed, kBlack };
  struct Case {
    const char* sky;
    Look look;
  } cases[] = {
      {R"({"floats": {"_Exposure": 1}, "colors": {"_Tint": [1, 1, 1]}})", kBlue},
      {R"({"floats": {"_Exposure": 0}})", kBlack},
      {R"({"colors": {"_Tint": [1, 0.2, 0.1]}})", kRed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sky);
    LoadScene("Sky", std::string(R"({"objects": [
        {"name": "Env", "components": [{"type": "RenderEnvironment", "skybox": )") +
                         c.sky + R"(}]},
        {"name": "Cam", "rotation": [-30, 0, 0], "components": [{"type": "Camera"}]}]})");
    const Rgb top = At(Screenshot(1, kW, kH), kW / 2, 10);
    switch (c.look) {
      case kBlue:
        EXPECT_GT(top.b, top.r + 40);
        EXPECT_GT(top.b, 150);
        break;
      case kRed:
        EXPECT_GT(top.r, top.b + 20);
        EXPECT_GT(top.r, 40);
        break;
      case kBlack: EXPECT_LT(top.r + top.g + top.b, 10); break;
    }
  }
}

// A box floating 3 m over a floor, the sun coming in at 45 degrees from -x, a camera looking
// straight down: the shadow lies 3 m towards +x.
const char* kShadowScene = R"({"objects": [
    {"name": "Env", "components": [{"type": "RenderEnvironment", "ambientLight": [0.3, 0.3, 0.3]}]},
    {"name": "Sun", "rotation": [45, 90, 0], "components": [{"type": "Light", "intensity": 1, "fields": {"type": 1, "shadows": 2}}]},
    {"name": "Cam", "position": [0, 20, 0], "rotation": [90, 0, 0],
     "components": [{"type": "Camera", "orthographic": true, "orthographicSize": 10, "farClipPlane": 40}]},
    {"name": "Floor", "components": [{"type": "MeshRenderer", "mesh": "plane", "material": {"floats": {"_Glossiness": 0}}}]},
    {"name": "Box", "position": [0, 3, 0], "components": [{"type": "MeshRenderer", "mesh": "box"}]}]})";

TEST_F(WindowedWorld, TheSunCastsShadowsAsTheQualitySettingsAllow) {
  using engine::QualitySettings;
  using engine::ShadowQuality;
  struct Case {
    const char* what;
    ShadowQuality quality;
    float distance;
    bool shadow;
  } cases[] = {{"soft", ShadowQuality::All, 70, true},
               {"hard only", ShadowQuality::HardOnly, 70, true},
               {"shadows off", ShadowQuality::Disable, 70, false},
               {"no distance", ShadowQuality::All, 0, false}};
  // World x maps to screen x: 32 pixels a metre at this size.
  const int shadowX = kW / 2 + 3 * kH / 20, litX = kW / 2 - 3 * kH / 20;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LoadScene("Shadow", kShadowScene);
    QualitySettings::shadows = c.quality;
    QualitySettings::shadowDistance = c.distance;
    const Image img = Screenshot(1, kW, kH);
    const Rgb inShadow = At(img, shadowX, kH / 2), lit = At(img, litX, kH / 2);
    if (c.shadow) EXPECT_LT(inShadow.g + 40, lit.g) << "the floor 3 m towards +x is in the box's shadow";
    else EXPECT_TRUE(Near(inShadow, lit, 3));
  }
}

// The same box and floor seen close, under a camera that can see far: how many pixels the edge of
// the box's shadow takes to go from shadow to light. The map spread over the whole shadow distance
// gives a wide, blocky edge; a camera's own shorter shadow distance or a finer map for the light
// gives a crisp one, and a shadow beyond the camera's distance is not drawn.
TEST_F(WindowedWorld, ACamerasShadowDistanceAndALightsOwnMapSizeSharpenTheShadowEdge) {
  using engine::QualitySettings;
  constexpr int kWide = 640, kHigh = 360;  // 60 pixels a metre
  const std::string scene = R"({"objects": [
    {"name": "Env", "components": [{"type": "RenderEnvironment", "ambientLight": [0.3, 0.3, 0.3]}]},
    {"name": "Sun", "rotation": [45, 90, 0], "components": [{"type": "Light", "intensity": 1, "fields": {"type": 1, "shadows": 1}}]},
    {"name": "Cam", "position": [0, 20, 0], "rotation": [90, 0, 0],
     "components": [{"type": "Camera", "orthographic": true, "orthographicSize": 3, "farClipPlane": 400}]},
    {"name": "Floor", "components": [{"type": "MeshRenderer", "mesh": "plane", "material": {"floats": {"_Glossiness": 0}}}]},
    {"name": "Box", "position": [-1.5, 1, 0], "components": [{"type": "MeshRenderer", "mesh": "box"}]}]})";
  struct Case {
    const char* what;
    float cameraDistance;
    int lightMap;
  };
  // Pixels of the row through the middle that are neither shadow nor light, from the box's shadow
  // (1 m towards +x of the box) out to the lit floor beyond it.
  auto edgeWidth = [&](const Case& c, bool& shadowed) {
    LoadScene("Edge", scene);
    QualitySettings::shadows = engine::ShadowQuality::All;
    QualitySettings::shadowDistance = 150;
    QualitySettings::shadowResolution = engine::ShadowResolution::Medium;
    world().Find("Cam")->GetComponent<engine::Camera>()->shadowDistance = c.cameraDistance;
    world().Find("Sun")->GetComponent<engine::Light>()->shadowCustomResolution = c.lightMap;
    const Image img = Screenshot(1, kWide, kHigh);
    const int y = kHigh / 2, shadowX = kWide / 2 - 30, litX = kWide / 2 + 150;  // the floor ends at 5 m
    const int dark = At(img, shadowX, y).g, light = At(img, litX, y).g;
    shadowed = dark + 40 < light;
    int between = 0;
    for (int x = shadowX; x < litX; ++x) {
      const int g = At(img, x, y).g;
      between += g > dark + (light - dark) / 5 && g < light - (light - dark) / 5;
    }
    return between;
  };
  bool shadowed = false;
  const int wide = edgeWidth({"the quality settings alone", 0, 0}, shadowed);
  ASSERT_TRUE(shadowed);
  EXPECT_GE(wide, 4) << "a 1024 map over 150 m: texels of about 15 cm";
  for (const Case& c : {Case{"the camera's shadow distance", 22, 0}, Case{"the light's own map", 0, 4096}}) {
    SCOPED_TRACE(c.what);
    const int sharp = edgeWidth(c, shadowed);
    EXPECT_TRUE(shadowed);
    EXPECT_LE(sharp * 2, wide) << sharp << " against " << wide;
  }
  // 20 m up, a camera that draws shadows only to 15 m sees none on the floor.
  edgeWidth({"too short a distance", 15, 0}, shadowed);
  EXPECT_FALSE(shadowed);
}

TEST_F(WindowedWorld, ManyIdenticalObjectsCostNoMoreDrawCallsThanAFew) {
  auto scene = [](int n) {
    std::string objects;
    for (int i = 0; i < n; ++i)
      objects +=
          std::string(i ? "," : "") + R"({"name": "Crate)" + std::to_string(i) + R"(", "position": [)" +
          std::to_string((i % 20) * 1.5 - 15) + ", 0, " + std::to_string((i / 20) * 1.5) +
          R"(], "components": [{"type": "MeshRenderer", "mesh": "box", "material": {"colors": {"_Color": [0.7, 0.5, 0.3]}}}]})";
    return R"({"objects": [{"name": "Cam", "position": [0, 12, -14], "rotation": [35, 0, 0], "components": [{"type": "Camera", "clearFlags": 2}]},)" +
           objects + "]}";
  };
  LoadScene("Few", scene(20));
  Screenshot(1, kW, kH);
  const engine::RenderStats few = engine::Graphics::lastFrameStats();
  LoadScene("Many", scene(200));
  Screenshot(1, kW, kH);
  const engine::RenderStats many = engine::Graphics::lastFrameStats();
  EXPECT_GT(many.instances, few.instances * 5) << "the many are drawn";
  EXPECT_EQ(many.drawCalls, few.drawCalls);
}

TEST_F(WindowedWorld, ImageEffectsRunInTheirOrderOnTheCamerasPicture) {
  // Grey first and red after leaves red; red first and grey after leaves a dim grey.
  struct Case {
    const char* first;
    const char* second;
    Rgb want;
  } cases[] = {
      {R"({"type": "TestColorEffect", "saturation": 0})",
       R"({"type": "TestColorEffect", "tint": [1, 0, 0]})",
       {150, 0, 0}},
      {R"({"type": "TestColorEffect", "tint": [1, 0, 0]})",
       R"({"type": "TestColorEffect", "saturation": 0})",
       {54, 54, 54}},
  };
  for (const auto& c : cases) {
    LoadScene("Effects", std::string(R"({"objects": [{"name": "Cam", "components": [
        {"type": "Camera", "clearFlags": 2, "backgroundColor": [0.706, 0.588, 0.392]}, )") +
                             c.first + ", " + c.second + "]}]}");
    EXPECT_TRUE(Near(At(Screenshot(1, kW, kH), 100, 100), c.want)) << c.first << " then " << c.second;
  }
}

TEST_F(WindowedWorld, EdgeBlurLaysTheNewPictureOverTheOldOnlyInTheMiddle) {
  LoadScene("Blur", R"({"objects": [{"name": "Cam", "components": [
      {"type": "Camera", "clearFlags": 2, "backgroundColor": [0, 0, 1]}, {"type": "TestEdgeBlend"}]}]})");
  const Image img = Screenshot(1, kW, kH);
  EXPECT_TRUE(Near(At(img, kW / 2, kH / 2), {255, 255, 255}));
  EXPECT_TRUE(Near(At(img, 5, 5), {0, 0, 255}));
}

TEST_F(WindowedWorld, ACameraDrawsIntoARenderTextureThatAnotherShows) {
  LoadScene("Mirror", R"({"objects": [
      {"name": "Offscreen", "components": [{"type": "Camera", "clearFlags": 2, "backgroundColor": [0, 1, 0], "depth": -1}]},
      {"name": "Cam", "position": [0, 0, -1], "components": [{"type": "Camera", "clearFlags": 2, "backgroundColor": [0, 0, 0]}]},
      {"name": "Screen", "scale": [0.5, 0.5, 1], "components": [{"type": "MeshRenderer", "mesh": "quad", "material": {"shader": "Unlit"}}]}]})");
  engine::RenderTexture target(64, 64);
  world().Find("Offscreen")->GetComponent<engine::Camera>()->targetTexture = &target;
  world().Find("Screen")->GetComponent<engine::MeshRenderer>()->instanceMaterial().SetTexture("_MainTex", &target);
  const Image img = Screenshot(2, kW, kH);
  EXPECT_TRUE(Near(At(img, kW / 2, kH / 2), {0, 255, 0})) << "the quad shows what the other camera drew";
  EXPECT_TRUE(Near(At(img, 5, 5), {0, 0, 0})) << "the off-screen camera did not draw into the window";
  world().Find("Offscreen")->GetComponent<engine::Camera>()->targetTexture = nullptr;
}

TEST_F(WindowedWorld, LocalLightsAndFogShadeByDistance) {
  // No sun and no ambient light: only the lamp lights the floor, and only near it. Far off, the
  // thick fog turns everything its colour.
  LoadScene("Night", R"({"objects": [
      {"name": "Env", "components": [{"type": "RenderEnvironment", "ambientLight": [0, 0, 0], "fog": true, "fogMode": 1,
                                      "fogStartDistance": 30, "fogEndDistance": 60, "fogColor": [0.5, 0.25, 0]}]},
      {"name": "Lamp", "position": [0, 2, 10], "components": [{"type": "Light", "intensity": 2, "range": 6, "fields": {"type": 2}}]},
      {"name": "Cam", "position": [0, 3, 0], "rotation": [12, 0, 0], "components": [{"type": "Camera", "clearFlags": 2}]},
      {"name": "Floor", "scale": [20, 1, 20], "components": [{"type": "MeshRenderer", "mesh": "plane", "material": {"floats": {"_Glossiness": 0}}}]}]})");
  const Image img = Screenshot(1, kW, kH);
  const engine::Camera* cam = world().Find("Cam")->GetComponent<engine::Camera>();
  auto pixelOf = [&](engine::Vec3 p) {
    const engine::Vec3 s = cam->WorldToScreenPoint(p);
    return At(img, static_cast<int>(s.x), kH - 1 - static_cast<int>(s.y));
  };
  const Rgb underLamp = pixelOf({0, 0, 10}), besideLamp = pixelOf({8, 0, 10}), far = pixelOf({0, 0, 90});
  EXPECT_GT(underLamp.r, 150) << "lit by the lamp";
  EXPECT_LT(besideLamp.r + besideLamp.g + besideLamp.b, 10) << "out of the lamp's range";
  EXPECT_TRUE(Near(far, {128, 64, 0})) << "deep in the fog";
}

TEST_F(WindowedWorld, TheTextureLimitDropsTheFinestLevelOnScreen) {
  // A 2 x 2 checker on a quad filling the view: whole, its squares show; a level down, the
  // single averaged pixel is all that is left.
  LoadScene("Checker", R"({"objects": [
      {"name": "Cam", "position": [0, 0, -1], "components": [{"type": "Camera", "clearFlags": 2, "fieldOfView": 60}]},
      {"name": "Quad", "scale": [3, 3, 1], "components": [{"type": "MeshRenderer", "mesh": "quad", "material": {"shader": "Unlit"}}]}]})");
  auto checker = std::make_shared<engine::Texture2D>(2, 2);
  checker->SetPixel(0, 0, engine::Color::Black());
  checker->SetPixel(1, 1, engine::Color::Black());
  checker->filterMode = engine::FilterMode::Point;
  checker->Apply();
  world().Find("Quad")->GetComponent<engine::MeshRenderer>()->instanceMaterial().SetTexture(
      "_MainTex", std::shared_ptr<engine::Texture>(checker));
  struct Case {
    int limit;
    Rgb left, right;
  } cases[] = {{0, {0, 0, 0}, {255, 255, 255}}, {1, {128, 128, 128}, {128, 128, 128}}};
  for (const auto& c : cases) {
    engine::QualitySettings::masterTextureLimit = c.limit;
    const Image img = Screenshot(1, kW, kH);
    // Texture rows run bottom-up on the quad: the black texel (0, 0) sits bottom left.
    EXPECT_TRUE(Near(At(img, kW / 2 - 40, kH / 2 + 40), c.left)) << "limit " << c.limit;
    EXPECT_TRUE(Near(At(img, kW / 2 + 40, kH / 2 + 40), c.right)) << "limit " << c.limit;
  }
  engine::QualitySettings::masterTextureLimit = 0;
}

// The ground's grain: up close it breaks the smooth colour without making the ground darker or
// lighter; far beyond its distance the ground is as plain as without it.
TEST_F(WindowedWorld, TerrainGrainShowsUpCloseKeepsTheGroundsBrightnessAndFadesFarOff) {
  struct Look {
    double mean = 0, spread = 0;
  };
  auto look = [&](bool grain, float height) {
    LoadScene("Grain", R"({"objects": [
      {"name": "Sun", "rotation": [60, 30, 0], "components": [{"type": "Light", "intensity": 1, "fields": {"type": 1}}]},
      {"name": "Cam", "position": [0, )" +
                           std::to_string(height) +
                           R"(, 0], "rotation": [90, 0, 0], "components": [{"type": "Camera", "farClipPlane": 1000}]},
      {"name": "Ground", "position": [-200, 0, -200], "components": [{"type": "Terrain", "columns": 2, "rows": 2,
        "heights": [0, 0, 0, 0], "size": [400, 1, 400], "grainTexture": ")" +
                           (grain ? "textures/ground_grain.png" : "") + R"("}]}]})");
    const Image img = Screenshot(1, kW, kH);
    Look l;
    std::vector<double> v;
    for (int y = kH / 4; y < kH * 3 / 4; ++y)
      for (int x = kW / 4; x < kW * 3 / 4; ++x) {
        const Rgb p = At(img, x, y);
        v.push_back((p.r + p.g + p.b) / 3.0);
      }
    for (double x : v) l.mean += x / static_cast<double>(v.size());
    for (double x : v) l.spread += (x - l.mean) * (x - l.mean) / static_cast<double>(v.size());
    l.spread = std::sqrt(l.spread);
    return l;
  };
  const Look plain = look(false, 2), close = look(true, 2), far = look(true, 300);
  ASSERT_GT(plain.mean, 40) << "the ground is lit";
  EXPECT_LT(plain.spread, 2.0);
  EXPECT_GT(close.spread, 8.0) << "the grain shows up close";
  EXPECT_NEAR(close.mean, plain.mean, plain.mean * 0.12) << "and keeps the ground's brightness";
  EXPECT_LT(far.spread, 2.0) << "far off it has faded out";
}

// A grain that names no picture (the textures folder itself, a name holding a NUL) is said once and
// the ground is drawn plain; the window goes on.
TEST_F(WindowedWorld, AGrainThatIsNoPictureIsSaidOnceAndTheGroundIsDrawnPlain) {
  for (const std::string& grain : {std::string("textures"), std::string("textures/ground_grain.png\0x", 27)}) {
    SCOPED_TRACE(engine::Assets::PrintableName(grain));
    engine::Log::ClearCaptured();
    LoadScene("Grain", R"({"objects": [
      {"name": "Sun", "rotation": [60, 30, 0], "components": [{"type": "Light", "intensity": 1, "fields": {"type": 1}}]},
      {"name": "Cam", "position": [0, 2, 0], "rotation": [90, 0, 0], "components": [{"type": "Camera"}]},
      {"name": "Ground", "position": [-200, 0, -200], "components": [{"type": "Terrain", "columns": 2, "rows": 2,
        "heights": [0, 0, 0, 0], "size": [400, 1, 400], "grainTexture": )" +
                           engine::Json(grain).dump() + "}]}]}");
    const Image img = Screenshot(3, kW, kH);
    ASSERT_EQ(img.width, kW);
    double lo = 255, hi = 0;
    for (int y = kH / 4; y < kH * 3 / 4; ++y)
      for (int x = kW / 4; x < kW * 3 / 4; ++x) {
        const Rgb p = At(img, x, y);
        lo = std::min(lo, (p.r + p.g + p.b) / 3.0);
        hi = std::max(hi, (p.r + p.g + p.b) / 3.0);
      }
    EXPECT_GT(lo, 40) << "the ground is drawn and lit";
    EXPECT_LT(hi - lo, 12) << "with no grain on it";
    int said = 0;
    for (const std::string& line : engine::Log::Captured()) said += line.find("cannot be loaded") != std::string::npos;
    EXPECT_EQ(said, 1);
  }
}

}  // namespace
}  // namespace rendertest
