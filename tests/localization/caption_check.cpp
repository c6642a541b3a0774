/*
 * Walks the active objects of a world depth first and lists the captions that overflow their box
 * or need a character the font lacks. CheckCaptions gathers the faults of all roots through Walk,
 * and Describe turns them into text for a test's failure message.
 */
#include "caption_check.h"

#include "engine/ui/font_atlas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace captiontest {

namespace {
void Walk(engine::Object& o, std::vector<CaptionFault>& out) {
  // An inactive object ends its whole branch, so the texts of a closed menu are checked only after
  // a test has opened it.
  if (!o.activeInHierarchy()) return;
  if (auto* t = o.GetComponent<engine::ui::Text>(); t && t->enabled() && !t->text.empty()) {
    engine::ui::Rect rect;
    engine::ui::Affine2 toCanvas;
    engine::ui::Canvas* canvas = nullptr;
    if (engine::ui::ResolveLayout(o, rect, toCanvas, canvas)) {
      if (!t->Fits(rect))
        out.push_back({o.Path(), t->text,
                       "does not fit " + std::to_string(static_cast<int>(rect.width)) + "x" +
                           std::to_string(static_cast<int>(rect.height)) + " at size " +
                           std::to_string(t->drawnFontSize())});
      // NextCodepoint moves i on by one whole character, which is why the loop has no step of its
      // own; the break keeps a label to one glyph fault.
      for (size_t i = 0; i < t->text.size();) {
        const uint32_t c = engine::ui::NextCodepoint(t->text, i);
        if (c != ' ' && c != '\n' && !engine::ui::FontAtlas::HasGlyph(c, t->face())) {
          out.push_back({o.Path(), t->text, "has no glyph for U+" + std::to_string(c)});
          break;
        }
      }
    }
  }
  for (const auto& child : o.children()) Walk(*child, out);
}
}  // namespace

std::vector<CaptionFault> CheckCaptions(engine::World& world) {
  // The atlas is filled first because Walk asks it about glyphs.
  engine::ui::FontAtlas::EnsureFull();
  std::vector<CaptionFault> faults;
  world.ForEachRoot([&](engine::Object& root) { Walk(root, faults); });
  return faults;
}

std::string Describe(const std::vector<CaptionFault>& faults) {
  std::string s;
  for (const CaptionFault& f : faults) s += "\n  " + f.path + " \"" + f.text + "\" " + f.what;
  return s;
}

}  // namespace captiontest
