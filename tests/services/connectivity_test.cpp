#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "engine/net/web_request.h"
#include "game/services/runtime_helpers.h"
#include "net/loopback_server.h"
#include "services/services_fixture.h"

namespace {

using testsupport::PumpUntil;

class ConnectivityTest : public testsupport::ServicesFixture {
 protected:
  void SetUp() override {
    ServicesFixture::SetUp();
    server_.http().Get("/ping", [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
    server_.Start();
  }
  void PointAt(const std::string& path) {
    engine::BuildSettings::Override({{"connectivity_check_url", server_.Url(path)}});
  }

  testsupport::LoopbackServer server_;
};

TEST_F(ConnectivityTest, FlagIsTrueWhileTheServerAnswersAndFalseOnceItIsDown) {
  PointAt("/ping");
  ListenerObject* monitor = ListenerObject::Instance();
  ASSERT_NE(monitor, nullptr);
  EXPECT_FALSE(monitor->HasConnection());
  world().RunSeconds(0.9);  // the first check starts a second after the monitor
  EXPECT_FALSE(monitor->HasConnection());

  ASSERT_TRUE(PumpUntil(world(), [&] { return monitor->HasConnection(); }));
  server_.Stop();
  ASSERT_TRUE(PumpUntil(world(), [&] { return !monitor->HasConnection(); }));
}

// Game time here runs far ahead of real time, so checks fall due much faster than they can time
// out: only the cap on checks in flight keeps them from piling up.
TEST_F(ConnectivityTest, HangingServerCannotPileChecksUpEvenWhenGameTimeRunsAhead) {
  PointAt("/ping");
  ListenerObject* monitor = ListenerObject::Instance();
  monitor->checkTimeoutSeconds = 0.3f;
  ASSERT_TRUE(PumpUntil(world(), [&] { return monitor->HasConnection(); }));

  PointAt("/hang");
  size_t most = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
  while (std::chrono::steady_clock::now() < end) {
    world().Frame();
    most = std::max(most, engine::WebRequestsInFlight());
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_LE(most, static_cast<size_t>(ListenerObject::kMaxChecksInFlight));
  EXPECT_FALSE(monitor->HasConnection());                             // the timed-out checks are the last finished ones
  EXPECT_GT(server_.hangHits(), ListenerObject::kMaxChecksInFlight);  // checks went on after time-outs
}

// At normal speed the time-out alone ends every check before the next one starts.
TEST_F(ConnectivityTest, HangingServerTimesOutBeforeTheNextCheckAtRealSpeed) {
  PointAt("/hang");
  ListenerObject* monitor = ListenerObject::Instance();
  size_t most = 0;
  bool everFinished = false;
  const auto start = std::chrono::steady_clock::now();
  auto next = start;
  while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(4200)) {
    next += std::chrono::milliseconds(10);
    world().Frame(0.010);
    most = std::max(most, engine::WebRequestsInFlight());
    if (server_.hangHits() > 0 && engine::WebRequestsInFlight() == 0) everFinished = true;
    std::this_thread::sleep_until(next);
  }
  EXPECT_EQ(most, 1u);
  EXPECT_TRUE(everFinished);
  EXPECT_GE(server_.hangHits(), 2);
  EXPECT_FALSE(monitor->HasConnection());
}

}  // namespace
