/*
 * Runs the real board service for a test, on a throwaway PostgreSQL cluster kept in a temporary
 * directory. SetUp finds the server programs, creates the cluster and starts it; the service
 * itself waits until a test calls StartService, which reads the port from the service's log.
 * Upload and Get then talk HTTP to that port, and RecordRun has the game's autopilot produce
 * replay bytes to upload. TearDown stops the service before the database it uses, then deletes the
 * directory.
 */
#include "board_fixture.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "game/records/board_rules.h"
#include "support/game_process.h"
#include "support/world_fixture.h"

extern char** environ;

namespace fs = std::filesystem;

namespace board_test {

// A file that can't be opened reads as an empty string, which lets StartService poll a log the
// shell has not created yet.
std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

namespace {
std::string FindPostgres() {
  std::string best;
  std::error_code ec;
  if (fs::exists("/usr/lib/postgresql", ec))
    for (const auto& e : fs::directory_iterator("/usr/lib/postgresql", ec))
      if (fs::exists(e.path() / "bin" / "initdb") && (best.empty() || e.path().string() > best))
        best = e.path().string();
  return best.empty() ? best : best + "/bin";
}

int Shell(const std::string& command) { return testsupport::ExitCode(std::system(command.c_str())); }
}  // namespace

// PostgreSQL's server programs refuse to run as root, so under root each command is handed to the
// postgres user; otherwise the prefix is empty.
std::string BoardTest::AsPostgres() const { return geteuid() == 0 ? "runuser -u postgres -- " : ""; }

void BoardTest::SetUp() {
  pgbin_ = FindPostgres();
  if (pgbin_.empty()) {
    const char* ci = std::getenv("CI");
    // On CI a missing server is a failure, so the board tests can't drop out unnoticed behind a
    // skip.
    if (ci && std::string(ci) == "true") {
      FAIL() << "no PostgreSQL server installed (scripts/deps installs it)";
    }
    GTEST_SKIP() << "no PostgreSQL server installed (scripts/deps installs postgresql); the board is not tested";
  }
  if (!fs::exists(testsupport::BuiltProgram("varnok-board"))) GTEST_SKIP() << "varnok-board is not built";
  dir_ = testsupport::MakeTempDir("varnok-board");
  fs::create_directories(dir_ + "/run");
  // The postgres user has to write the data, socket and log files, so ownership changes once the
  // directories exist and before initdb runs.
  if (geteuid() == 0) {
    ASSERT_EQ(Shell("chown -R postgres: '" + dir_ + "'"), 0);
  }
  ASSERT_EQ(Shell(AsPostgres() + "'" + pgbin_ + "/initdb' -D '" + dir_ + "/data' -U board --auth=trust -E UTF8 > '" +
                dir_ + "/initdb.log' 2>&1"),
            0)
      << ReadFile(dir_ + "/initdb.log");
  // With no TCP address the server is reachable only through a socket in this test's own
  // directory, so the fixed port 5439 can't clash with another cluster.
  ASSERT_EQ(Shell(AsPostgres() + "'" + pgbin_ + "/pg_ctl' -D '" + dir_ + "/data' -l '" + dir_ +
                "/postgres.log' -w -t 60 -o \"-c listen_addresses='' -k '" + dir_ + "/run' -p 5439\" start > /dev/null"),
            0)
      << ReadFile(dir_ + "/postgres.log");
  clusterUp_ = true;
  conninfo_ = "host=" + dir_ + "/run port=5439 user=board dbname=postgres";
}

void BoardTest::TearDown() {
  StopService();
  // An immediate stop skips the orderly shutdown, which is enough for data about to be deleted.
  if (clusterUp_) Shell(AsPostgres() + "'" + pgbin_ + "/pg_ctl' -D '" + dir_ + "/data' -m immediate -w stop > /dev/null 2>&1");
  if (!dir_.empty()) {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
}

void BoardTest::StartService(const std::string& extra) {
  StopService();
  // A new log per start keeps the poll below from matching an earlier run's listening line.
  const std::string out = dir_ + "/service" + std::to_string(++serviceStarts_) + ".log";
  // The database comes through the environment, as scripts/board passes it.
  const std::string command = "VARNOK_BOARD_DB='" + conninfo_ + "' exec '" + testsupport::BuiltProgram("varnok-board") +
                              "' --listen 127.0.0.1:" + std::to_string(port_) + " " + extra + " > '" + out + "' 2>&1";
  // The command's `exec` replaces the shell, so service_ is the service's own pid and signals
  // reach it directly.
  const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
  ASSERT_EQ(posix_spawn(&service_, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
  const std::regex listening("varnok-board listening on http://127\\.0\\.0\\.1:(\\d+)");
  for (int i = 0; i < 300; ++i) {
    std::smatch m;
    const std::string text = ReadFile(out);
    if (std::regex_search(text, m, listening)) {
      // The port is kept after a stop, so a restarted service comes back at the same address.
      port_ = std::stoi(m[1]);
      return;
    }
    int status = 0;
    if (waitpid(service_, &status, WNOHANG) == service_) {
      // The child is already reaped; clearing the pid stops StopService from signalling it.
      service_ = -1;
      FAIL() << "varnok-board ended: " << text;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  FAIL() << "varnok-board never said where it listens: " << ReadFile(out);
}

void BoardTest::StopService() {
  if (service_ <= 0) return;
  kill(service_, SIGTERM);
  int status = 0;
  // Allows about 10 seconds (200 waits of 50 ms) for SIGTERM. Once the child is reaped, the next
  // waitpid returns -1 rather than 0, so SIGKILL is skipped.
  for (int i = 0; i < 200 && waitpid(service_, &status, WNOHANG) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (waitpid(service_, &status, WNOHANG) == 0) {
    kill(service_, SIGKILL);
    waitpid(service_, &status, 0);
  }
  service_ = -1;
}

std::string BoardTest::RecordRun(const std::string& level, const std::string& args) {
  static int n = 0;
  // A fresh data folder per call means the replay found below belongs to this run.
  const std::string data = dir_ + "/game" + std::to_string(++n);
  fs::create_directories(data);
  const int code = Shell("'" + testsupport::VarnokExecutable() + "' --headless --data-dir '" + data + "' --autopilot --level " +
                       level + " " + args + " > /dev/null 2>&1");
  EXPECT_EQ(code, 0) << "the autopilot did not finish " << level;
  for (const auto& e : fs::directory_iterator(data + "/replays"))
    if (e.path().extension() == ".vrp") return ReadFile(e.path().string());
  ADD_FAILURE() << "no replay of " << level;
  return {};
}

namespace {
Reply Take(const httplib::Result& r) {
  Reply reply;
  if (!r) return reply;
  reply.status = r->status;
  // With exceptions off, a body that isn't JSON gives a discarded value instead of throwing, so
  // the status can still be checked.
  reply.body = Json::parse(r->body, nullptr, false);
  return reply;
}
}  // namespace

Reply BoardTest::Upload(const std::string& player, const std::string& name, const std::string& replayBytes) {
  httplib::Client c("127.0.0.1", port_);
  c.set_read_timeout(120, 0);
  Json body{{"player", player}, {"name", name}, {"replay", Base64Encode(replayBytes)}};
  return Take(c.Post("/runs", body.dump(), "application/json"));
}

Reply BoardTest::Get(const std::string& path) {
  httplib::Client c("127.0.0.1", port_);
  c.set_read_timeout(30, 0);
  return Take(c.Get(path));
}

}  // namespace board_test
