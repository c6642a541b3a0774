// A game's own table beside the preferences: the same rows, in the same order, whether the store
// has its file or lives in memory, and kept across a reopening of the file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/prefs/prefs.h"
#include "engine/prefs/record_table.h"
#include "prefs_files.h"

namespace {

using engine::Prefs;
using engine::RecordColumn;
using engine::RecordTable;
using Type = RecordColumn::Type;

// Not the game's shape: another game's high scores, highest first, then the shorter name.
RecordTable MakeScores() {
  return RecordTable("scores", {{"player", Type::Text, true}, {"points", Type::Int}, {"ratio", Type::Real}},
                     {{"points", true}, {"player", false}});
}

std::vector<std::string> Players(const std::vector<RecordTable::Row>& rows) {
  std::vector<std::string> out;
  for (const auto& r : rows) out.push_back(r["player"].get<std::string>() + ":" + std::to_string(r["id"].get<int64_t>()));
  return out;
}

class RecordTableTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = prefstest::MakeTempFolder(); }
  void TearDown() override {
    Prefs::Close();
    prefstest::RemoveFolder(dir_);
  }
  std::string dir_;
};

TEST_F(RecordTableTest, RowsComeBackInTheTablesOrderFromTheFileAndFromMemoryAlike) {
  for (bool file : {true, false}) {
    SCOPED_TRACE(file ? "file" : "memory");
    if (file) Prefs::Open(dir_);
    else Prefs::OpenInMemory();
    RecordTable scores = MakeScores();
    std::string why;
    int64_t id = 0;
    for (const char* row : {R"({"player":"cy","points":5})", R"({"player":"al","points":9,"ratio":0.5})",
                            R"({"player":"bo","points":5})", R"({"player":"al","points":5})"})
      ASSERT_TRUE(scores.Add(RecordTable::Row::parse(row), id, why)) << why;
    EXPECT_EQ(id, 4);
    EXPECT_EQ(Players(scores.All()), (std::vector<std::string>{"al:2", "al:4", "bo:3", "cy:1"}));
    EXPECT_EQ(Players(scores.Where("player", "al", 1)), (std::vector<std::string>{"al:2"}));
    EXPECT_EQ(scores.Count(), 4);
    // A column a row left out reads as its default.
    EXPECT_EQ(scores.Where("player", "cy")[0]["ratio"], 0.0);
    EXPECT_EQ(scores.Distinct("player").size(), 3u);
    Prefs::Close();
  }
}

TEST_F(RecordTableTest, TheFileKeepsTheRowsAndASandboxAddsNone) {
  Prefs::Open(dir_);
  {
    RecordTable scores = MakeScores();
    std::string why;
    int64_t id = 0;
    ASSERT_TRUE(scores.Add({{"player", "al"}, {"points", 3}}, id, why)) << why;
    Prefs::BeginSandbox();
    EXPECT_FALSE(scores.Add({{"player", "bo"}, {"points", 4}}, id, why));
    EXPECT_EQ(why, "");  // refused, not failed
    Prefs::EndSandbox();
  }
  Prefs::Close();
  Prefs::Open(dir_);
  RecordTable again = MakeScores();
  EXPECT_EQ(Players(again.All()), (std::vector<std::string>{"al:1"}));
}

}  // namespace
