// Opening addresses: only web and store schemes get through, and what gets through reaches the
// opener as one literal argument that no shell ever sees.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "engine/core/log.h"
#include "engine/platform/url_opener.h"
#include "support/world_fixture.h"

namespace {

namespace fs = std::filesystem;
using engine::platform::OpenUrl;

// The tests call OpenUrl and look at what it would start. By default SetUp injects a launcher that
// stores the argument list in launched and reports success, so no program runs and the arguments
// can be compared directly. Two tests inject an empty launcher instead and name a program of their
// own with SetOpenerProgram, which takes them down the path that starts a real process.
class UrlOpenerTest : public testsupport::WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    // The lambda keeps a pointer to the fixture, so it may be called only while this test object
    // is alive.
    engine::platform::InjectLauncher([this](const std::vector<std::string>& argv) {
      launched.push_back(argv);
      return true;
    });
  }
  std::vector<std::vector<std::string>> launched;
};

TEST_F(UrlOpenerTest, WebAndStoreAddressesAreOpenedAndEverythingElseIsRefused) {
  // The refused rows also hold good addresses spoilt by a leading space or dash, a line break or a
  // zero byte. The last needs its explicit length: 21 characters of address, the zero and 4 of
  // tail make 26, while a plain literal would end at the zero.
  const std::pair<std::string, bool> cases[] = {
      {"https://example.test/varnok", true},
      {"http://example.test", true},
      {"HTTPS://EXAMPLE.TEST/", true},
      {"market://details?id=test.varnok", true},
      {"itms-apps://apps.example.test/app/id1", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"data:text/html,<script>alert(1)</script>", false},
      {"mailto:someone@example.test", false},
      {"ftp://example.test/", false},
      {"example.test/no-scheme", false},
      {"", false},
      {" https://example.test", false},
      {"-https://example.test", false},
      {"https://example.test/\nsecond line", false},
      {std::string("https://example.test/\0tail", 26), false},
  };
  for (const auto& [url, opens] : cases) {
    SCOPED_TRACE(url);
    // All rows share one test, so launches and log lines of the row before must go or they would
    // count for this one.
    launched.clear();
    engine::Log::ClearCaptured();
    EXPECT_EQ(OpenUrl(url), opens);
    EXPECT_EQ(launched.size(), opens ? 1u : 0u);
    EXPECT_EQ(engine::Log::Contains("OpenUrl: refused"), !opens);
  }
}

TEST_F(UrlOpenerTest, TheAddressIsOneArgumentExactlyAsGiven) {
  const std::string url = "https://example.test/a b?x=1;rm -rf ~&y=$(id)`id`|cat 'q\"";
  ASSERT_TRUE(OpenUrl(url));
  ASSERT_EQ(launched.size(), 1u);
  EXPECT_EQ(launched[0], (std::vector<std::string>{"xdg-open", url}));
}

TEST_F(UrlOpenerTest, RealLaunchPassesShellMetacharactersLiterally) {
  engine::platform::InjectLauncher({});
  const fs::path dir = testsupport::MakeTempDir("varnok-url");
  const fs::path opener = dir / "opener", out = dir / "argument", witness = dir / "pwned";
  // The script writes the argument count and the first argument to a temporary name and then
  // renames it, so the wait below cannot see a half-written file.
  std::ofstream(opener) << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" << out.string() << ".tmp' && mv '"
                        << out.string() << ".tmp' '" << out.string() << "'\n";
  fs::permissions(opener, fs::perms::owner_all);
  engine::platform::SetOpenerProgram(opener.string());
  // The touch commands sit behind a semicolon, $(), backticks and a pipe; a shell reading any of
  // them would create the witness file.
  const std::string url = "https://example.test/?a=1;touch " + witness.string() + "&b=$(touch " + witness.string() +
                          ")`touch " + witness.string() + "`|touch " + witness.string();
  ASSERT_TRUE(OpenUrl(url));
  // OpenUrl may return before the script is done, so this polls for up to 250 x 20 ms, five
  // seconds.
  for (int i = 0; i < 250 && !fs::exists(out); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::ifstream in(out);
  const std::string got{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(got, "1|" + url);
  EXPECT_FALSE(fs::exists(witness));
  fs::remove_all(dir);
}

TEST_F(UrlOpenerTest, AMissingOpenerIsAFailureWithALogLine) {
  engine::platform::InjectLauncher({});
  for (const char* program : {"varnok-no-such-opener", "/nonexistent/opener"}) {
    SCOPED_TRACE(program);
    engine::platform::SetOpenerProgram(program);
    engine::Log::ClearCaptured();
    // The failed start has to be known before OpenUrl returns, for a bare name as well as an
    // absolute path.
    EXPECT_FALSE(OpenUrl("https://example.test/"));
    EXPECT_TRUE(engine::Log::Contains("OpenUrl: "));
  }
}

}  // namespace
