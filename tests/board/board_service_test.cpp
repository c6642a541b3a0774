// The leaderboard service end to end: genuine runs recorded by the game are accepted at their
// rank, edited ones are refused with their reason, a player keeps their better run, floods are
// turned away without holding up board reads, and names that are not names never reach the
// database.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "board_fixture.h"
#include "game/records/replay_file.h"

namespace board_test {
namespace {

const std::string kAnn = "0123456789abcdef0123456789abcdef";
const std::string kBob = "fedcba9876543210fedcba9876543210";

std::string Player(int i) {
  char id[40];
  std::snprintf(id, sizeof id, "%032x", i + 1);
  return id;
}

ReplayFile Decoded(const std::string& bytes) {
  ReplayFile f;
  std::string error;
  EXPECT_TRUE(ReplayFile::Decode(bytes, f, error)) << error;
  return f;
}

TEST_F(BoardTest, AGenuineRunIsAcceptedAndListedAtItsRankWithTheReaderOwnRank) {
  StartService();
  const std::string run = RecordRun("Level1");
  const ReplayFile file = Decoded(run);

  const Reply ann = Upload(kAnn, "Ann", run);
  ASSERT_EQ(ann.status, 200) << ann.body.dump();
  EXPECT_EQ(ann.body["status"], "accepted");
  EXPECT_EQ(ann.body["rank"], 1);
  // The same run sent later by another player ranks below the earlier one.
  const Reply bob = Upload(kBob, "Bob 2", run);
  ASSERT_EQ(bob.status, 200) << bob.body.dump();
  EXPECT_EQ(bob.body["rank"], 2);

  const Reply board = Get("/board/Level1?player=" + kBob);
  ASSERT_EQ(board.status, 200);
  ASSERT_EQ(board.body["top"].size(), 2u) << board.body.dump();
  EXPECT_EQ(board.body["top"][0]["name"], "Ann");
  EXPECT_EQ(board.body["top"][1]["name"], "Bob 2");
  EXPECT_NEAR(board.body["top"][0]["time"].get<double>(), file.result.time, 1e-4);
  EXPECT_NEAR(board.body["top"][0]["cargo"].get<double>(), file.result.cargo, 1e-4);
  EXPECT_EQ(board.body["top"][0]["truck"], file.truck);
  EXPECT_EQ(board.body["you"]["rank"], 2);
  // Nothing in a board names a player's id: it is what lets a game submit as that player.
  EXPECT_EQ(board.body.dump().find(kAnn), std::string::npos);
  EXPECT_EQ(Get("/board/Level2").body["top"].size(), 0u);

  // A listed run's replay comes back byte for byte, for its ghost.
  httplib::Client c("127.0.0.1", port_);
  const auto ghost = c.Get("/runs/" + std::to_string(board.body["top"][0]["run"].get<long long>()) + "/replay");
  ASSERT_TRUE(ghost);
  EXPECT_EQ(ghost->status, 200);
  EXPECT_EQ(ghost->body, run);
  EXPECT_EQ(c.Get("/runs/999999/replay")->status, 404);
}

TEST_F(BoardTest, EditedReplaysAreRefusedWithTheirReasonAndNotStored) {
  StartService("--player-limit 100");
  const std::string run = RecordRun("Level1");
  const std::string other = RecordRun("Level2");
  struct Case {
    const char* what;
    std::function<void(ReplayFile&)> edit;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"claimed time edited", [](ReplayFile& f) { f.result.time -= 5; }, "result differs"},
      {"claimed cargo edited", [](ReplayFile& f) { f.result.cargo = 100.0f - 0.5f * (100.0f - f.result.cargo) - 3; },
       "result differs"},
      {"inputs edited", [&](ReplayFile& f) { f.frames = Decoded(other).frames; }, "result differs"},
      {"level changed to another", [](ReplayFile& f) { f.level = "Level3"; }, "result differs"},
      {"level changed to none", [](ReplayFile& f) { f.level = "Level99"; }, "unknown level"},
      {"version changed", [](ReplayFile& f) { f.build = "0.0.1"; }, "version"},
  };
  for (const Case& c : cases) {
    ReplayFile f = Decoded(run);
    c.edit(f);
    const Reply r = Upload(kAnn, "Ann", f.Encode());
    EXPECT_EQ(r.status, 422) << c.what << ": " << r.body.dump();
    EXPECT_EQ(r.body.value("status", ""), "refused") << c.what;
    EXPECT_EQ(r.body.value("reason", ""), c.reason) << c.what << ": " << r.body.dump();
    EXPECT_FALSE(r.body.value("message", "").empty()) << c.what;
  }
  std::string cut = run.substr(0, run.size() / 2), flipped = run;
  flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x5a);
  for (const std::string& bad : {cut, flipped}) {
    const Reply r = Upload(kAnn, "Ann", bad);
    EXPECT_EQ(r.status, 422) << r.body.dump();
    EXPECT_EQ(r.body.value("reason", ""), "damaged") << r.body.dump();
  }
  for (const char* level : {"Level1", "Level2", "Level3", "Level99"})
    EXPECT_EQ(Get(std::string("/board/") + level).body["top"].size(), 0u) << level;
  // The genuine one still goes through after all of that.
  EXPECT_EQ(Upload(kAnn, "Ann", run).status, 200);
}

TEST_F(BoardTest, TwoRunsOfOnePlayerKeepTheBetter) {
  StartService();
  const std::string fast = RecordRun("Level1");
  const std::string slow = RecordRun("Level1", "--fps 30");
  const double fastTime = Decoded(fast).result.time, slowTime = Decoded(slow).result.time;
  ASSERT_LT(fastTime, slowTime) << "the two recordings must differ for this to tell";

  const Reply first = Upload(kAnn, "Ann", slow);
  ASSERT_EQ(first.status, 200) << first.body.dump();
  EXPECT_TRUE(first.body["improved"].get<bool>());
  const Reply better = Upload(kAnn, "Ann", fast);
  ASSERT_EQ(better.status, 200) << better.body.dump();
  EXPECT_TRUE(better.body["improved"].get<bool>());
  const Reply worse = Upload(kAnn, "Annie", slow);
  ASSERT_EQ(worse.status, 200) << worse.body.dump();
  EXPECT_FALSE(worse.body["improved"].get<bool>());
  EXPECT_NEAR(worse.body["best"]["time"].get<double>(), fastTime, 1e-4);

  const Reply board = Get("/board/Level1?player=" + kAnn);
  ASSERT_EQ(board.body["top"].size(), 1u) << board.body.dump();
  EXPECT_NEAR(board.body["top"][0]["time"].get<double>(), fastTime, 1e-4);
  EXPECT_EQ(board.body["top"][0]["name"], "Annie");  // the name is the player's latest
  EXPECT_EQ(board.body["you"]["rank"], 1);
}

TEST_F(BoardTest, NamesAndIdsThatAreNotOnesAreRefusedAndNeverStored) {
  StartService();
  const std::string run = RecordRun("Level1");
  for (const char* name : {"Robert'); DROP TABLE runs;--", "<b>Ann</b>", "x' OR '1'='1", "Ann\n", "ab",
                           "seventeen letters", "   ", "Ånn"}) {
    const Reply r = Upload(kAnn, name, run);
    EXPECT_EQ(r.status, 400) << name;
    EXPECT_EQ(r.body.value("status", ""), "invalid") << name;
  }
  for (const char* id : {"", "0123", "0123456789ABCDEF0123456789ABCDEF", "'; DELETE FROM players; --xxxxxxxx"}) {
    EXPECT_EQ(Upload(id, "Ann", run).status, 400) << id;
    EXPECT_EQ(Get(std::string("/board/Level1?player=") + httplib::detail::encode_query_param(id)).status, id[0] ? 400 : 200) << id;
  }
  EXPECT_EQ(Get("/board/Level1%27%3B--").status, 400);
  // Nothing was stored, and the tables are all there: a real run still lands.
  EXPECT_EQ(Get("/board/Level1").body["top"].size(), 0u);
  ASSERT_EQ(Upload(kAnn, "Ann 3", run).status, 200);
  EXPECT_EQ(Get("/board/Level1").body["top"][0]["name"], "Ann 3");
}

TEST_F(BoardTest, AFloodIsTurnedAwayBusyWhileBoardReadsStayQuick) {
  StartService("--player-limit 3 --address-limit 40 --queue 2 --max-body 200000");
  const std::string run = RecordRun("Level1");
  ASSERT_EQ(Upload(kBob, "Bob", run).status, 200);

  // One player beyond their limit: "busy, try later", without a verification.
  int accepted = 0, limited = 0;
  for (int i = 0; i < 6; ++i) {
    const Reply r = Upload(kAnn, "Ann", run);
    if (r.status == 200) ++accepted;
    if (r.status == 429 && r.body.value("message", "") == "busy, try later") ++limited;
  }
  EXPECT_EQ(accepted, 3);
  EXPECT_EQ(limited, 3);

  // Many players at once: beyond the workers and the queue they are told the same, and a board
  // read in the middle of it is answered at once.
  std::atomic<int> ok{0}, busy{0}, other{0};
  std::vector<std::thread> senders;
  for (int i = 0; i < 12; ++i)
    senders.emplace_back([&, i] {
      const int status = Upload(Player(i), "Racer " + std::to_string(i), run).status;
      (status == 200 ? ok : status == 503 ? busy : other)++;
    });
  std::vector<double> reads;
  for (int i = 0; i < 20; ++i) {
    const auto began = std::chrono::steady_clock::now();
    EXPECT_EQ(Get("/board/Level1").status, 200);
    reads.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count());
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  for (auto& t : senders) t.join();
  EXPECT_GT(busy.load(), 0) << "the queue never filled";
  EXPECT_GT(ok.load(), 0);
  EXPECT_LE(ok.load() + busy.load(), 12);
  EXPECT_EQ(other.load(), 0);
  std::sort(reads.begin(), reads.end());
  EXPECT_LT(reads.back(), 250.0) << "a board read waited behind the verifications";

  // A body past the limit is refused before it is read whole.
  const Reply huge = Upload(Player(99), "Big", std::string(300000, 'x'));
  EXPECT_EQ(huge.status, 413);
}

}  // namespace
}  // namespace board_test
