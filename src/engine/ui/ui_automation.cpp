// Automation commands that press on-screen elements by object path. They queue a finger on the
// element's centre, aimed at that element, so the element gets exactly what a tap would give it:
// pointer-down, press actions and tint, then pointer-up, release actions and the click.
#include <string>

#include "engine/core/automation.h"
#include "engine/core/screen.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_system.h"

namespace engine::ui {
namespace {

Json Error(std::string message) { return Json{{"error", std::move(message)}}; }

struct Element {
  Object* object = nullptr;
  Vec2 centre{0, 0};
};

// The element at `path`, or an error answer.
bool FindElement(World& world, const Json& req, Element& out, std::string& path, Json& error) {
  path = req.value("path", "");
  if (path.empty()) {
    error = Error("needs the \"path\" of an on-screen element");
    return false;
  }
  out.object = world.Find(path);
  if (!out.object) {
    error = Error("no object at \"" + path + "\"");
    return false;
  }
  if (!out.object->activeInHierarchy()) {
    error = Error("\"" + path + "\" is not active");
    return false;
  }
  Rect r;
  Affine2 m;
  Canvas* c = nullptr;
  if (!ResolveLayout(*out.object, r, m, c)) {
    error = Error("\"" + path + "\" is not on a canvas");
    return false;
  }
  out.centre = (c->CanvasToScreen(Screen::width, Screen::height) * m).Apply(r.center());
  return true;
}

// The world's UI and the element at `path`, or an error answer.
bool FindTarget(World& world, const Json& req, UiSystem*& ui, Element& e, std::string& path, Json& error) {
  ui = world.GetSystem<UiSystem>();
  if (!ui) {
    error = Error("this world has no UI");
    return false;
  }
  return FindElement(world, req, e, path, error);
}

Json Answer(const std::string& path, int pointer, const Element& e) {
  Json a{{"path", path}, {"pointer", pointer}, {"x", e.centre.x}, {"y", e.centre.y}};
  for (Object* o = e.object; o; o = o->parent())
    if (auto* s = o->GetComponent<Selectable>()) {
      a["interactable"] = s->IsInteractable();
      break;
    }
  return a;
}

Json PressCommand(World& world, const Json& req) {
  UiSystem* ui = nullptr;
  Element e;
  std::string path;
  Json err;
  if (!FindTarget(world, req, ui, e, path, err)) return err;
  if (ui->AutomationPointer(path, false) >= 0) return Error("\"" + path + "\" is pressed already; release it first");
  const int id = ui->AutomationPointer(path, true);
  Input::QueuePointer(id, PointerEvent::Kind::Down, e.centre, e.object->id());
  return Answer(path, id, e);
}

Json ReleaseCommand(World& world, const Json& req) {
  UiSystem* ui = world.GetSystem<UiSystem>();
  if (!ui) return Error("this world has no UI");
  const std::string path = req.value("path", "");
  const int id = ui->AutomationPointer(path, false);
  if (id < 0) return Error("\"" + path + "\" was not pressed by \"press\"");
  ui->ForgetAutomationPointer(path);
  Element e;
  std::string ignored;
  Json err;
  // The element may have gone meanwhile: the finger still lifts, so whatever it held is let go.
  if (FindElement(world, req, e, ignored, err))
    Input::QueuePointer(id, PointerEvent::Kind::Up, e.centre, e.object->id());
  else Input::QueuePointer(id, PointerEvent::Kind::Up, Vec2(-1, -1));
  return Answer(path, id, e);
}

Json ClickCommand(World& world, const Json& req) {
  UiSystem* ui = nullptr;
  Element e;
  std::string path;
  Json err;
  if (!FindTarget(world, req, ui, e, path, err)) return err;
  if (ui->AutomationPointer(path, false) >= 0)
    return Error("\"" + path + "\" is held by \"press\"; release it instead");
  const int id = ui->NextTapPointer();
  // A tap lasts one frame: down in the next frame, up in the one after.
  Input::QueuePointer(id, PointerEvent::Kind::Down, e.centre, e.object->id());
  Input::NextFrame([&] { Input::QueuePointer(id, PointerEvent::Kind::Up, e.centre, e.object->id()); });
  return Answer(path, id, e);
}

// Where an element is, touching nothing: a driver outside the game (a browser's touch events) aims
// its own fingers there.
Json LocateCommand(World& world, const Json& req) {
  UiSystem* ui = nullptr;
  Element e;
  std::string path;
  Json err;
  if (!FindTarget(world, req, ui, e, path, err)) return err;
  Json a = Answer(path, -1, e);
  a.erase("pointer");
  return a;
}

[[maybe_unused]] const bool kRegistered = [] {
  AutomationCommands::Register("locate", "locate {path}: where an on-screen element's centre is, in screen pixels",
                               LocateCommand);
  AutomationCommands::Register("press", "press {path}: put a finger down on an on-screen element and hold it",
                               PressCommand);
  AutomationCommands::Register("release", "release {path}: lift the finger that \"press\" put on the element",
                               ReleaseCommand);
  AutomationCommands::Register("click", "click {path}: tap an on-screen element (down next frame, up the frame after)",
                               ClickCommand);
  return true;
}();

}  // namespace
}  // namespace engine::ui
