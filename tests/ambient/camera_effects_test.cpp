/*
 * Checks that the camera effects follow the quality level, and that the motion blur turns camera
 * movement into a blur strength and shader values. Most tests bypass the frame loop: Step moves
 * the camera and calls the physics step by hand, which gives an exact speed, and OnRenderImage is
 * then called directly to inspect the material. LoadCamera must come first, because it sets the
 * `blur` pointer the tests work on.
 */
#include <gtest/gtest.h>

#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/render/material.h"
#include "engine/render/quality_settings.h"
#include "engine/render/texture.h"
#include "game/ambient/effect_controller.h"
#include "game/ambient/motion_blur_edge.h"
#include "support/world_fixture.h"

namespace {

class CameraEffects : public testsupport::WorldFixture {
 protected:
  // `blurFields` is pasted behind the component's type inside its JSON object, so a non-empty
  // value must begin with a comma.
  void LoadCamera(const std::string& blurFields = "") {
    LoadScene("Cam", R"({"objects": [{"name": "Cam", "position": [3, 2, -40], "components": [
      {"type": "Camera"},
      {"type": "MotionBlurEdge")" +
                         blurFields + R"(},
      {"type": "ColorCorrectionEffect"},
      {"type": "EffectController", "motionBlur": "Cam", "colorCorrection": "Cam"}]}]})");
    blur = world().Find("Cam")->GetComponent<MotionBlurEdge>();
  }
  // Moves the camera by `velocity` over one physics step and measures it.
  void Step(const engine::Vec3& velocity) {
    engine::Transform& t = blur->transform();
    // Moving by velocity times the step length makes the measured speed equal `velocity`, whatever
    // the physics rate is.
    t.SetPosition(t.position() + velocity * engine::Time::fixedDeltaTime);
    blur->OnPhysicsStep();
  }
  MotionBlurEdge* blur = nullptr;
};

TEST_F(CameraEffects, EffectsAreOnOnlyAboveTheThirdQualityPreset) {
  LoadCamera();
  auto* color = world().Find("Cam")->GetComponent<ColorCorrectionEffect>();
  // The closing 1 after 5 checks that effects which were on are switched off again.
  for (int level : {0, 1, 2, 3, 4, 5, 1}) {
    SCOPED_TRACE(level);
    engine::QualitySettings::SetQualityLevel(level);
    world().Frame();
    EXPECT_EQ(blur->enabled(), level > 2);
    EXPECT_EQ(color->enabled(), level > 2);
  }
}

TEST_F(CameraEffects, TheBlurGrowsWithTheForwardSpeedOnly) {
  struct Case {
    engine::Vec3 velocity;
    float factor;
  };
  LoadCamera();  // camera looks along +z; blur from 10 to 60 units per second
  // The factor is (speed - 10) / (60 - 10), held between 0 and 1: 35 gives 25 / 50 = 0.5, 5 gives
  // 0 and 200 gives 1. Backward motion counts like forward motion, and sideways motion counts as
  // none.
  for (const Case& c : {Case{{0, 0, 0}, 0}, Case{{0, 0, 35}, 0.5f}, Case{{0, 0, -35}, 0.5f}, Case{{0, 0, 5}, 0},
                        Case{{0, 0, 200}, 1}, Case{{35, 0, 0}, 0}}) {
    SCOPED_TRACE(testing::Message() << c.velocity.x << "," << c.velocity.z);
    Step(c.velocity);
    EXPECT_NEAR(blur->speedFactor, c.factor, 1e-3);
  }
}

TEST_F(CameraEffects, AStandingCameraIsSharpFromTheFirstStep) {
  LoadCamera();
  world().RunSeconds(0.5);
  // The camera stands at z -40, so a first step measured from the origin rather than from its own
  // position would show up here as speed.
  EXPECT_EQ(blur->speed, 0);
  engine::RenderTexture src(320, 200), dst(320, 200);
  blur->OnRenderImage(src, dst);
  // The fallback of -1 tells a value that was never set from the expected 1, which means a sharp
  // picture.
  EXPECT_FLOAT_EQ(blur->material()->GetFloat("_AccumOrig", -1), 1);
}

TEST_F(CameraEffects, SpeedLimitsAreKeptInOrder) {
  struct Case {
    float minSpeed, maxSpeed, wantMin, wantMax;
  };
  // A negative maximum becomes 0, a negative minimum becomes 0, and a minimum above the maximum
  // comes down to it. So 10 and -3 end as 0 and 0.
  for (const Case& c : {Case{70, 60, 60, 60}, Case{-5, 60, 0, 60}, Case{10, -3, 0, 0}}) {
    LoadCamera(R"(, "minSpeed": )" + std::to_string(c.minSpeed) + R"(, "maxSpeed": )" + std::to_string(c.maxSpeed));
    Step({0, 0, 0});
    EXPECT_EQ(blur->minSpeed, c.wantMin);
    EXPECT_EQ(blur->maxSpeed, c.wantMax);
  }
  // Equal limits: no blur below them, full blur at them, never a division by zero.
  LoadCamera(R"(, "minSpeed": 30, "maxSpeed": 30)");
  Step({0, 0, 20});
  EXPECT_EQ(blur->speedFactor, 0);
  Step({0, 0, 31});
  EXPECT_EQ(blur->speedFactor, 1);
}

TEST_F(CameraEffects, TheBlurPassesItsShapeToTheShaderAndKeepsOneAccumulationOfTheScreenSize) {
  LoadCamera(R"(, "blurAmount": 0.6, "endRadius": 20, "startRadius": 0.001, "centerOffsetX": 0.1,
                 "transitionCurve": 2, "debugView": true)");
  Step({0, 0, 0});
  Step({0, 0, 60});  // full speed
  engine::RenderTexture src(400, 300), dst(400, 300);
  blur->OnRenderImage(src, dst);
  engine::Material* m = blur->material();
  ASSERT_NE(m, nullptr);
  // The scene asked for 20 and 0.001; both radii are brought back to their limits of 10 and 0.01.
  EXPECT_EQ(blur->endRadius, 10);
  EXPECT_EQ(blur->startRadius, 0.01f);
  // At full speed the weight is 1 - blurAmount = 1 - 0.6. A standing camera gives 1, as tested
  // above.
  EXPECT_NEAR(m->GetFloat("_AccumOrig"), 0.4f, 1e-5);
  // Radii are scaled by the screen height and halved: (3000 - 3) * 0.5 = 1498.5. The shader gets 1
  // / 1498.5 as the slope and 1.5 / 1498.5 as the start offset. The centre is the middle of the
  // screen plus the offset, so x is (0.5 + 0.1) * 400 = 240.
  const float ramp = (10 * 300.0f - 0.01f * 300.0f) * 0.5f;
  const engine::Vec4 center = m->GetVector("_CenterPos");
  EXPECT_NEAR(center.x, 0.6f * 400, 1e-3);
  EXPECT_NEAR(center.y, 0.5f * 300, 1e-3);
  EXPECT_NEAR(center.z, 1 / ramp, 1e-7);
  EXPECT_NEAR(center.w, 0.01f * 300 * 0.5f / ramp, 1e-6);
  EXPECT_EQ(m->GetFloat("_TransitionCurve"), 2);
  EXPECT_EQ(engine::Shader::GetGlobalVector("_WindowsCorrection"), engine::Vec4(400, 300, 0, 0));
  EXPECT_TRUE(m->IsKeywordEnabled("MOTIONBLUREDGE_DEBUG"));
  EXPECT_FALSE(m->IsKeywordEnabled("MOTIONBLUREDGE_NORMAL"));
  EXPECT_EQ(m->GetTexture("_MainTex"), blur->accumTexture.get());

  // Kept to compare identity: a second render at the same size must reuse the texture, since a new
  // one would lose the accumulated picture.
  const engine::RenderTexture* accum = blur->accumTexture.get();
  blur->debugView = false;
  blur->OnRenderImage(src, dst);
  EXPECT_EQ(blur->accumTexture.get(), accum) << "same size, same accumulation";
  EXPECT_TRUE(m->IsKeywordEnabled("MOTIONBLUREDGE_NORMAL"));
  EXPECT_FALSE(m->IsKeywordEnabled("MOTIONBLUREDGE_DEBUG"));

  engine::RenderTexture bigger(800, 600), bigDst(800, 600);
  blur->OnRenderImage(bigger, bigDst);
  EXPECT_EQ(blur->accumTexture->width(), 800);
  EXPECT_EQ(blur->accumTexture->height(), 600);
  EXPECT_EQ(blur->accumTexture->depth(), 0);

  // Switching the effect off must release the accumulation, so an old picture cannot blend in when
  // it is switched on again.
  blur->SetEnabled(false);
  EXPECT_EQ(blur->accumTexture, nullptr);
}

}  // namespace
