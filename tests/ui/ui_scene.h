#pragma once
// Scene-test helpers for the UI: a headless world on a 1280 x 720 screen, fingers and keys fed
// through the same input queue the window uses, and a probe behaviour that records what the
// elements report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/screen.h"
#include "engine/input/input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/pointer_events.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"
#include "support/world_fixture.h"

namespace uitest {

// Records handler calls ("press A", "select B", ...) in one shared list, in order.
class UiProbe : public engine::Behaviour, public engine::ui::ISelectHandler, public engine::ui::IDeselectHandler {
 public:
  static inline std::vector<std::string> events;
  std::string label;

  void Pressed(std::string which) { events.push_back("press " + which); }
  void Released(std::string which) { events.push_back("release " + which); }
  void Clicked(std::string which) { events.push_back("click " + which); }
  void OnSelect() override { events.push_back("select " + label); }
  void OnDeselect() override { events.push_back("deselect " + label); }
};

class UiSceneTest : public testsupport::WorldFixture {
 protected:
  void SetUp() override {
    engine::Screen::width = 1280;
    engine::Screen::height = 720;
    UiProbe::events.clear();
    WorldFixture::SetUp();
  }
  void TearDown() override {
    WorldFixture::TearDown();
    engine::Screen::width = 1280;
    engine::Screen::height = 720;
  }

  engine::ui::UiSystem& ui() { return *world().GetSystem<engine::ui::UiSystem>(); }
  void Frame(int n = 1) { world().RunFrames(n); }

  engine::Object& Find(const std::string& path) {
    engine::Object* o = world().Find(path);
    if (!o) ADD_FAILURE() << "no object " << path;
    return *o;
  }
  template <class T> T& Get(const std::string& path) {
    T* t = Find(path).GetComponent<T>();
    if (!t) ADD_FAILURE() << path << " lacks the component";
    return *t;
  }
  engine::Vec2 Centre(const std::string& path) { return Get<engine::ui::RectTransform>(path).screenCenter(); }

  static void Down(int finger, engine::Vec2 p) {
    engine::Input::QueuePointer(finger, engine::PointerEvent::Kind::Down, p);
  }
  static void Move(int finger, engine::Vec2 p) {
    engine::Input::QueuePointer(finger, engine::PointerEvent::Kind::Move, p);
  }
  static void Up(int finger, engine::Vec2 p) { engine::Input::QueuePointer(finger, engine::PointerEvent::Kind::Up, p); }
};

// A canvas drawn 1:1 on the 1280 x 720 test screen, holding `children` (a JSON list text).
std::string CanvasScene(const std::string& children, const std::string& extraRoots = "");

// A button element: a white image, a Button whose press, release and click call the probe on
// "Probe" with `name`, and a probe of its own for selection events.
std::string ButtonJson(const std::string& name, float x, float y, float w = 200, float h = 100,
                       const std::string& buttonFields = "");

}  // namespace uitest
