/*
 * Draws styled boxes, captions and buttons into ImGui's foreground draw list, and converts their
 * styles to and from JSON. Drawing starts by asking List() for that draw list, which is null
 * without a current UI system or an open GUI frame, and then nothing is painted. A box goes down
 * back to front: background, picture, border, caption. Buttons keep no state between frames; they
 * compare the pointer releases of this frame with their rectangle.
 */
#include "engine/ui/gui.h"

#include <imgui.h>

#include <set>

#include "engine/render/texture.h"
#include "engine/ui/font_atlas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"

namespace engine::ui {
namespace {

// Raised by DrawLabel and not lowered again here, so textWanted() stays true after the first
// caption drawn without the full atlas.
bool gTextWanted = false;

ImDrawList* List() {
  UiSystem* ui = UiSystem::Current();
  if (!ui || !ui->guiFrameOpen()) return nullptr;
  return ImGui::GetForegroundDrawList();
}

// Returns a borrowed pointer, or nullptr for an empty or failed name. A failed name stays in the
// set for the life of the process, so a picture that appears later under that name is not picked
// up.
Texture* StyleTexture(const std::string& name) {
  static std::set<std::string, std::less<>> failed;
  if (name.empty() || failed.count(name)) return nullptr;
  auto tex = Texture2D::Load(name, false);
  if (!tex) {
    failed.insert(name);  // reported once by the loader; not retried every frame
    return nullptr;
  }
  // The local shared pointer ends with this function while the queued quad still needs the
  // texture, so the frame must hold a reference before the raw pointer is handed out.
  KeepForThisFrame(tex);
  return tex.get();
}

void DrawLabel(ImDrawList* list, const GuiRect& r, std::string_view text, const GuiStyle& style) {
  if (text.empty() || style.fontSize <= 0) return;
  if (!FontAtlas::full()) gTextWanted = true;
  FontAtlas::NoteText(text);
  // Lay out in a y-up space (y = -screen y) so the caption code is shared with the canvases.
  const Affine2 flip{Vec2(1, 0), Vec2(0, -1), Vec2(0, 0)};
  // Padding is left, right, top, bottom. With y negated, the lower edge is the box's bottom plus
  // the bottom padding: a box at (10, 20) of 200 by 50 with padding 4 gives x 14, y -66, width
  // 192, height 42, which covers screen y 24 to 66.
  const Rect inner{r.x + style.padding.x, -(r.y + r.height) + style.padding.w,
                   r.width - style.padding.x - style.padding.y, r.height - style.padding.z - style.padding.w};
  TextLayout layout;
  const float size = static_cast<float>(style.fontSize);
  // The clamp keeps an alignment outside 0 to 8, which a scene file can hold, within the nine
  // anchors.
  LayoutText(text, size, 1.0f, FontAdvance(size), inner, static_cast<TextAnchor>(math::Clamp(style.alignment, 0, 8)),
             style.wordWrap, layout);
  DrawText(list, text, layout, size, flip, PackColor(style.textColor));
}

void DrawBox(ImDrawList* list, const GuiRect& r, const GuiStyle& style) {
  // Screen y grows downwards, so the lower corners are the ones with the height added, and they
  // pair with v = 1 below.
  const Vec2 corners[4] = {Vec2(r.x, r.y + r.height), Vec2(r.x, r.y), Vec2(r.x + r.width, r.y),
                           Vec2(r.x + r.width, r.y + r.height)};
  const Vec2 uvs[4] = {Vec2(0, 1), Vec2(0, 0), Vec2(1, 0), Vec2(1, 1)};
  DrawQuad(list, nullptr, corners, uvs, PackColor(style.background));
  // Painted over the background, which therefore shows through wherever the picture or its tint is
  // translucent.
  if (Texture* tex = StyleTexture(style.texture)) DrawQuad(list, tex, corners, uvs, PackColor(style.textureColor));
  if (style.borderWidth > 0 && style.borderColor.a > 0)
    list->AddRect(ImVec2(r.x, r.y), ImVec2(r.x + r.width, r.y + r.height), PackColor(style.borderColor), 0, 0,
                  style.borderWidth);
}

}  // namespace

namespace Gui {

void Box(const GuiRect& r, std::string_view text, const GuiStyle& style) {
  ImDrawList* list = List();
  if (!list) return;
  DrawBox(list, r, style);
  DrawLabel(list, r, text, style);
}

void Label(const GuiRect& r, std::string_view text, const GuiStyle& style) {
  if (ImDrawList* list = List()) DrawLabel(list, r, text, style);
}

bool Button(const GuiRect& r, std::string_view text, const GuiStyle& style) {
  Box(r, text, style);
  UiSystem* ui = UiSystem::Current();
  if (!ui) return false;
  auto inside = [&](Vec2 p) { return p.x >= r.x && p.x <= r.x + r.width && p.y >= r.y && p.y <= r.y + r.height; };
  // Both ends of the press must lie inside, edges included, so sliding off before letting go
  // cancels the click. Several releases in one frame still count as a single true.
  for (const PointerRelease& rel : ui->releasedThisFrame())
    if (inside(rel.pressPosition) && inside(rel.position)) return true;
  return false;
}

bool textWanted() { return gTextWanted; }

}  // namespace Gui
}  // namespace engine::ui

namespace engine {

Json FieldCodec<ui::GuiStyle>::Get(const ui::GuiStyle& s) {
  return Json{{"background", FieldCodec<Color>::Get(s.background)},
              {"texture", s.texture},
              {"textureColor", FieldCodec<Color>::Get(s.textureColor)},
              {"textColor", FieldCodec<Color>::Get(s.textColor)},
              {"fontSize", s.fontSize},
              {"alignment", s.alignment},
              {"wordWrap", s.wordWrap},
              {"padding", FieldCodec<Vec4>::Get(s.padding)},
              {"borderColor", FieldCodec<Color>::Get(s.borderColor)},
              {"borderWidth", s.borderWidth}};
}

SetError FieldCodec<ui::GuiStyle>::Set(ui::GuiStyle& s, const Json& j, const RefResolver* r) {
  if (!j.is_object()) return "a GUI style is an object like {\"background\": \"#202020c0\"}, got " + j.dump();
  // Parsing fills a fresh style, so keys left out take their defaults rather than the old values
  // of `s`: {"fontSize": 24} also resets an earlier border. An error returns before the final move
  // and leaves `s` unchanged.
  ui::GuiStyle next;
  for (const auto& [key, value] : j.items()) {
    SetError e;
    if (key == "background") e = FieldCodec<Color>::Set(next.background, value, r);
    else if (key == "texture") e = FieldCodec<std::string>::Set(next.texture, value, r);
    else if (key == "textureColor") e = FieldCodec<Color>::Set(next.textureColor, value, r);
    else if (key == "textColor") e = FieldCodec<Color>::Set(next.textColor, value, r);
    else if (key == "fontSize") e = FieldCodec<int>::Set(next.fontSize, value, r);
    else if (key == "alignment") e = FieldCodec<int>::Set(next.alignment, value, r);
    else if (key == "wordWrap") e = FieldCodec<bool>::Set(next.wordWrap, value, r);
    else if (key == "padding") e = FieldCodec<Vec4>::Set(next.padding, value, r);
    else if (key == "borderColor") e = FieldCodec<Color>::Set(next.borderColor, value, r);
    else if (key == "borderWidth") e = FieldCodec<float>::Set(next.borderWidth, value, r);
    else
      e = "unknown style key (known: background, texture, textureColor, textColor, fontSize, alignment, wordWrap, "
          "padding, borderColor, borderWidth)";
    if (!e.empty()) return "\"" + key + "\": " + e;
  }
  s = std::move(next);
  return {};
}

}  // namespace engine
