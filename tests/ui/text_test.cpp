// Captions: UTF-8 decoding, line breaking and alignment, and the glyphs of the shipped fonts.
#include <gtest/gtest.h>

#include <imgui.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/scene.h"
#include "engine/ui/font_atlas.h"
#include "engine/ui/text.h"

namespace engine::ui {
namespace {

// Every codepoint measures 10 here, so a width of 100 holds ten characters and a case can be
// counted by hand. Begin and end are byte offsets into the text, so a break inside a multi-byte
// letter would show up as a broken string.
std::vector<std::string> Lines(const std::string& text, float width) {
  TextLayout l;
  LayoutText(
      text, 10, 1, [](uint32_t) { return 10.0f; }, Rect{0, 0, width, 100}, TextAnchor::UpperLeft, true, l);
  std::vector<std::string> out;
  for (const auto& line : l.lines) out.push_back(text.substr(line.begin, line.end - line.begin));
  return out;
}

// "the quick" takes 90 of 100, so the next word has to go down. The Russian word is seven letters
// in fourteen bytes and fits a width of 90 only if codepoints are counted. At width 25 two Chinese
// characters fit, but then the comma would open the next line, so the character before it moves
// down as well. Empty text still gives one empty line.
TEST(TextLayout, BreaksLinesAtBlanksAroundChineseAndInsideOverlongWords) {
  struct Case {
    std::string text;
    float width;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"the quick brown fox", 100, {"the quick", "brown fox"}},
      {"the quick brown fox", 1000, {"the quick brown fox"}},
      {"abcdefghijkl", 50, {"abcde", "fghij", "kl"}},
      {"one\ntwo", 1000, {"one", "two"}},
      {"a\n\nb", 1000, {"a", "", "b"}},
      {"Уровень пройден", 90, {"Уровень", "пройден"}},
      {"你好世界朋友", 35, {"你好世", "界朋友"}},
      {"你好，世界", 25, {"你", "好，", "世界"}},  // a comma never starts a line
      {"卡车 truck", 55, {"卡车", "truck"}},
      {"", 100, {""}},
  };
  for (const Case& c : cases) EXPECT_EQ(Lines(c.text, c.width), c.lines) << c.text << " in " << c.width;
}

// Y grows upwards and the origin is the line's top-left corner. A 30 x 10 line in 100 x 40 leaves
// 70 across and 30 down: centred it starts at 70 / 2 = 35 and 40 - 30 / 2 = 25, at the lower right
// at 70 and 40 - 30 = 10.
TEST(TextLayout, AlignsTheBlockInsideTheRectangle) {
  struct Case {
    TextAnchor anchor;
    Vec2 firstOrigin;  // rect (0, 0, 100, 40); one line 30 wide, 10 high
  };
  const Case cases[] = {
      {TextAnchor::UpperLeft, {0, 40}},  {TextAnchor::UpperCenter, {35, 40}},  {TextAnchor::UpperRight, {70, 40}},
      {TextAnchor::MiddleLeft, {0, 25}}, {TextAnchor::MiddleCenter, {35, 25}}, {TextAnchor::LowerRight, {70, 10}},
  };
  for (const Case& c : cases) {
    TextLayout l;
    LayoutText(
        "abc", 10, 1, [](uint32_t) { return 10.0f; }, Rect{0, 0, 100, 40}, c.anchor, true, l);
    ASSERT_EQ(l.lines.size(), 1u);
    EXPECT_EQ(l.lines[0].origin, c.firstOrigin) << static_cast<int>(c.anchor);
    EXPECT_FLOAT_EQ(l.lines[0].width, 30);
  }
}

// A broken sequence gives one U+FFFD for all the bytes it covers and ends before a byte that
// cannot belong to it. E4 announces three bytes, so E4 BD 41 becomes FFFD and then 41. The
// literals are split before the A because it is a hex digit and the escape would swallow it.
TEST(TextLayout, DecodesUtf8AndReplacesBrokenBytes) {
  struct Case {
    std::string bytes;
    std::vector<uint32_t> codepoints;
  };
  const Case cases[] = {
      {"A", {0x41}},
      {"\xD0\xAF", {0x42F}},            // Я
      {"\xE2\x82\xB5", {0x20B5}},       // ₵
      {"\xF0\x9F\x9A\x9A", {0x1F69A}},  // a truck outside the basic plane
      {"\xE2\x82", {0xFFFD}},           // cut off
      {"\xFF"
       "A",
       {0xFFFD, 0x41}},        // not a lead byte
      {"\xC0\xAF", {0xFFFD}},  // overlong
      {"\xE4\xBD"
       "A",
       {0xFFFD, 0x41}},  // a missing continuation does not eat the next letter
      {"\xE4"
       "A",
       {0xFFFD, 0x41}},            // ... nor at the end of the text
      {"\xF0\x9F\x9A", {0xFFFD}},  // cut off after three of four bytes
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> got;
    // The loop has no step of its own: NextCodepoint moves i past what it read, and must do so for
    // broken bytes too or this would never end.
    for (size_t i = 0; i < c.bytes.size();) got.push_back(NextCodepoint(c.bytes, i));
    EXPECT_EQ(got, c.codepoints);
  }
}

// Headless worlds lay text out from an atlas that was measured, not rasterised; a window then
// asks for the drawn one. Text must come out the same size in both, glyph for glyph.
TEST(FontAtlasTest, AMeasuredAtlasHasTheDrawnAtlassMetricsAndAWindowGetsItDrawn) {
  const char* assets = std::getenv("VARNOK_ASSETS");
  ASSERT_NE(assets, nullptr);
  Assets::SetRoot(assets);
  ASSERT_TRUE(FontAtlas::EnsureFull(FontAtlas::Glyphs::MeasuredOnly));
  if (FontAtlas::drawn()) GTEST_SKIP() << "an earlier test of this process asked for drawn glyphs";
  // The display face holds the Chinese characters of the text table only.
  const std::u16string probe = u"AWgj,.₵ЁжЇґ第关卡车价格", displayProbe = u"AWgj,.₵ЁжЇґ关卡车";
  struct Metrics {
    float advance, x0, y0, x1, y1;
    bool visible;
  };
  auto read = [&](FontFace face) {
    std::vector<Metrics> out;
    ImFont* f = FontAtlas::font(face);
    for (char16_t c : face == FontFace::Body ? probe : displayProbe) {
      const ImFontGlyph* g = f->FindGlyphNoFallback(static_cast<ImWchar>(c));
      EXPECT_NE(g, nullptr) << "U+" << std::hex << static_cast<int>(c);
      if (g) out.push_back({g->AdvanceX, g->X0, g->Y0, g->X1, g->Y1, g->Visible != 0});
    }
    return std::make_pair(out, std::make_pair(f->Ascent, f->Descent));
  };
  const auto measured = read(FontFace::Body);
  const auto measuredDisplay = read(FontFace::Display);
  const int measuredTexels = ImGui::GetIO().Fonts->TexWidth * ImGui::GetIO().Fonts->TexHeight;

  ASSERT_TRUE(FontAtlas::EnsureFull());
  EXPECT_TRUE(FontAtlas::drawn());
  EXPECT_GT(ImGui::GetIO().Fonts->TexWidth * ImGui::GetIO().Fonts->TexHeight, 16 * measuredTexels)
      << "the drawn atlas holds the glyphs' pixels";
  for (const auto& [face, before] :
       {std::make_pair(FontFace::Body, measured), std::make_pair(FontFace::Display, measuredDisplay)}) {
    SCOPED_TRACE(face == FontFace::Body ? "body" : "display");
    const auto drawn = read(face);
    EXPECT_EQ(before.second, drawn.second) << "ascent and descent";
    ASSERT_EQ(before.first.size(), drawn.first.size());
    for (size_t i = 0; i < drawn.first.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(before.first[i].advance, drawn.first[i].advance);
      EXPECT_EQ(before.first[i].visible, drawn.first[i].visible);
      // Rasterised boxes carry a pixel of padding and oversampling offsets.
      EXPECT_NEAR(before.first[i].x0, drawn.first[i].x0, 1.5f);
      EXPECT_NEAR(before.first[i].y0, drawn.first[i].y0, 1.5f);
      EXPECT_NEAR(before.first[i].x1, drawn.first[i].x1, 1.5f);
      EXPECT_NEAR(before.first[i].y1, drawn.first[i].y1, 1.5f);
    }
  }
}

TEST(FontAtlasTest, EveryGlyphOfTheShowcaseTextsIsInTheAtlas) {
  const char* assets = std::getenv("VARNOK_ASSETS");
  ASSERT_NE(assets, nullptr);
  Assets::SetRoot(assets);
  ASSERT_TRUE(FontAtlas::EnsureFull()) << "the shipped fonts.json must build";
  const std::string showcase[] = {
      "LEVEL #7 COMPLETED  Select truck  Loading...  Price: 1500 ₵",
      "УРОВЕНЬ #7 ПРОЙДЕН  Выбор грузовика  Загрузка...  Цена: 1500 ₵  Ёё Її Єє Ґґ",
      "第7关完成  选择卡车  加载中……  价格：1500 ₵  时间到了！货物全部丢失。设置 声音 音乐 灵敏度",
  };
  for (const FontFace face : {FontFace::Body, FontFace::Display}) {
    for (const std::string& text : showcase) {
      // The display face's Chinese is the text table's characters (TheFontAtlasHoldsEveryCharacterOfEveryText).
      if (face == FontFace::Display && &text == &showcase[2]) continue;
      for (size_t i = 0; i < text.size();) {
        const uint32_t c = NextCodepoint(text, i);
        if (c == ' ') continue;
        EXPECT_TRUE(FontAtlas::HasGlyph(c, face))
            << "U+" << std::hex << c << " in \"" << text << "\" in face " << static_cast<int>(face);
      }
    }
  }
  EXPECT_GT(FontAtlas::bakedSize(), 20);
}

TEST(FontAtlasTest, AFontsDocumentWithValuesOfTheWrongKindFallsBackInsteadOfThrowing) {
  const char* assets = std::getenv("VARNOK_ASSETS");
  ASSERT_NE(assets, nullptr);
  Assets::SetRoot(assets);
  const std::string font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  const std::string docs[] = {
      R"({"size": "big", "fonts": [{"file": ")" + font + R"("}]})",
      R"({"fonts": [{"file": 5}]})",
      R"({"fonts": [{"file": ")" + font + R"(", "oversample": "twice"}]})",
      R"({"fonts": [")" + font + R"("]})",
      R"({"fonts": [{"file": ")" + font + R"(", "face": 2}]})",
  };
  for (const std::string& text : docs) {
    SCOPED_TRACE(text);
    std::string error;
    bool built = true;
    EXPECT_NO_THROW(built = FontAtlas::BuildFrom(Json::parse(text), error));
    EXPECT_FALSE(built);
    EXPECT_NE(error.find("wrong kind"), std::string::npos) << error;
    EXPECT_FALSE(FontAtlas::full());
    EXPECT_NE(FontAtlas::font(), nullptr) << "the built-in font stands in";
  }
  // The rest of this process draws with the shipped fonts again.
  std::string shipped, error;
  ASSERT_TRUE(Assets::ReadText("fonts.json", shipped, &error)) << error;
  ASSERT_TRUE(FontAtlas::BuildFrom(Json::parse(shipped), error)) << error;
}

TEST(FontAtlasTest, SizesOversamplingFilesAndRangesTheAtlasCannotBakeAreLoggedAndLeftOut) {
  const char* assets = std::getenv("VARNOK_ASSETS");
  ASSERT_NE(assets, nullptr);
  Assets::SetRoot(assets);
  const std::string font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  const std::string notAFont = std::string(assets) + "/fonts.json";
  struct Case {
    std::string doc;
    bool builds;  // with the good font, the atlas still builds
  };
  // A bad size or oversample costs only that value, a bad file or range only that entry, and the
  // build fails when nothing usable is left. [0, 0], an unknown name and a one-number pair leave
  // no range at all, while [0, 40] still has characters to bake.
  const Case cases[] = {
      {R"({"size": 0, "fonts": [{"file": ")" + font + R"(", "ranges": ["latin"]}]})", true},
      {R"({"size": -40, "fonts": [{"file": ")" + font + R"(", "ranges": ["latin"]}]})", true},
      {R"({"fonts": [{"file": ")" + font + R"(", "oversample": -3, "ranges": ["latin"]}]})", true},
      {R"({"fonts": [{"file": ")" + font + R"(", "oversample": 1000000, "ranges": ["latin"]}]})", true},
      {R"({"fonts": [{"file": ")" + notAFont + R"("}, {"file": ")" + font + R"(", "ranges": ["latin"]}]})", true},
      {R"({"fonts": [{"file": ")" + notAFont + R"("}]})", false},
      {R"({"fonts": [{"file": ")" + font + R"(", "ranges": [[0, 0], "nowhere", [5]]}]})", false},
      {R"({"fonts": [{"file": ")" + font + R"(", "ranges": [[0, 40]]}]})", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.doc);
    std::string error;
    bool built = false;
    EXPECT_NO_THROW(built = FontAtlas::BuildFrom(Json::parse(c.doc), error));
    EXPECT_EQ(built, c.builds) << error;
    EXPECT_NE(FontAtlas::font(), nullptr) << "there is always a font to draw with";
    // Sizes of 0 and -40 were asked for above, so these bounds show that the baked size does not
    // follow the document out of 4 to 256.
    if (built) {
      EXPECT_GE(FontAtlas::bakedSize(), 4);
      EXPECT_LE(FontAtlas::bakedSize(), 256);
    }
  }
  std::string shipped, error;
  // The atlas outlives this test and was last built from a case's document, so the shipped one is
  // put back for whatever runs next.
  ASSERT_TRUE(Assets::ReadText("fonts.json", shipped, &error)) << error;
  ASSERT_TRUE(FontAtlas::BuildFrom(Json::parse(shipped), error)) << error;
}

// The atlas from the shipped fonts.json; `shipped` keeps its text to build it again after a test's
// own documents.
void BuildShippedAtlas(std::string& shipped) {
  const char* assets = std::getenv("VARNOK_ASSETS");
  ASSERT_NE(assets, nullptr);
  Assets::SetRoot(assets);
  std::string error;
  ASSERT_TRUE(Assets::ReadText("fonts.json", shipped, &error)) << error;
  ASSERT_TRUE(FontAtlas::BuildFrom(Json::parse(shipped), error)) << error;
}

// Headings are set in a face of their own: a font of its own in the atlas, with heavier glyphs of
// other widths than the body's, falling back to WenQuanYi for Chinese like the body face. A document that
// names no display face, or a face of no known name, still builds: display text takes the body face.
TEST(FontAtlasTest, TheDisplayFaceIsAFontOfItsOwnAndTheBodyStandsInWhereADocumentHasNone) {
  std::string shipped, error;
  ASSERT_NO_FATAL_FAILURE(BuildShippedAtlas(shipped));
  ASSERT_TRUE(FontAtlas::HasFace(FontFace::Display));
  ImFont* body = FontAtlas::font(FontFace::Body);
  ImFont* display = FontAtlas::font(FontFace::Display);
  ASSERT_NE(display, body);
  // A bold condensed face: its capitals differ in width from the body's, and its Chinese is the
  // same WenQuanYi glyph at the same advance.
  for (const ImWchar c : {u'W', u'Ж', u'S'}) {
    SCOPED_TRACE(static_cast<int>(c));
    ASSERT_NE(display->FindGlyphNoFallback(c), nullptr);
    EXPECT_NE(display->FindGlyphNoFallback(c)->AdvanceX, body->FindGlyphNoFallback(c)->AdvanceX);
  }
  ASSERT_NE(display->FindGlyphNoFallback(u'卡'), nullptr);
  EXPECT_EQ(display->FindGlyphNoFallback(u'卡')->AdvanceX, body->FindGlyphNoFallback(u'卡')->AdvanceX);

  const std::string font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  for (const std::string& doc : {R"({"fonts": [{"file": ")" + font + R"(", "ranges": ["latin"]}]})",
                                 R"({"fonts": [{"file": ")" + font + R"(", "ranges": ["latin"]}, {"file": ")" + font +
                                     R"(", "ranges": ["latin"], "face": "headline"}]})"}) {
    SCOPED_TRACE(doc);
    ASSERT_TRUE(FontAtlas::BuildFrom(Json::parse(doc), error)) << error;
    EXPECT_FALSE(FontAtlas::HasFace(FontFace::Display));
    EXPECT_EQ(FontAtlas::font(FontFace::Display), FontAtlas::font(FontFace::Body));
    EXPECT_TRUE(FontAtlas::HasGlyph('A', FontFace::Display));
  }
  // Listed after the body or before it, the body face keeps the first font.
  const std::string bold = "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf";
  ASSERT_TRUE(FontAtlas::BuildFrom(
      Json::parse(R"({"fonts": [{"file": ")" + bold + R"(", "ranges": ["latin"], "face": "display"}, {"file": ")" +
                  font + R"(", "ranges": ["latin"]}]})"),
      error))
      << error;
  ASSERT_TRUE(FontAtlas::HasFace(FontFace::Display));
  EXPECT_EQ(FontAtlas::font(FontFace::Body), ImGui::GetIO().Fonts->Fonts[0]);
  EXPECT_NE(FontAtlas::font(FontFace::Display)->FindGlyphNoFallback('W')->AdvanceX,
            FontAtlas::font(FontFace::Body)->FindGlyphNoFallback('W')->AdvanceX)
      << "each face from its own file";
  ASSERT_TRUE(FontAtlas::BuildFrom(Json::parse(shipped), error)) << error;
}

// A display caption with a character no font has asks for one rebuild, not one every frame.
TEST(FontAtlasTest, ACharacterNoDisplayFontHasIsAskedForOnce) {
  std::string shipped;
  ASSERT_NO_FATAL_FAILURE(BuildShippedAtlas(shipped));
  const std::string privateUse = "TITLE \xEE\x80\x81";  // U+E001
  FontAtlas::NoteText(privateUse, FontFace::Display);
  EXPECT_TRUE(FontAtlas::RebuildIfNeeded());
  FontAtlas::NoteText(privateUse, FontFace::Display);
  EXPECT_FALSE(FontAtlas::RebuildIfNeeded()) << "known to be in no display font";
  EXPECT_FALSE(FontAtlas::HasGlyph(0xE001, FontFace::Display));
}

}  // namespace
}  // namespace engine::ui
