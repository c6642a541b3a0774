#pragma once
// Which of a level's three driving cameras is on: the camera button (and key C) picks the number in
// GameSystem::CamNumGS, a fixed-camera scene pins it, and CameraCheck switches the camera objects.
#include "engine/core/behaviour.h"

namespace engine {
class Camera;
}

// The on-screen camera button; every level starts on camera 1.
class CameraSwitchButton : public engine::Behaviour {
 public:
  void NextCamera();

  void OnStart() override;
  void OnTick() override;
};

// Keeps a scene on one camera number, whatever the button says.
class CameraChanger : public engine::Behaviour {
 public:
  int CamNum = 0;

  void OnTick() override;
};

// Activates the camera object whose number is in CamNumGS, once per change.
class CameraCheck : public engine::Behaviour {
 public:
  engine::Ref<engine::Object> Cam1;
  engine::Ref<engine::Object> Cam2;
  engine::Ref<engine::Object> Cam3;
  engine::Ref<engine::Camera> Camera1;
  engine::Ref<engine::Camera> Camera2;
  engine::Ref<engine::Camera> Camera3;

  int CurrentCamera = 0;

  void OnStart() override;
  void OnTick() override;
};
