#pragma once
// The leaderboard as it runs: a PostgreSQL cluster of the test's own in a temporary folder
// (reached through a socket there, never a port), the built varnok-board against it on a free
// loopback port, and genuine runs recorded by the game's autopilot.
#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>
#include <string>

#include <sys/types.h>

namespace board_test {

using Json = nlohmann::json;

struct Reply {
  int status = 0;  // 0: no answer
  Json body;
};

class BoardTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts the service (again) on the cluster; empty `extra` for the defaults. Fails the test when
  // it does not say where it listens.
  void StartService(const std::string& extra = "");
  void StopService();
  std::string address() const { return "http://127.0.0.1:" + std::to_string(port_); }

  // The replay of a genuine autopilot run of `level` (its own data folder under the test's);
  // `args` are more options for the game (such as "--fps 30").
  std::string RecordRun(const std::string& level, const std::string& args = "");

  Reply Upload(const std::string& player, const std::string& name, const std::string& replayBytes);
  Reply Get(const std::string& path);

  std::string dir_, conninfo_, pgbin_;
  int port_ = 0;
  pid_t service_ = -1;
  bool clusterUp_ = false;
  int serviceStarts_ = 0;

 private:
  std::string AsPostgres() const;
};

std::string ReadFile(const std::string& path);

}  // namespace board_test
