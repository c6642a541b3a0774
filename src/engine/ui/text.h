#pragma once
// Text labels: UTF-8 captions in any script the font atlas holds, with a size, a colour, an
// alignment inside the element's rectangle and word wrapping (Chinese wraps between characters).
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/font_atlas.h"
#include "engine/ui/graphic.h"

namespace engine::ui {

enum class TextAnchor {
  UpperLeft = 0,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};

struct TextLine {
  size_t begin = 0, end = 0;  // byte range of the line's text, trailing blanks left out
  float width = 0;
  Vec2 origin{0, 0};  // pen start: left end of the line's top edge (y up)
};

struct TextLayout {
  std::vector<TextLine> lines;
  float lineHeight = 0;
  Vec2 size{0, 0};  // of the whole block
};

// Width of one code point at the size being laid out.
using AdvanceFn = std::function<float(uint32_t codepoint)>;

// Breaks `text` into lines that fit `rect` (when `wrap`) and places them by `align`. Lines break
// at '\n', after blanks, and around CJK characters (never before closing punctuation); a word
// longer than the width is broken between characters. Text may run past the rectangle's top and
// bottom edges.
void LayoutText(std::string_view text, float fontSize, float lineSpacing, const AdvanceFn& advance, const Rect& rect,
                TextAnchor align, bool wrap, TextLayout& out);

// Draws laid-out text through `toScreen`; sizes are in the same units as the layout.
void DrawText(ImDrawList* list, std::string_view text, const TextLayout& layout, float fontSize,
              const Affine2& toScreen, unsigned color, FontFace face = FontFace::Body);
// The advance function for the UI font of `face` at `fontSize`.
AdvanceFn FontAdvance(float fontSize, FontFace face = FontFace::Body);
// The layout stays inside `rect`: no line wider, no more height than it has, and (with `text`)
// no line break inside a word.
bool LayoutFits(std::string_view text, const TextLayout& layout, const Rect& rect);

class Text : public Graphic {
 public:
  std::string text;
  // "body" for captions, "display" for screen titles; anything else is said once and set as body.
  std::string font = "body";
  int fontSize = 14;
  int alignment = static_cast<int>(TextAnchor::UpperLeft);
  bool wrap = true;
  float lineSpacing = 1;
  // Shrinks the drawn size, never below minFontSize, until the text fits its rectangle: every
  // line within the width, no word cut apart, and the lines within the height. A caption that
  // reads longer in one language than another keeps its box.
  bool bestFit = false;
  int minFontSize = 10;

  Text() { raycastTarget = false; }  // captions sit on buttons; presses go to the button
  void Draw(const DrawContext& ctx) override;
  // The layout for the current text and rectangle (recomputed only when either changed).
  const TextLayout& Layout(const Rect& rect);
  // Size the text would take unwrapped.
  Vec2 preferredSize();
  // The size the last layout used: fontSize, or less with bestFit.
  int drawnFontSize() const { return drawnSize_; }
  // The largest size a text is drawn at: more covers every screen, and a best fit walks down from
  // it one size at a time. A larger fontSize is said once in the log and drawn at this.
  static constexpr int kMaxFontSize = 1000;
  // The text laid out in `rect` at the drawn size stays inside it (see bestFit).
  bool Fits(const Rect& rect);
  // The face `font` names.
  FontFace face();

 private:
  TextLayout layout_;
  std::string laidText_;
  Rect laidRect_;
  int laidSize_ = -1, laidAlign_ = -1, laidMin_ = -1;
  int drawnSize_ = 0;
  bool laidWrap_ = false, laidFit_ = false, saidSize_ = false, saidFont_ = false;
  FontFace laidFace_ = FontFace::Body;
  float laidSpacing_ = 0;
  uint64_t laidGeneration_ = 0;
};

}  // namespace engine::ui
