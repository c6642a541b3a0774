/*
 * Breaks UTF-8 text into lines, places them in a rectangle and draws them as textured glyph quads.
 * LayoutText measures through an advance function, so it knows nothing of fonts; FontAdvance
 * supplies that function from the atlas, and DrawText walks the resulting byte ranges with the
 * same glyph lookup and scale. Text ties these together: Layout caches the result and, for a best
 * fit, repeats the layout at smaller sizes until LayoutFits accepts it. Drawing has to go through
 * Layout first, since that sets the size and face to draw with.
 */
#include "engine/ui/text.h"

#include <imgui.h>

#include <algorithm>

#include "engine/core/log.h"
#include "engine/ui/font_atlas.h"

namespace engine::ui {
namespace {

// 0x3000 is the full-width ideographic space. The no-break space 0xA0 is left out, so it does not
// open a line break.
bool IsBlank(uint32_t c) { return c == ' ' || c == '\t' || c == 0x3000; }

// Characters that may stand alone on either side of a line break.
bool IsCjk(uint32_t c) {
  // The second range is the Hangul syllables, so Korean text may also break between syllables and
  // not just at blanks.
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFF00 && c <= 0xFFEF);
}

// Punctuation that must not begin a line ("，" "。" "！" and their kin).
bool NoBreakBefore(uint32_t c) {
  switch (c) {
    case 0x3001:
    case 0x3002:
    case 0xFF0C:
    case 0xFF0E:
    case 0xFF01:
    case 0xFF1F:
    case 0xFF1A:
    case 0xFF1B:
    case 0xFF09:
    case 0x300D:
    case 0x300F:
    case 0x3011:
    case 0x300B:
    case 0x3009:
    case 0x2026:
    case '.':
    case ',':
    case '!':
    case '?':
    case ':':
    case ';':
    case ')': return true;
    default: return false;
  }
}

// Breaking works on character indices while lines are reported as byte ranges; each unit links the
// two.
struct Unit {
  size_t byte;
  uint32_t cp;
};

}  // namespace

void LayoutText(std::string_view text, float fontSize, float lineSpacing, const AdvanceFn& advance, const Rect& rect,
                TextAnchor align, bool wrap, TextLayout& out) {
  out.lines.clear();
  out.lineHeight = fontSize * lineSpacing;
  // Without wrapping the same loop runs against a width no real line reaches, leaving '\n' as the
  // one cause of a break.
  const float maxWidth = wrap ? rect.width : 1e30f;

  std::vector<Unit> units;
  // Advances of 5 and 7 give {0, 5, 12}, so the width of any run is one subtraction: units [1, 2)
  // measure 12 - 5 = 7. A newline adds nothing.
  std::vector<float> prefix{0};  // prefix[k]: width of units [0, k)
  for (size_t i = 0; i < text.size();) {
    const size_t at = i;
    const uint32_t c = NextCodepoint(text, i);
    units.push_back({at, c});
    prefix.push_back(prefix.back() + (c == '\n' ? 0.0f : advance(c)));
  }
  // Lets emit read a byte offset one past the last character, and gives the empty line after a
  // final '\n' a valid start.
  units.push_back({text.size(), 0});  // end marker
  // In a run of blanks the break comes after the last one: in "ab cd" it is before 'c', not before
  // the blank.
  auto breakBefore = [&](size_t k) {
    if (k == 0) return false;
    const uint32_t p = units[k - 1].cp, c = units[k].cp;
    if (IsBlank(c)) return false;
    if (IsBlank(p)) return true;
    return (IsCjk(c) || IsCjk(p)) && !NoBreakBefore(c);
  };
  auto emit = [&](size_t from, size_t to) {
    while (to > from && IsBlank(units[to - 1].cp)) --to;  // trailing blanks hang outside
    out.lines.push_back(TextLine{units[from].byte, units[to].byte, prefix[to] - prefix[from], Vec2(0, 0)});
  };

  const size_t n = units.size() - 1;
  size_t lineStart = 0;
  size_t lastBreak = 0;  // 0: none on this line yet
  bool content = false;  // a non-blank character on the line so far
  for (size_t k = 0; k < n; ++k) {
    const uint32_t c = units[k].cp;
    if (c == '\n') {
      emit(lineStart, k);
      lineStart = k + 1;
      lastBreak = 0;
      content = false;
      continue;
    }
    if (k > lineStart && breakBefore(k)) lastBreak = k;
    const float width = prefix[k + 1] - prefix[lineStart];
    // Blanks never overflow a line, and a line needs some content before it can break, so a
    // character wider than the rectangle still gets placed. With advances of 10 and a width of 40,
    // "ab cd" reaches 50 at 'd'; the last break is at 'c', so "ab" is emitted and the next line
    // starts at 'c'.
    if (!IsBlank(c) && content && width > maxWidth) {
      // Break at the last opportunity; a word wider than the line is cut before this character.
      const size_t end = lastBreak > lineStart ? lastBreak : k;
      emit(lineStart, end);
      lineStart = end;
      while (lineStart < k && IsBlank(units[lineStart].cp)) ++lineStart;
      lastBreak = 0;
      content = false;
      // The break may lie well before k, so characters carried over to the new line have to be
      // counted as its content.
      for (size_t j = lineStart; j < k; ++j) content |= !IsBlank(units[j].cp);
    }
    if (!IsBlank(c)) content = true;
  }
  // Runs even when nothing is left, so empty text yields one empty line and a caption ending in
  // '\n' gets an empty last line; both count in the block's height.
  emit(lineStart, n);

  // Place the block.
  const int col = static_cast<int>(align) % 3;
  // The anchors are numbered row by row, three to a row: MiddleRight is 5, giving column 2 and row
  // 1.
  const int row = static_cast<int>(align) / 3;
  const float total = out.lineHeight * static_cast<float>(out.lines.size());
  float top = rect.y + rect.height;                                // upper
  // y points up, so lines step down from top. In a rectangle from 0 to 100 with two lines of 20,
  // top is 50 + 20 = 70, the lines start at 70 and 50, and the block ends at 30.
  if (row == 1) top = rect.y + rect.height * 0.5f + total * 0.5f;  // middle
  if (row == 2) top = rect.y + total;                              // lower
  float widest = 0;
  for (size_t i = 0; i < out.lines.size(); ++i) {
    TextLine& l = out.lines[i];
    float x = rect.x;
    if (col == 1) x = rect.x + (rect.width - l.width) * 0.5f;
    if (col == 2) x = rect.x + rect.width - l.width;
    l.origin = Vec2(x, top - out.lineHeight * static_cast<float>(i));
    widest = std::max(widest, l.width);
  }
  out.size = Vec2(widest, total);
}

AdvanceFn FontAdvance(float fontSize, FontFace face) {
  ImFont* font = FontAtlas::font(face);
  // Scales from the size the font was baked at: a glyph set baked at 32 and asked for at 16 gets k
  // = 0.5.
  const float k = fontSize / (font && font->FontSize > 0 ? font->FontSize : 1.0f);
  return [font, k](uint32_t c) -> float {
    if (!font) return 0;
    // Code points above 0xFFFF are measured as the replacement character. DrawText makes the same
    // substitution, and the two must agree or the drawn width would differ from the laid-out one.
    const ImFontGlyph* g = font->FindGlyph(static_cast<ImWchar>(c <= 0xFFFF ? c : 0xFFFD));
    return g ? g->AdvanceX * k : 0;
  };
}

void DrawText(ImDrawList* list, std::string_view text, const TextLayout& layout, float fontSize, const Affine2& m,
              unsigned color, FontFace face) {
  ImFont* font = FontAtlas::font(face);
  if (!font || (color & IM_COL32_A_MASK) == 0) return;
  const float k = fontSize / (font->FontSize > 0 ? font->FontSize : 1.0f);
  // Glyph quads sample the font atlas, so its texture must be bound for them; the matching pop
  // restores what the list used before.
  list->PushTextureID(ImGui::GetIO().Fonts->TexID);
  for (const TextLine& line : layout.lines) {
    float pen = line.origin.x;
    const float top = line.origin.y;
    for (size_t i = line.begin; i < line.end;) {
      const uint32_t c = NextCodepoint(text, i);
      const ImFontGlyph* g = font->FindGlyph(static_cast<ImWchar>(c <= 0xFFFF ? c : 0xFFFD));
      if (!g) continue;
      // A glyph without a visible shape, such as a space, gets no quad but still moves the pen
      // below.
      if (g->Visible) {
        // Glyph boxes are y-down from the line's top; the layout is y-up.
        const Vec2 a(pen + g->X0 * k, top - g->Y1 * k);   // lower-left
        const Vec2 b(pen + g->X0 * k, top - g->Y0 * k);   // upper-left
        const Vec2 cc(pen + g->X1 * k, top - g->Y0 * k);  // upper-right
        const Vec2 d(pen + g->X1 * k, top - g->Y1 * k);   // lower-right
        auto P = [&](Vec2 p) {
          Vec2 s = m.Apply(p);
          return ImVec2(s.x, s.y);
        };
        // One quad takes six indices and four vertices, which ImGui requires to be reserved before
        // PrimQuadUV writes them.
        list->PrimReserve(6, 4);
        list->PrimQuadUV(P(a), P(b), P(cc), P(d), ImVec2(g->U0, g->V1), ImVec2(g->U0, g->V0), ImVec2(g->U1, g->V0),
                         ImVec2(g->U1, g->V1), color);
      }
      pen += g->AdvanceX * k;
    }
  }
  list->PopTextureID();
}

FontFace Text::face() {
  FontFace f = FontFace::Body;
  // Layout calls this each time it is asked, so saidFont_ keeps a bad name from filling the log.
  if (!ParseFontFace(font, f) && !saidFont_) {
    saidFont_ = true;
    Log::Write("Text on " + object().Path() + ": font \"" + font +
               "\" is neither \"body\" nor \"display\"; set as body");
  }
  return f;
}

const TextLayout& Text::Layout(const Rect& rect) {
  const uint64_t gen = FontAtlas::generation();
  const FontFace drawnFace = face();
  // Compares every input of the layout with the values it was last made from. The atlas generation
  // is among them because glyph advances may differ once it changes.
  if (laidText_ != text || !(laidRect_ == rect) || laidSize_ != fontSize || laidAlign_ != alignment ||
      laidWrap_ != wrap || laidSpacing_ != lineSpacing || laidGeneration_ != gen || laidFit_ != bestFit ||
      laidMin_ != minFontSize || laidFace_ != drawnFace) {
    // A change of size or rectangle needs no new note. gen was read before this call, so if the
    // call moves the generation on, the next Layout sees a difference and lays out again.
    if (laidText_ != text || laidGeneration_ != gen || laidFace_ != drawnFace) FontAtlas::NoteText(text, drawnFace);
    // alignment is a plain int, so a value outside the enum is pulled to the nearest anchor: 12
    // becomes LowerRight.
    const auto anchor = static_cast<TextAnchor>(std::clamp(alignment, 0, 8));
    if (fontSize > kMaxFontSize && !saidSize_) {
      saidSize_ = true;
      Log::Write("Text on " + object().Path() + ": font size " + std::to_string(fontSize) + " is more than " +
                 std::to_string(kMaxFontSize) + "; drawn at " + std::to_string(kMaxFontSize));
    }
    const int largest = std::min(fontSize, kMaxFontSize);
    int size = largest;
    const int smallest = bestFit ? std::max(1, std::min(minFontSize, largest)) : largest;
    // With fontSize 20 and minFontSize 10 this tries 20, 19 and so on, stopping at the first size
    // that fits, or at 10 even if that does not. Without bestFit both limits are equal and it runs
    // once.
    for (;; --size) {
      LayoutText(text, static_cast<float>(size), lineSpacing, FontAdvance(static_cast<float>(size), drawnFace), rect,
                 anchor, wrap, layout_);
      if (size <= smallest || LayoutFits(text, layout_, rect)) break;
    }
    drawnSize_ = size;
    laidFit_ = bestFit;
    laidMin_ = minFontSize;
    laidText_ = text;
    laidRect_ = rect;
    laidSize_ = fontSize;
    laidAlign_ = alignment;
    laidWrap_ = wrap;
    laidSpacing_ = lineSpacing;
    laidGeneration_ = gen;
    laidFace_ = drawnFace;
  }
  return layout_;
}

Vec2 Text::preferredSize() {
  TextLayout l;
  // The empty rectangle does no harm: wrapping is off and only the block size is used. This
  // measures at fontSize itself, not at a size reduced by bestFit.
  LayoutText(text, static_cast<float>(fontSize), lineSpacing, FontAdvance(static_cast<float>(fontSize), face()), Rect{},
             TextAnchor::UpperLeft, false, l);
  return l.size;
}

bool LayoutFits(std::string_view text, const TextLayout& layout, const Rect& rect) {
  const float slack = 0.5f;  // rounding of advances
  if (layout.size.y > rect.height + slack) return false;
  for (size_t i = 0; i < layout.lines.size(); ++i) {
    const TextLine& line = layout.lines[i];
    if (line.width > rect.width + slack) return false;
    if (i == 0 || line.begin == 0 || line.begin >= text.size()) continue;
    // The character before the break and the one after it: a break between two letters of a
    // script that separates words by blanks cut a word apart.
    size_t before = line.begin - 1;
    while (before > 0 && (static_cast<unsigned char>(text[before]) & 0xC0) == 0x80) --before;
    size_t at = before, next = line.begin;
    const uint32_t p = NextCodepoint(text, at), c = NextCodepoint(text, next);
    // "label" cut into "lab" and "el" has 'b' and 'e' at the break and fails. A blank, a newline
    // or a CJK character there makes it a proper break.
    if (!IsBlank(p) && p != '\n' && !IsBlank(c) && !IsCjk(p) && !IsCjk(c)) return false;
  }
  return true;
}

void Text::Draw(const DrawContext& ctx) {
  if (text.empty() || fontSize <= 0) return;
  const unsigned col = PackColor(DrawColor(ctx.alpha));
  if ((col & IM_COL32_A_MASK) == 0) return;
  // Must come before the draw call, which reads the drawnSize_ and laidFace_ that Layout sets.
  const TextLayout& layout = Layout(ctx.rect);
  DrawText(ctx.list, text, layout, static_cast<float>(drawnSize_), ctx.toScreen, col, laidFace_);
}

// Shares the cache with Draw, so asking about a different rectangle makes the next Draw lay the
// text out again.
bool Text::Fits(const Rect& rect) { return LayoutFits(text, Layout(rect), rect); }

// These fields can be written without notifying the component, since Layout finds changes by
// comparison.
VARNOK_COMPONENT(Text, Graphic) {
  t.Field("text", &Text::text);
  t.Field("font", &Text::font);
  t.Field("fontSize", &Text::fontSize);
  t.Field("alignment", &Text::alignment);
  t.Field("wrap", &Text::wrap);
  t.Field("lineSpacing", &Text::lineSpacing);
  t.Field("bestFit", &Text::bestFit);
  t.Field("minFontSize", &Text::minFontSize);
}

}  // namespace engine::ui
