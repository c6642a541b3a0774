#include "game/cameras/camera_switching.h"

#include "engine/core/reflection.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "game/session/game_system.h"

namespace {
// The settings' post-processing switch-off. Looked up by name so the cameras do not depend on the
// settings code; a build without it simply keeps whatever the camera had.
constexpr const char* kPostProcessingDisabler = "PPAndroidDisabler";
}  // namespace

void CameraSwitchButton::NextCamera() {
  GameSystem::CamNumGS += 1;
  if (GameSystem::CamNumGS == 4) GameSystem::CamNumGS = 1;
}

void CameraSwitchButton::OnStart() { GameSystem::CamNumGS = 1; }

void CameraSwitchButton::OnTick() {
  if (engine::Input::GetKeyDown(engine::KeyCode::C)) NextCamera();
}

void CameraChanger::OnTick() { GameSystem::CamNumGS = CamNum; }

void CameraCheck::OnStart() {
  const engine::TypeInfo* disabler = engine::Registry::Find(kPostProcessingDisabler);
  if (!disabler) return;
  for (engine::Object* cam : {Cam1, Cam2, Cam3})
    if (cam) cam->AddComponent(*disabler);
}

void CameraCheck::OnTick() {
  const int wanted = GameSystem::CamNumGS;
  if (wanted == CurrentCamera || wanted < 1 || wanted > 3) return;
  // The others go off first, so two cameras are never live together, even for a moment.
  engine::Object* const cams[] = {Cam1, Cam2, Cam3};
  engine::ShowOnly(cams, wanted - 1);
  CurrentCamera = wanted;
}

VARNOK_COMPONENT(CameraSwitchButton, engine::Behaviour) { t.Handler("NextCamera", &CameraSwitchButton::NextCamera); }

VARNOK_COMPONENT(CameraChanger, engine::Behaviour) { t.Field("CamNum", &CameraChanger::CamNum); }

VARNOK_COMPONENT(CameraCheck, engine::Behaviour) {
  t.Field("Cam1", &CameraCheck::Cam1);
  t.Field("Cam2", &CameraCheck::Cam2);
  t.Field("Cam3", &CameraCheck::Cam3);
  t.Field("Camera1", &CameraCheck::Camera1);
  t.Field("Camera2", &CameraCheck::Camera2);
  t.Field("Camera3", &CameraCheck::Camera3);
}
