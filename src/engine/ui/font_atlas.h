#pragma once
// The process's Dear ImGui context and its font atlas, built on the CPU from assets/fonts.json: a
// body face (DejaVu Sans for Latin, Cyrillic and "₵", WenQuanYi Micro Hei for Chinese) and a
// display face for headings (a condensed bold, with WenQuanYi again for Chinese). Each face is one
// merged font; entries of fonts.json say which face they belong to with "face" (body when absent).
//
// The atlas is built once per process. Headless worlds that never show a text start with ImGui's
// small built-in font and build the real atlas the first time a text needs it, which keeps test
// processes that never draw a caption from paying for the Chinese glyphs. Headless worlds only
// measure text, so their atlas holds every glyph's metrics but rasterises none; the first window
// of the process asks for drawn glyphs and the atlas is built again with its pixels.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/reflection.h"

struct ImFont;

namespace engine::ui {

// Body sets every caption; Display is the heavier face of screen titles. An atlas without a display
// entry (an older fonts.json, the built-in stand-in) sets display text in the body face.
enum class FontFace { Body = 0, Display = 1 };
constexpr int kFontFaces = 2;
// "body" or "display"; false for anything else.
bool ParseFontFace(std::string_view name, FontFace& out);

class FontAtlas {
 public:
  // Creates the ImGui context on first use (no ini or log files are written).
  static void EnsureContext();
  // A usable atlas exists: the real one, or the built-in stand-in.
  static void EnsureBuilt();
  // Drawn: glyphs rasterised into the texture, for a window. MeasuredOnly: the same glyphs with
  // the same metrics and boxes, no pixels; enough to lay text out and to build its draw lists.
  enum class Glyphs { Drawn, MeasuredOnly };
  // The real atlas from assets/fonts.json; false (with a log line) when it fell back. Once drawn
  // glyphs were asked for, every later build of the process draws them.
  static bool EnsureFull(Glyphs glyphs = Glyphs::Drawn);
  static bool drawn();  // the atlas in use has its glyphs' pixels
  // Builds from a fonts document (tests and tools); false and `error` when nothing could be read.
  static bool BuildFrom(const Json& doc, std::string& error);
  static bool full();

  static ImFont* font(FontFace face = FontFace::Body);  // the merged font of that face
  // The atlas holds a font of its own for the face (not the body face standing in).
  static bool HasFace(FontFace face);
  static float bakedSize();  // pixel size the glyphs were rasterised at
  // Bumped on every rebuild; the renderer uploads the atlas texture again when it changes.
  static uint64_t generation();
  // The glyph is in the atlas from one of the fonts (not the fallback box).
  static bool HasGlyph(uint32_t codepoint, FontFace face = FontFace::Body);
  // Characters of a text that the atlas lacks are noted; the next RebuildIfNeeded (between
  // frames) adds those any font has, so a caption with a rare character shows it a frame later
  // instead of a box for ever.
  static void NoteText(std::string_view text, FontFace face = FontFace::Body);
  static bool RebuildIfNeeded();
};

// Decodes one UTF-8 code point at `i` and advances it; malformed bytes give U+FFFD.
uint32_t NextCodepoint(std::string_view s, size_t& i);

}  // namespace engine::ui
