#pragma once
// Helpers for the immediate-mode GUI pass (Behaviour::OnGui): styled boxes, labels and buttons in
// screen pixels, drawn over the canvases. They do nothing outside the GUI pass.
//
//   void OnGui() override {
//     engine::ui::Gui::Box({0, 0, float(W), float(H)}, "", Main);
//   }
#include <string>
#include <string_view>

#include "engine/core/math.h"
#include "engine/core/reflection.h"

namespace engine::ui {

struct GuiRect {
  float x = 0, y = 0, width = 0, height = 0;  // screen pixels; (x, y) is the top-left corner
};

// How a box looks. In scene files: {"background": "#202020c0", "texture": "ui/bar.png",
// "textColor": [1, 1, 1, 1], "fontSize": 24, "alignment": 4, "wordWrap": true,
// "padding": [left, right, top, bottom], "borderColor": ..., "borderWidth": 2}.
struct GuiStyle {
  Color background{0.1f, 0.1f, 0.1f, 0.7f};
  std::string texture;  // stretched over the box, tinted by textureColor
  Color textureColor = Color::White();
  Color textColor = Color::White();
  int fontSize = 14;
  int alignment = 4;  // a TextAnchor; 4 is MiddleCenter
  bool wordWrap = false;
  Vec4 padding{4, 4, 4, 4};
  Color borderColor{0, 0, 0, 0};
  float borderWidth = 0;
  bool operator==(const GuiStyle&) const = default;
};

namespace Gui {
void Box(const GuiRect& r, std::string_view text, const GuiStyle& style);
void Label(const GuiRect& r, std::string_view text, const GuiStyle& style);
// Draws a box and is true in the frame a pointer that went down inside it lets go inside it.
bool Button(const GuiRect& r, std::string_view text, const GuiStyle& style);
// A GUI text asked for glyphs the stand-in font lacks; the full atlas is built before the next frame.
bool textWanted();
}  // namespace Gui

}  // namespace engine::ui

namespace engine {
template <> struct FieldCodec<ui::GuiStyle> {
  static constexpr FieldKind kind = FieldKind::Json;
  static Json Get(const ui::GuiStyle& s);
  static SetError Set(ui::GuiStyle& s, const Json& j, const RefResolver*);
};
}  // namespace engine
