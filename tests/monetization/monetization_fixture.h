#pragma once
// A headless world whose wall clock moves with the virtual real-time clock, so cooldowns, SDK
// latencies and retries can be lined up to the second; a loopback server answers the
// connectivity checks; helpers read back what the outside services recorded.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/platform/build_settings.h"
#include "net/loopback_server.h"
#include "outside/simulated_ad_sdk.h"
#include "support/world_fixture.h"

namespace monetization_test {

using Record = nlohmann::ordered_json;

class MonetizationFixture : public testsupport::WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    server_.http().Get("/",
                       [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
    server_.Start();
    engine::BuildSettings::Override({{"connectivity_check_url", server_.Url("/")}});
    // Noon on a fixed day, in a zone without offset, moving exactly as real time does.
    engine::WallClock::Inject(
        [this] {
          return start_ + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                              std::chrono::duration<double>(engine::Time::realtimeSinceStartup));
        },
        [](engine::WallClock::TimePoint) -> int64_t { return 0; });
  }

  void TearDown() override {
    world_.reset();  // before the server: no request may outlive it
    server_.Stop();
    engine::BuildSettings::Override(engine::Json::object());
    WorldFixture::TearDown();
  }

  // Runs the virtual clock forward by `seconds` of real (and wall-clock) time.
  void Advance(double seconds) { world().RunSeconds(seconds); }

  // Every line the service recorded, oldest first.
  std::vector<Record> Records(const std::string& service) const {
    std::vector<Record> out;
    std::ifstream in(std::filesystem::path(dataDir()) / "analytics" / (service + ".jsonl"));
    for (std::string line; std::getline(in, line);) out.push_back(Record::parse(line));
    return out;
  }
  // The events of that name the engine's analytics service received.
  std::vector<Record> Events(const std::string& name) const {
    std::vector<Record> out;
    for (auto& r : Records("engine_analytics"))
      if (r["name"] == name) out.push_back(r);
    return out;
  }
  static std::vector<std::string> ParameterNames(const Record& event) {
    std::vector<std::string> names;
    if (event.contains("parameters"))
      for (auto& [k, v] : event["parameters"].items()) names.push_back(k);
    return names;
  }
  static int CountLines(const std::string& fragment) {
    int n = 0;
    for (const auto& l : engine::Log::Captured())
      if (l.find(fragment) != std::string::npos) ++n;
    return n;
  }

  outside::SimulatedAdSdk& Sdk() {
    auto* sdk = outside::SimulatedAdSdk::Current();
    EXPECT_NE(sdk, nullptr);
    return *sdk;
  }

  testsupport::LoopbackServer server_;
  std::chrono::system_clock::time_point start_ =
      std::chrono::sys_days{std::chrono::year{2025} / 3 / 14} + std::chrono::hours{12};
};

}  // namespace monetization_test
