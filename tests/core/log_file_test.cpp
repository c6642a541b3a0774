// The log file of the data folder stays two files of bounded size however long the game runs or
// however often it starts: the full one becomes varnok.log.1 and a new one begins.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "support/world_fixture.h"

namespace {

namespace fs = std::filesystem;
using engine::Log;

constexpr uint64_t kLimit = 4096;

std::string Read(const fs::path& path) {
  std::ifstream f(path);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

class LogFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testsupport::MakeTempDir("varnok-log");
    Log::SetStderr(std::getenv("VARNOK_TEST_LOG") != nullptr);
    Log::SetFileLimit(kLimit);
  }
  void TearDown() override {
    Log::CloseFile();
    Log::SetFileLimit(0);
    fs::remove_all(dir_);
  }
  fs::path Path() const { return fs::path(dir_) / "varnok.log"; }
  std::vector<std::string> Files() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir_)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  std::string dir_;
};

TEST_F(LogFileTest, AFullLogBecomesTheOlderFileAndTheTwoStayWithinTheLimit) {
  Log::OpenFile(Path().string());
  // Ten files' worth of lines: only the newest two files' worth is kept.
  const std::string pad(90, '.');
  for (int i = 0; i < 450; ++i) Log::Write("line " + std::to_string(i) + " " + pad);
  EXPECT_EQ(Files(), (std::vector<std::string>{"varnok.log", "varnok.log.1"}));
  for (const std::string& f : Files()) EXPECT_LE(fs::file_size(fs::path(dir_) / f), kLimit) << f;
  const std::string current = Read(Path()), older = Read(Path().string() + ".1");
  EXPECT_NE(current.find("line 449 "), std::string::npos);
  EXPECT_EQ(current.find("line 0 "), std::string::npos);
  // The older file ends where the current one begins, line for line.
  ASSERT_FALSE(older.empty());
  const size_t lastStart = older.rfind("line ", older.size() - 2);
  const int lastOlder = std::stoi(older.substr(lastStart + 5));
  EXPECT_EQ(current.rfind("line " + std::to_string(lastOlder + 1) + " ", 0), 0u) << current.substr(0, 40);

  // A line longer than a whole file is cut to fit one.
  Log::Write(std::string(3 * kLimit, 'x'));
  EXPECT_LE(fs::file_size(Path()), kLimit);
  EXPECT_LE(fs::file_size(Path().string() + ".1"), kLimit);
}

TEST_F(LogFileTest, AStartThatFindsTheLogFullBeginsANewOne) {
  std::ofstream(Path()) << std::string(kLimit, 'o') << '\n';
  Log::OpenFile(Path().string());
  Log::Write("a new start");
  EXPECT_EQ(Read(Path()), "a new start\n");
  EXPECT_EQ(fs::file_size(Path().string() + ".1"), kLimit + 1);
  // Below the limit, a start appends as it always did.
  Log::CloseFile();
  Log::OpenFile(Path().string());
  Log::Write("and another");
  EXPECT_EQ(Read(Path()), "a new start\nand another\n");
}

}  // namespace
