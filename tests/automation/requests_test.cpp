// Requests to the automation driver answered in-process: whatever a request holds, the answer is
// one JSON line, a failure is {"ok": false, "error": ...}, and the session goes on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/automation_driver.h"
#include "engine/core/reflection.h"
#include "engine/prefs/prefs.h"
#include "support/world_fixture.h"

namespace {

using engine::Json;

// The scene holds the objects and components that the `set` cases name, so those requests are
// refused for their value and not for a path that leads nowhere.
class Requests : public testsupport::WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    LoadScene("Yard", R"({"objects": [
      {"name": "Crate", "components": [{"type": "Rigidbody", "mass": 20}, {"type": "BoxCollider"}]},
      {"name": "Cameras", "components": [{"type": "CameraCheck"}]}
    ]})");
  }
  // Parsing with exceptions off turns broken output into a discarded value, which is no object, so
  // the caller's check fails instead of an exception ending the test. The quit flag is dropped
  // here; a test that needs it calls AnswerLine itself.
  Json Answer(const std::string& line) {
    bool quit = false;
    const std::string out = app::AnswerLine(world(), line, quit);
    EXPECT_EQ(out.find('\n'), std::string::npos) << "one line per answer";
    return Json::parse(out, nullptr, false);
  }
};

// Balanced brackets: a depth of 3 gives [[[]]].
std::string Nested(size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST_F(Requests, MalformedRequestsFailWithAReasonAndTheSessionGoesOn) {
  // Each pair is a label for the trace and the raw request line. The integer prefs sit one step
  // outside the 32-bit range, at 2147483648 and -2147483649. 4294967298 is 2^32 + 2, which cut to
  // 32 bits would pass for a plain 2, and 1e39 lies above the largest float, about 3.4e38. The
  // table with a flag has the right eight entries, so only the flag can be the reason for its
  // refusal.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a pref type that is not text", R"({"cmd":"pref.set","key":"k","value":1,"type":5})"},
      {"a pref type that is unknown", R"({"cmd":"pref.set","key":"k","value":1,"type":"double"})"},
      {"an int pref beyond 32 bits", R"({"cmd":"pref.set","key":"k","value":2147483648})"},
      {"an int pref below 32 bits", R"({"cmd":"pref.set","key":"k","value":-2147483649,"type":"int"})"},
      {"an int pref with a fraction", R"({"cmd":"pref.set","key":"k","value":1.5,"type":"int"})"},
      {"an int pref that is a flag", R"({"cmd":"pref.set","key":"k","value":true,"type":"int"})"},
      {"a float pref a float cannot hold", R"({"cmd":"pref.set","key":"k","value":1e39})"},
      {"seconds beyond the frame limit", R"({"cmd":"seconds","s":1e20})"},
      {"negative seconds", R"({"cmd":"seconds","s":-1})"},
      {"fractional frames", R"({"cmd":"frames","n":1.5})"},
      {"a flag into a class-level int", R"({"cmd":"static","class":"Drivetrain","field":"nextGear","value":true})"},
      {"a flag into a class-level float",
       R"({"cmd":"static","class":"VehicleController","field":"Speed","value":false})"},
      {"a class-level int beyond 32 bits",
       R"({"cmd":"static","class":"Drivetrain","field":"nextGear","value":4294967298})"},
      {"a flag into an int field",
       R"({"cmd":"set","path":"Crate","component":"Rigidbody","field":"constraints","value":true})"},
      {"a flag into a float field",
       R"({"cmd":"set","path":"Crate","component":"Rigidbody","field":"mass","value":true})"},
      {"a float field a float cannot hold",
       R"({"cmd":"set","path":"Crate","component":"Rigidbody","field":"mass","value":1e300})"},
      {"an object where a reference belongs",
       R"({"cmd":"set","path":"Cameras","component":"CameraCheck","field":"Cam1","value":{"$id":"x"}})"},
      {"a list where a reference belongs",
       R"({"cmd":"set","path":"Cameras","component":"CameraCheck","field":"Cam1","value":[1]})"},
      {"a path that is a number", R"({"cmd":"get","path":5,"component":"Rigidbody","field":"mass"})"},
      {"a command that is a number", R"({"cmd":5})"},
      {"an array", R"([1,2,3])"},
      {"text", R"("frames")"},
      {"nesting far too deep", R"({"cmd":"scene","x":)" + Nested(100000) + "}"},
      {"unbalanced deep nesting", std::string(200000, '[')},
      {"a table of the wrong length", R"({"cmd":"static","class":"GameSystem","field":"carPrice","value":[1,2]})"},
      {"a table with a flag in it",
       R"({"cmd":"static","class":"GameSystem","field":"carPrice","value":[0,1,2,3,4,5,6,true]})"},
  };
  for (const auto& [name, line] : cases) {
    SCOPED_TRACE(name);
    const Json a = Answer(line);
    // Looking up a key in an array or a discarded value would throw, so anything but an object
    // stops the test first.
    ASSERT_TRUE(a.is_object());
    EXPECT_EQ(a["ok"], false);
    EXPECT_TRUE(a["error"].is_string() && !a["error"].get<std::string>().empty());
  }
  // Every pref case above writes to the same key, so this one lookup covers them all.
  EXPECT_FALSE(engine::Prefs::HasKey("k")) << "no refused value was stored";
  EXPECT_EQ(Answer(R"({"cmd":"scene"})")["ok"], true) << "the session goes on";
}

// The two integers are the exact ends of the 32-bit range, the nearest neighbours of the values
// refused above.
TEST_F(Requests, ValuesInRangeAreStoredExactly) {
  const Json big = Answer(R"({"cmd":"pref.set","key":"k","value":2147483647})");
  EXPECT_EQ(big["value"], 2147483647);
  const Json low = Answer(R"({"cmd":"pref.set","key":"k","value":-2147483648,"type":"int"})");
  EXPECT_EQ(low["value"], -2147483648LL);
  // No type is given, so the fraction alone makes it a float. 0.25 has an exact binary form, which
  // allows comparing for equality.
  const Json f = Answer(R"({"cmd":"pref.set","key":"f","value":0.25})");
  EXPECT_EQ(f["type"], "float");
  EXPECT_EQ(f["value"], 0.25);
  // Together with the refused depth of 100000, this places the nesting limit somewhere above 20.
  EXPECT_EQ(Answer(R"({"cmd":"scene","x":)" + Nested(20) + "}")["ok"], true) << "ordinary nesting is fine";
}

TEST_F(Requests, SecondsRunTheWorldsOwnRunSeconds) {
  const Json a = Answer(R"({"cmd":"seconds","s":0.5})");
  ASSERT_EQ(a["ok"], true);
  // Time advances in whole frames, so the result may miss the half second by up to one frame of
  // 1/60 s; the small extra term absorbs rounding.
  EXPECT_NEAR(a["realtime"].get<double>(), 0.5, 1.0 / 60 + 1e-6);
  // The frame number must equal the one reported after the half second.
  EXPECT_EQ(Answer(R"({"cmd":"seconds","s":0})")["frame"], a["frame"]) << "no time, no frame";
}

TEST_F(Requests, ClassLevelTablesAreReadAndWrittenWhole) {
  const Json before = Answer(R"({"cmd":"static","class":"GameSystem","field":"carProfit"})");
  ASSERT_EQ(before["ok"], true);
  ASSERT_TRUE(before["value"].is_array());
  EXPECT_EQ(before["value"].size(), 8u);
  const Json set =
      Answer(R"({"cmd":"static","class":"GameSystem","field":"carPrice","value":[0,10,20,30,40,50,60,70]})");
  ASSERT_EQ(set["ok"], true) << set.dump();
  EXPECT_EQ(set["value"], Json::parse("[0,10,20,30,40,50,60,70]"));
  // The bad element comes last, behind seven valid numbers that all differ from the stored ones.
  // Writing element by element until the failure would leave 1, 2, 3 and so on in the table, and
  // the comparison below would show it.
  const Json refused =
      Answer(R"({"cmd":"static","class":"GameSystem","field":"carPrice","value":[1,2,3,4,5,6,7,"x"]})");
  EXPECT_EQ(refused["ok"], false);
  EXPECT_EQ(Answer(R"({"cmd":"static","class":"GameSystem","field":"carPrice"})")["value"], set["value"])
      << "a refused table leaves every element as it was";
}

TEST_F(Requests, QuitEndsTheSession) {
  bool quit = false;
  // Calls AnswerLine directly because Answer hides the quit flag. The request's id has to come
  // back in the answer.
  const Json a = Json::parse(app::AnswerLine(world(), R"({"cmd":"quit","id":7})", quit));
  EXPECT_EQ(a["ok"], true);
  EXPECT_EQ(a["id"], 7);
  EXPECT_TRUE(quit);
}

}  // namespace
