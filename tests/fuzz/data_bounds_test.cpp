// Data files with more than their kind allows (lists, name lengths, nesting) or a value of the wrong
// kind are refused with a log line that names the file and the field; the game goes on without them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/log.h"
#include "engine/core/reflection.h"
#include "engine/core/scene.h"
#include "engine/physics/physics.h"
#include "engine/platform/build_settings.h"
#include "engine/ui/font_atlas.h"
#include "support/world_fixture.h"

namespace fs = std::filesystem;
using engine::Json;

namespace {

// Object and Scene build small scene documents in memory and Refusal loads one, so a test can set
// a broken scene against the line logged for it.
class DataBounds : public testsupport::WorldFixture {
 protected:
  // In the calls, braces follow the rule that a list of pairs, each starting with a string,
  // becomes an object; three opening braces thus give a list holding one component.
  static Json Object(const std::string& name, Json components, Json children = Json::array()) {
    return {{"name", name}, {"components", std::move(components)}, {"children", std::move(children)}};
  }
  static Json Scene(Json object) { return {{"objects", Json::array({std::move(object)})}}; }
  // The log line of a refused load, or empty when it loaded.
  std::string Refusal(const Json& scene) {
    // Emptied first, so that a line from an earlier case cannot answer for this one.
    engine::Log::ClearCaptured();
    if (world().LoadSceneFromJson("Bounds", scene)) return {};
    for (const std::string& line : engine::Log::Captured())
      if (line.rfind("LoadScene Bounds: ", 0) == 0) return line;
    // This text is not empty and contains none of the expected messages, so a silent refusal fails
    // both kinds of check.
    return "refused without a line";
  }
};

TEST_F(DataBounds, ListsNamesAndNestingPastTheirBoundsAreRefusedWithTheirPlace) {
  Json manyComponents = Json::array();
  for (int i = 0; i < 20000; ++i) manyComponents.push_back({{"type", "BoxCollider"}});
  Json manyChildren = Json::array();
  for (int i = 0; i < 5000; ++i) manyChildren.push_back(Object("c", Json::array()));
  Json deep = Object("leaf", Json::array());
  // Each turn wraps the last result as the only child of a new object, which puts the leaf below
  // 100 others, past the bound of 64.
  for (int i = 0; i < 100; ++i) deep = Object("level", Json::array(), Json::array({deep}));
  const std::string longName(300, 'n');
  // 10 << 20 is 10,485,760 bytes, so a log line that quoted the value would be far over the 2000
  // bytes allowed below.
  const std::string hugeAxis(10 << 20, 'a');
  const struct {
    const char* why;
    Json scene;
    const char* said;
  } cases[] = {
      {"a component list repeated 20 000 times", Scene(Object("Box", manyComponents)),
       "20000 components, more than the 64"},
      {"5 000 children", Scene(Object("Parent", Json::array(), manyChildren)), "5000 children, more than the 4096"},
      {"children 100 deep", Scene(deep), "children nest more than 64 deep"},
      {"an object name of 300 bytes", Scene(Object(longName, Json::array())), "\"name\" is longer than 256 bytes"},
      {"a 10 MB axis name", Scene(Object("Truck", {{{"type", "AxisCarController"}, {"throttleAxis", hugeAxis}}})),
       "AxisCarController field \"throttleAxis\": a name longer than 256 bytes"},
      {"a material given a number", Scene(Object("Rock", {{{"type", "MeshRenderer"}, {"material", 5}}})),
       "MeshRenderer field \"material\": a material is an object, got 5"},
      {"a material colour given text",
       Scene(Object("Rock", {{{"type", "MeshRenderer"}, {"material", {{"colors", {{"_Color", "red"}}}}}}})),
       "MeshRenderer field \"material\": \"colors\": _Color"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const std::string line = Refusal(c.scene);
    // A scene that loaded by mistake gives an empty line, in which nothing is found, so that fails
    // here too.
    EXPECT_NE(line.find(c.said), std::string::npos) << line.substr(0, 400);
    EXPECT_LT(line.size(), 2000u) << "the line must not carry the whole value";
  }
  // Within the bounds all loads: a paragraph of text is no name, and a sane material is taken.
  const std::string paragraph(1000, 't');
  EXPECT_EQ(Refusal(Scene(Object("Label", {{{"type", "Text"}, {"text", paragraph}}}))), "");
  EXPECT_EQ(
      Refusal(Scene(Object("Rock", {{{"type", "MeshRenderer"}, {"material", {{"colors", {{"_Color", {1, 0, 0}}}}}}}}))),
      "");
}

// Printing or copying a value recurses once a level: a file nested a million deep is refused
// before anything walks it, and one within the bound still loads.
TEST_F(DataBounds, AFileNestedDeeperThanTheBoundIsRefusedBeforeItIsWalked) {
  const std::string root = testsupport::MakeTempDir("varnok-deep");
  const std::string before = engine::Assets::Root();
  // The file is written as plain text, since dumping a Json value this deep would run into the
  // very recursion the bound is there for. The stream is a temporary, closed at the end of the
  // statement, so the file is complete before it is loaded.
  auto sceneWithText = [&](const std::string& name, size_t depth) {
    fs::create_directories(root + "/scenes");
    std::ofstream(root + "/scenes/" + name + ".json")
        << R"({"objects": [{"name": "Label", "components": [{"type": "Text", "text": )" << std::string(depth, '[')
        << std::string(depth, ']') << "}]}]}";
  };
  // The scene around the text adds five levels of its own: Shallow is 15 deep, under the bound of
  // 256, while Deep has 1,048,576 brackets on top of those five.
  sceneWithText("Deep", 1 << 20);
  sceneWithText("Shallow", 10);
  engine::Assets::SetRoot(root);
  engine::Log::ClearCaptured();
  const bool deep = world().LoadSceneNow("Deep");
  const bool shallow = world().LoadSceneNow("Shallow");
  // The results are kept in variables so that the asset root, which is static, is put back and the
  // folder removed before any check.
  engine::Assets::SetRoot(before);
  fs::remove_all(root);
  EXPECT_FALSE(deep);
  EXPECT_TRUE(engine::Log::Contains("LoadScene Deep: scenes/Deep.json: lists and objects nest more than 256 deep"));
  EXPECT_FALSE(shallow) << "a list is no text";
  EXPECT_TRUE(engine::Log::Contains("field \"text\": expected text")) << "within the bound the value is checked";
  // The deepest point is object, list, object: 3. Taking the escaped quote for the end of its
  // string would count the brace after it as a fourth level.
  EXPECT_EQ(engine::JsonNesting(R"({"a": ["[[[", {"b": "\"{"}]})"), 3u) << "brackets inside strings do not count";
  // Both texts are well formed and differ by one level, which pins the bound itself: 256 is still
  // accepted, 257 is not.
  EXPECT_FALSE(engine::ParseDataJson(std::string(256, '[') + std::string(256, ']')).is_discarded());
  EXPECT_TRUE(engine::ParseDataJson(std::string(257, '[') + std::string(257, ']')).is_discarded());
}

TEST_F(DataBounds, AFontListFarLongerThanAnyFallbackChainIsRefused) {
  std::string shipped, error;
  ASSERT_TRUE(engine::Assets::ReadText("fonts.json", shipped, &error)) << error;
  Json doc = Json::parse(shipped);
  // A copy, not a reference, because the list it comes from is replaced on the next line.
  // Repeating a shipped entry leaves the length as the thing that is wrong.
  const Json first = doc["fonts"][0];
  doc["fonts"] = Json::array();
  for (int i = 0; i < 20000; ++i) doc["fonts"].push_back(first);
  EXPECT_FALSE(engine::ui::FontAtlas::BuildFrom(doc, error));
  EXPECT_NE(error.find("lists 20000 fonts, more than the 16"), std::string::npos) << error;
  // Later tests of this process lay text out with the real fonts.
  EXPECT_TRUE(engine::ui::FontAtlas::BuildFrom(Json::parse(shipped), error)) << error;
}

TEST_F(DataBounds, ABuildSettingOfTheWrongKindIsSaidOnceAndGivesTheDefault) {
  engine::BuildSettings::Override(
      {{"store_url_ios", 5}, {"development_build", "yes"}, {"ad_simulation", {{"fill", 1}}}});
  engine::Log::ClearCaptured();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(engine::BuildSettings::Get("store_url_ios", "none"), "none");
    EXPECT_TRUE(engine::BuildSettings::GetBool("development_build", true));
  }
  // A table of settings is still handed over whole, for its owner to read.
  EXPECT_EQ(Json::parse(engine::BuildSettings::Get("ad_simulation")), Json({{"fill", 1}}));
  int said = 0;
  for (const std::string& line : engine::Log::Captured()) said += line.find("must be") != std::string::npos;
  // Six reads of two settings of the wrong kind leave one line for each setting, and the read of
  // the table adds none.
  EXPECT_EQ(said, 2);
  EXPECT_TRUE(engine::Log::Contains("build settings: build_settings.json \"store_url_ios\" must be text, got 5"));
  EXPECT_TRUE(engine::Log::Contains("\"development_build\" must be true or false, got \"yes\""));
  engine::BuildSettings::Override(Json::object());
}

TEST_F(DataBounds, APhysicsFileThatIsMissingAFolderOrEmptySaysSo) {
  const std::string root = testsupport::MakeTempDir("varnok-physics");
  const std::string before = engine::Assets::Root();
  const struct {
    const char* why;
    void (*make)(const std::string& path);
    const char* said;
  } cases[] = {
      {"missing", [](const std::string&) {}, "no such asset physics.json"},
      {"a folder", [](const std::string& path) { fs::create_directories(path); }, "is not a plain file"},
      {"an empty object", [](const std::string& path) { std::ofstream(path) << "{}"; }, "sets nothing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const std::string path = root + "/physics.json";
    // remove_all takes away the folder of the case before as well as a file, and does nothing when
    // the path is not there.
    fs::remove_all(path);
    c.make(path);
    engine::Assets::SetRoot(root);
    engine::Log::ClearCaptured();
    const engine::PhysicsSettings s = engine::PhysicsSettings::Load();
    engine::Assets::SetRoot(before);
    EXPECT_EQ(s.solverIterations, engine::PhysicsSettings{}.solverIterations);
    EXPECT_TRUE(engine::Log::Contains("physics.json: ")) << c.why;
    EXPECT_TRUE(engine::Log::Contains(c.said)) << c.why;
    EXPECT_TRUE(engine::Log::Contains("using the default physics settings"));
  }
  fs::remove_all(root);
}

}  // namespace
