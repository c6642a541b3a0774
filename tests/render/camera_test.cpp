/*
 * Checks the camera by its numbers, without reading pixels: points projected to viewport and
 * screen, screen points turned back into rays, triangle winding after projection, which cameras
 * count and in what order, and the aspect a render target gives. Tests place cameras in the
 * fixture's world through one helper. Those that depend on the window's shape set the static
 * screen size before projecting.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/screen.h"
#include "engine/render/camera.h"
#include "engine/render/mesh.h"
#include "engine/render/render_system.h"
#include "engine/render/texture.h"
#include "support/world_fixture.h"

namespace {

using engine::Camera;
using engine::Vec3;

class Cameras : public testsupport::WorldFixture {
 protected:
  // The world's object holds the camera, so the returned reference must not be used once that
  // object is destroyed. Angles are in degrees.
  Camera& MakeCamera(const Vec3& position, const Vec3& euler, const char* name = "Cam") {
    engine::Object* o = world().CreateObject(name);
    o->transform().SetLocalPosition(position);
    o->transform().SetLocalEulerAngles(euler);
    return *o->AddComponent<Camera>();
  }
};

TEST_F(Cameras, PointsProjectWhereTheFieldOfViewPutsThem) {
  engine::Screen::width = 1280;
  engine::Screen::height = 720;
  Camera& cam = MakeCamera({0, 1, -10}, {0, 0, 0});
  cam.fieldOfView = 60;
  const float d = 20;
  const Vec3 centre = cam.WorldToViewportPoint({0, 1, -10 + d});
  EXPECT_NEAR(centre.x, 0.5f, 1e-5f);
  EXPECT_NEAR(centre.y, 0.5f, 1e-5f);
  EXPECT_NEAR(centre.z, d, 1e-4f) << "z is the distance in front of the camera";
  // The top edge of the view sits at d * tan(fov / 2) above the axis.
  const float top = d * std::tan(30.0f * engine::math::kDeg2Rad);
  // Half of 60 degrees is 30, so top is 20 * 0.577 = 11.55, and y reaches 1, the upper edge of the
  // view.
  EXPECT_NEAR(cam.WorldToViewportPoint({0, 1 + top, -10 + d}).y, 1.0f, 1e-4f);
  // The right edge is wider by the aspect ratio; +x is to the right on screen.
  EXPECT_NEAR(cam.WorldToViewportPoint({top * 1280.0f / 720.0f, 1, -10 + d}).x, 1.0f, 1e-4f);
  // Turned a quarter right, the camera looks along +x.
  Camera& turned = MakeCamera({0, 0, 0}, {0, 90, 0});
  EXPECT_NEAR(turned.WorldToViewportPoint({5, 0, 0}).x, 0.5f, 1e-5f);
  EXPECT_NEAR(turned.WorldToViewportPoint({5, 0, 0}).z, 5.0f, 1e-4f);
}

TEST_F(Cameras, ScreenRaysPassThroughThePixelTheyCameFrom) {
  engine::Screen::width = 800;
  engine::Screen::height = 600;
  Camera& cam = MakeCamera({3, 4, -8}, {20, -30, 0});
  for (engine::Vec2 px : {engine::Vec2(400, 300), engine::Vec2(10, 590), engine::Vec2(799, 1)}) {
    const engine::ViewRay ray = cam.ScreenPointToRay(px);
    // Depth divides out in projection, so the 50 is arbitrary: every point along the ray should
    // land on the same pixel.
    const Vec3 back = cam.WorldToScreenPoint(ray.origin + ray.direction * 50.0f);
    EXPECT_NEAR(back.x, px.x, 0.05f);
    EXPECT_NEAR(back.y, px.y, 0.05f);
  }
}

TEST_F(Cameras, FacesTowardTheCameraWindCounterClockwiseOnScreen) {
  // GL culls clockwise faces: what faces the camera must come out counter-clockwise.
  Camera& cam = MakeCamera({0.3f, 0.4f, -5}, {0, 0, 0});
  const engine::Mesh box = engine::meshes::Box();
  // No model matrix is applied: the box's vertices serve directly as world positions.
  const engine::Mat4 vp = cam.projectionMatrix() * cam.worldToCameraMatrix();
  int facing = 0, away = 0;
  for (size_t i = 0; i + 2 < box.indices.size(); i += 3) {
    engine::Vec2 p[3];
    for (int k = 0; k < 3; ++k) {
      const engine::Vec4 c = vp * engine::Vec4(box.vertices[box.indices[i + k]], 1);
      p[k] = engine::Vec2(c) / c.w;
    }
    // Twice the signed area, positive for counter-clockwise with y up: (0,0), (1,0), (0,1) gives 1
    // * 1 - 0 * 0 = 1.
    const float area = (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (p[1].y - p[0].y);
    const Vec3 n = box.normals[box.indices[i]];
    const Vec3 toCamera = cam.transform().position() - box.vertices[box.indices[i]];
    if (glm::dot(n, toCamera) > 0) {
      ++facing;
      EXPECT_GT(area, 0) << "triangle " << i / 3 << " faces the camera";
    } else {
      ++away;
      EXPECT_LE(area, 1e-6f) << "triangle " << i / 3 << " faces away";
    }
  }
  // Without both counts, an empty mesh would pass with nothing checked.
  EXPECT_GT(facing, 0);
  EXPECT_GT(away, 0);
}

TEST_F(Cameras, OnlyLiveCamerasCountAndTheTaggedOneIsMain) {
  Camera& first = MakeCamera({0, 0, 0}, {0, 0, 0}, "First");
  Camera& tagged = MakeCamera({0, 0, 0}, {0, 0, 0}, "Tagged");
  tagged.object().tag = "MainCamera";
  Camera& overlay = MakeCamera({0, 0, 0}, {0, 0, 0}, "Overlay");
  overlay.depth = 5;
  first.depth = 1;
  // The tag decides, not creation order or depth: this camera was made second and has the lowest
  // depth.
  EXPECT_EQ(Camera::main(), &tagged);
  auto all = Camera::allCameras();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all.front(), &tagged);
  EXPECT_EQ(all.back(), &overlay) << "drawn last, on top";

  tagged.object().SetActive(false);
  overlay.SetEnabled(false);
  // With no live tagged camera, an untagged one serves as main.
  EXPECT_EQ(Camera::main(), &first);
  ASSERT_EQ(Camera::allCameras().size(), 1u);
  world().Destroy(&first.object());
  world().Frame();
  EXPECT_EQ(Camera::main(), nullptr);
}

TEST_F(Cameras, ARenderTargetSetsTheAspect) {
  Camera& cam = MakeCamera({0, 0, 0}, {0, 0, 0});
  engine::RenderTexture rt(400, 100);
  cam.targetTexture = &rt;
  EXPECT_FLOAT_EQ(cam.aspect(), 4.0f);
  // Half of 400 pixels is 200, and 200 / 100 gives an aspect of 2.
  cam.rect = {0, 0, 0.5f, 1};
  EXPECT_EQ(cam.pixelWidth(), 200);
  EXPECT_FLOAT_EQ(cam.aspect(), 2.0f);
  // The texture is a local that dies with this scope, while the camera stays in the world, so the
  // pointer is cleared first.
  cam.targetTexture = nullptr;
}

}  // namespace
