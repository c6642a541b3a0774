/*
 * Assembles scene documents as JSON text and registers the probe that their events call.
 * CanvasScene puts an object named Probe beside the canvas, and the calls written by ButtonJson
 * are aimed at it by that name, so a button reports only in a scene that has one. Strings are
 * pasted in unescaped and must already be valid inside JSON.
 */
#include "ui_scene.h"

namespace uitest {

VARNOK_COMPONENT(UiProbe, engine::Behaviour) {
  t.Field("label", &UiProbe::label);
  t.Handler("Pressed", &UiProbe::Pressed);
  t.Handler("Released", &UiProbe::Released);
  t.Handler("Clicked", &UiProbe::Clicked);
}

std::string CanvasScene(const std::string& children, const std::string& extraRoots) {
  return R"({"objects": [
    {"name": "Probe", "components": [{"type": "UiProbe", "label": "probe"}]},
    {"name": "Canvas", "components": [{"type": "Canvas", "referenceResolution": [1280, 720]}],
     "children": [)" +
         children + "]}" + (extraRoots.empty() ? "" : ", " + extraRoots) + "]}";
}

std::string ButtonJson(const std::string& name, float x, float y, float w, float h, const std::string& buttonFields) {
  // The button's name travels as the argument, so one shared probe can tell the buttons apart; the
  // method must be a handler registered above.
  auto call = [&](const char* method) {
    return R"([{"target": "Probe", "component": "UiProbe", "method": ")" + std::string(method) + R"(", "arg": ")" +
           name + R"("}])";
  };
  return R"({"name": ")" + name + R"(", "components": [
      {"type": "RectTransform", "sizeDelta": [)" +
         std::to_string(w) + ", " + std::to_string(h) + R"(], "anchoredPosition": [)" + std::to_string(x) + ", " +
         std::to_string(y) + R"(]},
      {"type": "Image"},
      {"type": "Button", "fadeDuration": 0, "onPress": )" +
         call("Pressed") + R"(, "onRelease": )" + call("Released") + R"(, "onClick": )" + call("Clicked") +
         (buttonFields.empty() ? "" : ", " + buttonFields) + R"(},
      {"type": "UiProbe", "label": ")" +
         name + R"("}]})";
}

}  // namespace uitest
