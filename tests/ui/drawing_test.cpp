// What reaches ImGui's draw lists: canvases in the background list with their tint and group
// alpha, the GUI pass's styled boxes on top, and GUI buttons that answer taps.
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>

#include "engine/core/log.h"

#include "engine/render/texture.h"
#include "engine/ui/font_atlas.h"
#include "engine/ui/gui.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "ui_scene.h"

namespace uitest {
namespace {

using engine::Vec2;
using engine::ui::GuiStyle;

// Counts the vertices of one packed colour in the last frame's draw data.
int VerticesOfColour(unsigned colour) {
  // ImGui has draw data only between Render and the next NewFrame, so a count taken before the
  // first frame is zero instead of a null dereference.
  const ImDrawData* data = ImGui::GetDrawData();
  if (!data || !data->Valid) return 0;
  int n = 0;
  // The packed colour must match in all four bytes, alpha included, so the same tint at another
  // opacity is not counted.
  for (int i = 0; i < data->CmdListsCount; ++i)
    for (const ImDrawVert& v : data->CmdLists[i]->VtxBuffer)
      if (v.col == colour) ++n;
  return n;
}

// Screen positions of the vertices of one colour.
std::vector<Vec2> VerticesOf(unsigned colour) {
  // Walks the same buffers as VerticesOfColour, with the null and validity tests folded into the
  // loop condition: without usable draw data the result is an empty list. Positions are screen
  // pixels, y growing downwards.
  std::vector<Vec2> out;
  const ImDrawData* data = ImGui::GetDrawData();
  for (int i = 0; data && data->Valid && i < data->CmdListsCount; ++i)
    for (const ImDrawVert& v : data->CmdLists[i]->VtxBuffer)
      if (v.col == colour) out.emplace_back(v.pos.x, v.pos.y);
  return out;
}

class GuiProbe : public engine::Behaviour {
 public:
  GuiStyle Main;
  GuiStyle Knob;
  int clicks = 0;
  // The box covers the 1280 x 720 test screen, and the button is called after it so that it lands
  // on top. Button draws and reports the click in one call, so clicks rises once for each pass in
  // which it returns true.
  void OnGui() override {
    engine::ui::Gui::Box({0, 0, 1280, 720}, "", Main);
    if (engine::ui::Gui::Button({100, 100, 200, 80}, "Go", Knob)) ++clicks;
  }
};
// These strings are the keys the scene JSON must use for the two styles.
VARNOK_COMPONENT(GuiProbe, engine::Behaviour) {
  t.Field("Main", &GuiProbe::Main);
  t.Field("Knob", &GuiProbe::Knob);
}

// These tests read what reaches the draw lists, so their headless world draws.
class DrawingTest : public UiSceneTest {
 protected:
  DrawingTest() { drawsUi_ = true; }
};

TEST_F(DrawingTest, CanvasElementsDrawWithTintAndGroupAlpha) {
  LoadScene("draw", CanvasScene(R"({"name": "Faded", "components": [{"type": "CanvasGroup", "alpha": 0.5}],
      "children": [)" + ButtonJson("A", 0, 0, 200, 100, R"("pressedColor": [1, 0, 0, 1])") +
                                R"(]},
      {"name": "Plain", "components": [{"type": "RectTransform", "anchoredPosition": [300, 0]}, {"type": "Image", "color": [0, 0, 1, 1]}]},
      {"name": "Label", "components": [{"type": "RectTransform", "sizeDelta": [400, 60]},
          {"type": "Text", "text": "Цена 1500 ₵", "fontSize": 30, "color": [0, 1, 0, 1]}]})"));
  Frame();
  // One quad is four vertices, so the counts here are quads times four. The label further down has
  // 4 letters, 4 digits and a currency sign; its two spaces add no quad, which leaves 9 glyphs and
  // 36 vertices.
  EXPECT_EQ(VerticesOfColour(engine::ui::PackColor({0, 0, 1, 1})), 4);
  EXPECT_EQ(VerticesOfColour(engine::ui::PackColor({1, 1, 1, 0.5f})), 4);  // the faded button
  // Every visible glyph of the label is a quad of its colour.
  EXPECT_EQ(VerticesOfColour(engine::ui::PackColor({0, 1, 0, 1})), 4 * 9);

  Down(0, Centre("Canvas/Faded/A"));
  Frame();
  EXPECT_EQ(VerticesOfColour(engine::ui::PackColor({1, 0, 0, 0.5f})), 4);  // pressed tint, still faded
  Up(0, Centre("Canvas/Faded/A"));
  Frame();
}

// A headless run of the game turns drawing off: nothing reaches the draw lists, yet the elements
// are laid out, hit and clicked as before, and a text still reports its fitted size. Turned back
// on, the same frame draws again.
TEST_F(DrawingTest, HeadlessWithoutDrawingStillLaysOutHitsAndClicks) {
  LoadScene("quiet", CanvasScene(ButtonJson("A", 0, 0, 200, 100) + R"(,
      {"name": "Plain", "components": [{"type": "RectTransform", "anchoredPosition": [300, 0]}, {"type": "Image", "color": [0, 0, 1, 1]}]},
      {"name": "Label", "components": [{"type": "RectTransform", "anchoredPosition": [0, 200], "sizeDelta": [100, 40]},
          {"type": "Text", "text": "a caption far too long for its box", "fontSize": 30, "bestFit": true,
           "minFontSize": 6, "color": [0, 1, 0, 1]}]})"));
  ui().SetDrawsWhenHeadless(false);
  Frame();
  EXPECT_EQ(VerticesOfColour(engine::ui::PackColor({0, 0, 1, 1})), 0);
  EXPECT_EQ(VerticesOfColour(engine::ui::PackColor({0, 1, 0, 1})), 0);
  EXPECT_EQ(ui().Raycast(Centre("Canvas/A")), &Find("Canvas/A"));
  auto& label = Get<engine::ui::Text>("Canvas/Label");
  const auto rect = Get<engine::ui::RectTransform>("Canvas/Label").rect();
  EXPECT_TRUE(label.Fits(rect));
  EXPECT_LT(label.drawnFontSize(), 30);
  Down(0, Centre("Canvas/A"));
  Frame();
  Up(0, Centre("Canvas/A"));
  Frame();
  EXPECT_NE(std::find(UiProbe::events.begin(), UiProbe::events.end(), "click A"), UiProbe::events.end());

  ui().SetDrawsWhenHeadless(true);
  Frame();
  EXPECT_EQ(VerticesOfColour(engine::ui::PackColor({0, 0, 1, 1})), 4);
}

TEST_F(DrawingTest, FilledImagesCoverOnlyTheirShare) {
  struct Case {
    const char* fill;  // Image fields
    Vec2 lo, hi;       // bounds the vertices must stay inside (screen, the image spans 540..740, 260..460)
    Vec2 reach;        // a corner some vertex must reach
  };
  // The image is 200 pixels square. A quarter filled from the left ends at 540 + 50 = 590; from
  // the right it starts at 740 - 50 = 690. Half filled from the bottom keeps y 360 to 460, since
  // screen y grows downwards.
  const Case cases[] = {
      {R"("fillMethod": 0, "fillAmount": 0.25)", {540, 260}, {590, 460}, {590, 260}},
      {R"("fillMethod": 0, "fillAmount": 0.25, "fillOrigin": 1)", {690, 260}, {740, 460}, {690, 460}},
      {R"("fillMethod": 1, "fillAmount": 0.5)", {540, 360}, {740, 460}, {740, 360}},
      // A quarter clockwise from the top: the upper-right quadrant, corner included.
      {R"("fillMethod": 2, "fillAmount": 0.25, "fillOrigin": 2)", {640, 260}, {740, 360}, {740, 260}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fill);
    // The case's text is spliced in as the last fields of the Image object, so it must be valid
    // JSON members without a trailing comma.
    LoadScene("fill",
              CanvasScene(R"({"name": "Gauge", "components": [{"type": "RectTransform", "sizeDelta": [200, 200]},
        {"type": "Image", "imageType": 1, "color": [1, 0, 1, 1], )" +
                          std::string(c.fill) + "}]}"));
    Frame();
    const auto verts = VerticesOf(engine::ui::PackColor({1, 0, 1, 1}));
    // With no vertices the bounds loop below would pass without checking anything.
    ASSERT_FALSE(verts.empty());
    bool reached = false;
    for (const Vec2& v : verts) {
      // The bounds catch an image that draws too much, the reach check one that draws too little.
      // The small slack absorbs float rounding.
      EXPECT_GE(v.x, c.lo.x - 1e-3);
      EXPECT_LE(v.x, c.hi.x + 1e-3);
      EXPECT_GE(v.y, c.lo.y - 1e-3);
      EXPECT_LE(v.y, c.hi.y + 1e-3);
      reached |= glm::length(v - c.reach) < 1e-3;
    }
    EXPECT_TRUE(reached);
  }
}

TEST_F(DrawingTest, RawImageHandsItsTextureToTheRenderer) {
  LoadScene("raw", CanvasScene(R"({"name": "Video", "components": [{"type": "RectTransform", "sizeDelta": [320, 180]},
      {"type": "RawImage", "uvRect": [0, 0, 0.5, 1]}]})"));
  const uint8_t pixels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  // The local pointer keeps the texture alive through the frame, and its address is what the draw
  // commands are compared with below.
  std::shared_ptr<engine::Texture> frame = engine::Texture2D::FromRgba(2, 2, pixels, false);
  Get<engine::ui::RawImage>("Canvas/Video").SetTexture(frame);
  Frame();
  const ImDrawData* data = ImGui::GetDrawData();
  ASSERT_TRUE(data && data->Valid);
  bool found = false;
  float maxU = 0;
  for (int i = 0; i < data->CmdListsCount; ++i) {
    const ImDrawList* list = data->CmdLists[i];
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      if (cmd.TextureId != static_cast<ImTextureID>(frame.get())) continue;
      found = true;
      // ElemCount counts indices, not vertices. They start at the command's IdxOffset, and each is
      // relative to its VtxOffset, so both offsets are needed to reach the right vertex.
      for (unsigned k = 0; k < cmd.ElemCount; ++k)
        maxU = std::max(maxU, list->VtxBuffer[list->IdxBuffer[cmd.IdxOffset + k] + cmd.VtxOffset].uv.x);
    }
  }
  EXPECT_TRUE(found) << "the draw command names the texture itself";
  EXPECT_FLOAT_EQ(maxU, 0.5f);  // the left half of the frame, as uvRect says
}

TEST_F(DrawingTest, GuiPassDrawsStyledBoxesAndAnswersTaps) {
  LoadScene("gui", CanvasScene("", R"({"name": "Loader", "components": [{"type": "GuiProbe",
      "Main": {"background": "#ff000080"}, "Knob": {"background": [0, 0.5, 0, 1], "fontSize": 20}}]})"));
  Frame();
  auto& probe = Get<GuiProbe>("Loader");
  // The hex alpha 80 is 128 of 255; the knob's background below uses the array form instead, so
  // both spellings of a colour are covered.
  EXPECT_EQ(VerticesOfColour(engine::ui::PackColor({1, 0, 0, 128.0f / 255.0f})), 4);
  EXPECT_EQ(VerticesOfColour(engine::ui::PackColor({0, 0.5f, 0, 1})), 4);

  Down(0, Vec2(150, 120));  // down inside, up outside: no click
  Frame();
  Up(0, Vec2(600, 600));
  Frame();
  EXPECT_EQ(probe.clicks, 0);
  // The button spans x 100 to 300 and y 100 to 180, so a finger that slips 10 pixels between down
  // and up is still inside and counts as a click.
  Down(0, Vec2(150, 120));
  Frame();
  Up(0, Vec2(160, 130));
  Frame();
  EXPECT_EQ(probe.clicks, 1);
  Frame(3);
  EXPECT_EQ(probe.clicks, 1) << "a tap counts in its own frame only";
}

TEST_F(DrawingTest, BadStyleInASceneFileFailsTheLoadWithTheKey) {
  // Captured log lines from earlier tests could otherwise satisfy the check at the end.
  engine::Log::ClearCaptured();
  const auto doc = engine::Json::parse(R"({"objects": [{"name": "Loader", "components": [
      {"type": "GuiProbe", "Main": {"backgrund": "#000000"}}]}]})");
  EXPECT_FALSE(world().LoadSceneFromJson("bad", doc));
  EXPECT_TRUE(engine::Log::Contains("backgrund"));
}

}  // namespace
}  // namespace uitest

namespace uitest {
namespace {

TEST_F(DrawingTest, RareCharactersJoinTheAtlasOnceAndMissingOnesDoNotRebuildAgain) {
  // U+9F98 is far outside the common Chinese set but in the Chinese font; U+E000 is in no font.
  LoadScene("rare", CanvasScene(R"({"name": "Name", "components": [{"type": "RectTransform", "sizeDelta": [400, 60]},
      {"type": "Text", "text": "\u9f98 \ue000", "fontSize": 30}]})"));
  Frame();
  ASSERT_TRUE(engine::ui::FontAtlas::full());
  Frame();
  EXPECT_TRUE(engine::ui::FontAtlas::HasGlyph(0x9F98));
  EXPECT_FALSE(engine::ui::FontAtlas::HasGlyph(0xE000));
  // Read once both characters have been met, so any later rise means another rebuild. The new text
  // holds the same two characters in reverse: it is a changed string, yet asks for nothing new,
  // and the one that no font has must not be searched for again.
  const auto generation = engine::ui::FontAtlas::generation();
  Get<engine::ui::Text>("Canvas/Name").text = "\ue000\u9f98";
  Frame(3);
  EXPECT_EQ(engine::ui::FontAtlas::generation(), generation) << "nothing new to look for";
}

}  // namespace
}  // namespace uitest

namespace uitest {
namespace {

class SloppyGui : public engine::Behaviour {
 public:
  int frames = 0;
  void OnGui() override {
    // Counted before anything can throw, so the failing call is included in the total.
    ++frames;
    ImGui::Begin("Debug");  // and never End
    ImGui::Text("speed");
    // The second call leaves by exception with the window still open, so both kinds of imbalance
    // occur in one run.
    if (frames == 2) throw std::runtime_error("gui hook failed half way");
  }
};
VARNOK_COMPONENT(SloppyGui, engine::Behaviour) {}

TEST_F(DrawingTest, UnbalancedGuiHooksAreClosedAndLoggedNotFatal) {
  LoadScene("sloppy", CanvasScene("", R"({"name": "Hud", "components": [{"type": "SloppyGui"}]})"));
  // Two of the four frames come after the throw, so a count of 4 shows that the hook goes on being
  // called.
  Frame(4);
  EXPECT_EQ(Get<SloppyGui>("Hud").frames, 4);
  EXPECT_TRUE(engine::Log::Contains("left ImGui unbalanced"));
  ASSERT_NE(ImGui::GetDrawData(), nullptr);
  EXPECT_TRUE(ImGui::GetDrawData()->Valid);
}

}  // namespace
}  // namespace uitest

namespace uitest {
namespace {

// Runs one piece of test code inside the next frame's ticks, after that frame's input was hit-tested.
class TickAction : public engine::Behaviour {
 public:
  static inline std::function<void()> next;
  void OnTick() override {
    if (auto f = std::move(next)) {
      next = nullptr;
      f();
    }
  }
};
VARNOK_COMPONENT(TickAction, engine::Behaviour) {}

// A world that draws nothing lays out on demand; whatever is asked of it must be what a world
// that lays out and draws every frame answers, also right after the ticks moved, hid or unlocked
// elements that this frame's input had already been hit-tested against.
class LazyLayoutTest : public UiSceneTest {
 protected:
  const std::string scene_ =
      CanvasScene(ButtonJson("A", -300, 0) + R"(,
      {"name": "Panel", "components": [{"type": "CanvasGroup"}], "children": [)" +
                      ButtonJson("B", 200, 100) + "," + ButtonJson("C", 200, -150, 300, 80) + R"(]},
      {"name": "Turned", "components": [{"type": "RectTransform", "sizeDelta": [160, 60], "anchoredPosition": [-200, -250]},
          {"type": "Image"}]})",
                  R"({"name": "Ticker", "components": [{"type": "TickAction"}]})");

  // What a test or the automation driver can read of the layout: the element under points all
  // over the screen, every laid-out element's screen corners, and the events so far.
  std::vector<std::string> Snapshot() {
    std::vector<std::string> out;
    for (int y = 10; y < engine::Screen::height; y += 35)
      for (int x = 10; x < engine::Screen::width; x += 35) {
        engine::Object* hit = ui().Raycast(Vec2(x, y));
        out.push_back(hit ? hit->Path() : "-");
      }
    for (const engine::ui::UiNode& n : ui().nodes()) {
      std::string line = n.object->Path();
      for (Vec2 p : {n.rect.min(), n.rect.max()}) {
        const Vec2 s = n.toScreen.Apply(p);
        line += " " + std::to_string(std::lround(s.x * 100)) + "," + std::to_string(std::lround(s.y * 100));
      }
      out.push_back(line);
    }
    out.insert(out.end(), UiProbe::events.begin(), UiProbe::events.end());
    return out;
  }

  // The same taps and changes in a world that draws or in one that does not.
  std::vector<std::vector<std::string>> Play(bool draws) {
    TickAction::next = nullptr;
    UiProbe::events.clear();
    engine::Screen::width = 1280;
    engine::Screen::height = 720;
    LoadScene("lazy", scene_);
    ui().SetDrawsWhenHeadless(draws);
    std::vector<std::vector<std::string>> shots;
    Frame();
    shots.push_back(Snapshot());
    // A finger lands on A, then the same frame's ticks move A away and turn another element.
    Down(0, Centre("Canvas/A"));
    TickAction::next = [this] {
      Get<engine::ui::RectTransform>("Canvas/A").SetAnchoredPosition(Vec2(-100, 200));
      Find("Canvas/Turned").transform().SetLocalRotation(glm::angleAxis(glm::radians(30.0f), engine::Vec3(0, 0, 1)));
    };
    Frame();
    shots.push_back(Snapshot());
    Up(0, Centre("Canvas/A"));  // lifted where A is now: a click
    Frame();
    shots.push_back(Snapshot());
    // The panel lets pointers through, B goes away, and C is tapped through the panel.
    Down(1, Centre("Canvas/Panel/C"));
    TickAction::next = [this] {
      Get<engine::ui::CanvasGroup>("Canvas/Panel").blocksRaycasts = false;
      Find("Canvas/Panel/B").SetActive(false);
    };
    Frame();
    shots.push_back(Snapshot());
    Up(1, Centre("Canvas/Panel/C"));
    Frame();
    shots.push_back(Snapshot());
    // A larger screen between frames: the canvas scales up.
    engine::Screen::width = 1920;
    engine::Screen::height = 1080;
    Frame();
    shots.push_back(Snapshot());
    return shots;
  }
};

TEST_F(LazyLayoutTest, HitsRectanglesAndClicksMatchAWorldThatDraws) {
  const auto drawn = Play(true);
  const auto lazy = Play(false);
  ASSERT_EQ(drawn.size(), lazy.size());
  for (size_t i = 0; i < drawn.size(); ++i) EXPECT_EQ(lazy[i], drawn[i]) << "after step " << i;
  // Not agreement about nothing: A was hit where the ticks moved it and clicked there, and the
  // panel's C took no press once its group let pointers through.
  EXPECT_EQ(ui().Raycast(Centre("Canvas/A")), &Find("Canvas/A"));
  EXPECT_NE(std::find(UiProbe::events.begin(), UiProbe::events.end(), "click A"), UiProbe::events.end());
  EXPECT_EQ(std::find(UiProbe::events.begin(), UiProbe::events.end(), "click C"), UiProbe::events.end());
  EXPECT_GT(std::count(lazy[1].begin(), lazy[1].end(), "Canvas/A"), 0);
}

TEST_F(LazyLayoutTest, FramesNobodyAsksAboutOpenNoGuiFrameAndLayNothingOut) {
  LoadScene("idle", CanvasScene(ButtonJson("A", 0, 0), R"({"name": "Loader", "components": [{"type": "GuiProbe",
      "Main": {"background": "#ff000080"}, "Knob": {"background": [0, 0.5, 0, 1]}}]})"));
  ui().SetDrawsWhenHeadless(false);
  Frame();
  const int64_t passes = ui().layoutPasses();
  const int imguiFrames = ImGui::GetFrameCount();
  Frame(10);
  EXPECT_EQ(ui().layoutPasses(), passes);
  EXPECT_EQ(ImGui::GetFrameCount(), imguiFrames);
  EXPECT_FALSE(ui().guiFrameOpen());
  EXPECT_EQ(VerticesOfColour(engine::ui::PackColor({1, 0, 0, 128.0f / 255.0f})), 0);
  // Rectangles asked from code and by the automation driver resolve their own chain.
  const Vec2 centre = Centre("Canvas/A");
  EXPECT_NEAR(centre.x, 640, 1e-3);
  EXPECT_NEAR(centre.y, 360, 1e-3);
  EXPECT_EQ(ui().layoutPasses(), passes);

  // A tap is hit-tested: one pass in each frame that has a pointer event, none after.
  Down(0, centre);
  Frame();
  EXPECT_EQ(ui().layoutPasses(), passes + 1);
  Up(0, centre);
  Frame();
  EXPECT_EQ(ui().layoutPasses(), passes + 2);
  Frame(5);
  EXPECT_EQ(ui().layoutPasses(), passes + 2);
  EXPECT_NE(std::find(UiProbe::events.begin(), UiProbe::events.end(), "click A"), UiProbe::events.end());
  // The GUI pass still runs without a frame: its button takes a tap though it draws nothing.
  auto& probe = Get<GuiProbe>("Loader");
  Down(1, Vec2(150, 120));
  Frame();
  Up(1, Vec2(160, 130));
  Frame();
  EXPECT_EQ(probe.clicks, 1);

  // Drawing again lays out and opens a GUI frame every frame.
  ui().SetDrawsWhenHeadless(true);
  const int64_t before = ui().layoutPasses();
  Frame(3);
  EXPECT_EQ(ui().layoutPasses(), before + 3);
  EXPECT_EQ(ImGui::GetFrameCount(), imguiFrames + 3);
  EXPECT_EQ(VerticesOfColour(engine::ui::PackColor({1, 0, 0, 128.0f / 255.0f})), 4);
}

}  // namespace
}  // namespace uitest
