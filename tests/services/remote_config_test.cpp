/*
 * Tests two sources of remote values against a loopback server: JSON settings with a copy kept on
 * disk, and a semicolon-separated key-value file. A test sets the server's answer, starts a fetch
 * or download, pumps the world's frames until it ends, and then looks values up. Look-ups take a
 * fallback, and much of the checking is about when that fallback, older data or new data must come
 * back. The key-value reader keeps its state in static members, which some tests fill directly to
 * skip the network.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "engine/core/log.h"
#include "engine/platform/remote_settings.h"
#include "game/services/remote_config.h"
#include "net/loopback_server.h"
#include "services/services_fixture.h"

namespace {

using engine::RemoteSettings;
using testsupport::PumpUntil;

// One loopback server for the remote settings and the key-value file; each answer is set by the test.
class RemoteConfigTest : public testsupport::ServicesFixture {
 protected:
  // The routes hold references to the two answers, so a test can change what is served after the
  // server has started.
  void SetUp() override {
    ServicesFixture::SetUp();
    Serve("/settings.json", settings_);
    Serve("/Kaltrin.csv", csv_);
    server_.Start();
    engine::BuildSettings::Override(
        {{"remote_settings_url", server_.Url("/settings.json")}, {"kv_file_host", server_.Url("/")}});
  }

  // Shared by the test and the server's handler threads, so the fields are read and written under
  // the mutex.
  struct Answer {
    std::mutex mutex;
    int status = 200;
    std::string body;
    int hits = 0;
    int delayMs = 0;
  };
  void Serve(const std::string& path, Answer& answer) {
    server_.http().Get(path, [&answer](const httplib::Request&, httplib::Response& res) {
      int delay;
      {
        std::lock_guard lock(answer.mutex);
        ++answer.hits;
        res.status = answer.status;
        res.set_content(answer.body, "text/plain");
        delay = answer.delayMs;
      }
      // The wait comes after the lock is let go, so the test can still call Set or Hits while an
      // answer is held back.
      std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    });
  }
  static void Set(Answer& a, int status, std::string body, int delayMs = 0) {
    std::lock_guard lock(a.mutex);
    a.status = status;
    a.body = std::move(body);
    a.delayMs = delayMs;
  }
  static int Hits(Answer& a) {
    std::lock_guard lock(a.mutex);
    return a.hits;
  }

  // Starts a fetch and runs frames until it is over, whether it worked or not; callers check the
  // outcome. The first ASSERT makes sure a fetch really began, as the wait would otherwise pass at
  // once.
  void FetchSettings() {
    RemoteSettings::Start();
    ASSERT_TRUE(RemoteSettings::fetching());
    ASSERT_TRUE(PumpUntil(world(), [] { return !RemoteSettings::fetching(); }));
  }
  // A missing file reads as an empty string.
  std::string CacheText() {
    std::ifstream in(RemoteSettings::CachePath());
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Waits for a download that something else started, by TryToLoad or by a look-up. Once data is
  // present from an earlier download, the loading flag alone decides when this returns.
  void Download() {
    ASSERT_TRUE(PumpUntil(world(), [] { return WwwCsvRead::DataArray.has_value() && !WwwCsvRead::TrytoLoad; }));
  }
  // Fills the raw text and the split lines together, as look-ups would after a download, without
  // using the server.
  static void UseFile(const std::string& text) {
    WwwCsvRead::Data = text;
    WwwCsvRead::DataArray = WwwCsvRead::SplitLines(text);
  }

  testsupport::LoopbackServer server_;
  Answer settings_, csv_;
};

constexpr const char* kGoodSettings =
    R"({"level_time": 240, "continue_time": 90.5, "ad_cross_promo_enable_android": true, "config": "on"})";

// ---- remote settings ------------------------------------------------------------------------

TEST_F(RemoteConfigTest, FetchedSettingsAnswerLookUpsAndAreKeptInTheDataFolder) {
  EXPECT_EQ(RemoteData::GetLevelTime(300), 300.0f);  // nothing fetched or kept yet
  Set(settings_, 200, kGoodSettings);
  FetchSettings();

  EXPECT_EQ(RemoteSettings::source(), RemoteSettings::Source::Remote);
  EXPECT_EQ(RemoteData::GetLevelTime(300), 240.0f);
  EXPECT_EQ(RemoteData::GetContinueTime(120), 90.5f);
  EXPECT_TRUE(RemoteSettings::GetBool("ad_cross_promo_enable_android", false));
  EXPECT_EQ(RemoteSettings::GetString("config", "false"), "on");
  EXPECT_EQ(RemoteSettings::GetString("ad_cross_promo_0", ""), "");
  // A value of the wrong type counts as missing: the text "on" gives 7 as a number, and below, the
  // number 240 gives false as a bool.
  EXPECT_EQ(RemoteSettings::GetFloat("config", 7.0f), 7.0f);  // a text is not a number
  EXPECT_FALSE(RemoteSettings::GetBool("level_time", false));
  // Both sides are parsed first, so spacing and key order in the kept file do not matter.
  EXPECT_EQ(engine::Json::parse(CacheText()), engine::Json::parse(kGoodSettings));
}

TEST_F(RemoteConfigTest, MissingLevelTimeGivesTheCallersFallback) {
  Set(settings_, 200, R"({"continue_time": 60})");
  FetchSettings();
  EXPECT_EQ(RemoteData::GetLevelTime(300), 300.0f);
  EXPECT_EQ(RemoteData::GetContinueTime(120), 60.0f);
}

TEST_F(RemoteConfigTest, OfflineStartAnswersFromTheKeptCopy) {
  Set(settings_, 200, kGoodSettings);
  FetchSettings();

  RestartWorld();  // a new process, with the network gone
  engine::BuildSettings::Override({{"remote_settings_url", testsupport::ClosedPortUrl("/settings.json")}});
  EXPECT_EQ(RemoteData::GetLevelTime(300), 240.0f);
  // No fetch has been started by the test since the restart, so the look-up itself must have read
  // the kept copy.
  EXPECT_EQ(RemoteSettings::source(), RemoteSettings::Source::Cache);
  FetchSettings();
  EXPECT_TRUE(engine::Log::Contains("remote settings: fetch failed"));
  EXPECT_EQ(RemoteData::GetLevelTime(300), 240.0f);
  // The failed fetch changes neither the value nor its source.
  EXPECT_EQ(RemoteSettings::source(), RemoteSettings::Source::Cache);
}

TEST_F(RemoteConfigTest, BadAnswersAreIgnoredAndTheValuesInHandStay) {
  Set(settings_, 200, kGoodSettings);
  FetchSettings();
  // Taken before the bad answers, to show that none of them rewrites the file.
  const std::string kept = CacheText();
  struct Case {
    const char* name;
    int status;
    const char* body;
    const char* logged;
  };
  const Case cases[] = {
      {"not JSON", 200, "<html>maintenance</html>", "not a JSON object"},
      {"cut short", 200, R"({"level_time": 1)", "not a JSON object"},
      {"a list, not an object", 200, "[1, 2]", "not a JSON object"},
      {"server error with a JSON body", 500, R"({"level_time": 1})", "fetch failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::Log::ClearCaptured();
    Set(settings_, c.status, c.body);
    FetchSettings();
    EXPECT_TRUE(engine::Log::Contains(c.logged));
    // Two of the bodies carry a level_time of 1, so taking either of them would show up here as 1
    // instead of 240.
    EXPECT_EQ(RemoteData::GetLevelTime(300), 240.0f);
    EXPECT_EQ(CacheText(), kept);
  }
}

TEST_F(RemoteConfigTest, CorruptKeptCopyIsIgnored) {
  // The temporary stream closes at the end of this statement, so the broken text is on disk before
  // the look-up.
  std::ofstream(RemoteSettings::CachePath()) << "{\"level_time\": ";
  EXPECT_EQ(RemoteData::GetLevelTime(300), 300.0f);
  EXPECT_TRUE(engine::Log::Contains("kept copy is not a JSON object"));
}

// ---- key-value file -------------------------------------------------------------------------

TEST_F(RemoteConfigTest, LookUpBeforeAnyDownloadGivesTheFallbackAndStartsExactlyOneDownload) {
  // The 100 ms delay keeps the download running while the second look-up is made.
  Set(csv_, 200, "level_time;250\n", 100);
  EXPECT_EQ(WwwCsvRead::GetString("level_time", "300"), "300");
  EXPECT_TRUE(engine::Log::Contains("No WWW Data"));
  EXPECT_TRUE(WwwCsvRead::TrytoLoad);
  EXPECT_NE(world().Find("WWW Data"), nullptr);
  EXPECT_EQ(WwwCsvRead::GetString("level_time", "300"), "300");  // during the download

  Download();
  world().RunFrames(10);  // the reader made for the download has started by now, too
  // Two look-ups without data and the reader's own start could each have asked for the file, yet
  // the server must have been hit once.
  EXPECT_EQ(Hits(csv_), 1);
  EXPECT_TRUE(engine::Log::Contains(" WWW DATA Loaded"));
  EXPECT_EQ(WwwCsvRead::GetString("level_time", "300"), "250");
}

TEST_F(RemoteConfigTest, LinesMatchOnlyOnTheWholeKeyFromTheStart) {
  struct Case {
    const char* name;
    const char* file;
    const char* key;
    const char* expected;  // "FALLBACK" for the caller's fallback
  };
  // A line matches when it begins with the key and a semicolon. The value runs to the line's end
  // or to the next place where key and semicolon appear, so "a;x;a;y" gives "x;" for "a". A key
  // with nothing after it is found and gives an empty text, not the fallback.
  const Case cases[] = {
      {"the later of two lines wins", "a;1\nb;2\na;3", "a", "3"},
      {"a key that is the start of a longer key", "level_time;100", "level", "FALLBACK"},
      {"the longer key is still found", "level;5\nlevel_time;100", "level_time", "100"},
      {"only the key and its semicolon", "speed;\nother;1", "speed", ""},
      {"semicolons inside the value", "promo;Truck;com.pkg;id1;true;abc", "promo", "Truck;com.pkg;id1;true;abc"},
      {"the value ends where the key comes again", "a;x;a;y", "a", "x;"},
      {"keys are case-sensitive", "Key;1", "key", "FALLBACK"},
      {"the key must start the line", " a;1\nza;2", "a", "FALLBACK"},
      {"CR LF line ends", "x;1\r\ny;2\r\n", "y", "2"},
      {"empty lines never match", "\n\nz;9\n", "z", "9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseFile(c.file);
    engine::Log::ClearCaptured();
    const std::string got = WwwCsvRead::GetString(c.key, "FALLBACK");
    EXPECT_EQ(got, c.expected);
    // The log line and the fallback go together: a key that is found must not log, even when its
    // value is empty.
    EXPECT_EQ(engine::Log::Contains("Wrong WWW Key"), std::string(c.expected) == "FALLBACK");
  }
}

TEST_F(RemoteConfigTest, ServerErrorPageIsTakenAsTheData) {
  Set(csv_, 500, "title;Server Error\r\n");
  WwwCsvRead::TryToLoad();
  Download();
  // The status is not looked at, so the body of a 500 answer becomes the data. The raw text keeps
  // its CR LF, while the value looked up below comes without it.
  EXPECT_EQ(*WwwCsvRead::Data, "title;Server Error\r\n");
  EXPECT_EQ(WwwCsvRead::GetString("title", "none"), "Server Error");
}

TEST_F(RemoteConfigTest, FailedDownloadKeepsThePreviousData) {
  Set(csv_, 200, "coins;5\n");
  WwwCsvRead::TryToLoad();
  Download();
  server_.Stop();
  engine::Log::ClearCaptured();
  WwwCsvRead::TryToLoad();
  // Shows that a second download did begin; without this the wait below could pass before anything
  // had been tried.
  ASSERT_TRUE(WwwCsvRead::TrytoLoad);
  ASSERT_TRUE(PumpUntil(world(), [] { return !WwwCsvRead::TrytoLoad; }));
  EXPECT_FALSE(engine::Log::Contains(" WWW DATA Loaded"));
  EXPECT_FALSE(engine::Log::Captured().empty());  // the request's error text
  EXPECT_EQ(WwwCsvRead::GetString("coins", "0"), "5");
}

TEST_F(RemoteConfigTest, EmptyFileStopsFurtherDownloads) {
  Set(csv_, 200, "");
  WwwCsvRead::TryToLoad();
  Download();
  // An empty file still counts as loaded, and it blocks a new try. After a file with content, as
  // in the test above, the same call does start another download.
  WwwCsvRead::TryToLoad();
  EXPECT_FALSE(WwwCsvRead::TrytoLoad);
  // Gives a stray request some frames to show up before the hits are counted.
  world().RunFrames(5);
  EXPECT_EQ(Hits(csv_), 1);
}

TEST_F(RemoteConfigTest, DownloadCutShortByASceneChangeDoesNotBlockTheNextOne) {
  // The 300 ms delay makes sure the scene changes before the answer arrives.
  Set(csv_, 200, "k;v\n", 300);
  WwwCsvRead::TryToLoad();
  LoadScene("Next", R"({"objects": [{"name": "Level"}]})");  // takes "WWW Data" with it
  EXPECT_EQ(world().Find("WWW Data"), nullptr);
  // If the flag stayed up after its object was gone, later look-ups would wait for a download that
  // can no longer finish.
  EXPECT_FALSE(WwwCsvRead::TrytoLoad);
  // This look-up finds no data and starts the second download, which the next line waits for.
  EXPECT_EQ(WwwCsvRead::GetString("k", "fallback"), "fallback");
  Download();
  EXPECT_EQ(WwwCsvRead::GetString("k", "fallback"), "v");
}

TEST_F(RemoteConfigTest, NumbersAreReadWholeAndAnythingElseGivesTheFallback) {
  EXPECT_EQ(WwwCsvRead::GetInt("n", 7), 7);  // before any download
  EXPECT_EQ(WwwCsvRead::GetFloat("f", 0.1f), 0.1f);
  // Covers signs, spaces around a number, fractions, trailing letters, plain text, an exponent and
  // an empty value.
  UseFile("n;42\nneg;-7\nplus;+3\nspaced; 8 \nfrac;3.5\nbad;12abc\nword;abc\nf;2.5\nfe;1e3\nempty;");
  struct Case {
    const char* key;
    bool asInt;
    double expected;
    bool logsNotANumber;
  };
  // The fallback is -1, which no line in the file holds. A number must fill the whole value, apart
  // from spaces around it: " 8 " gives 8, but "12abc" gives -1, not 12. "3.5" is refused as an int
  // and read as a float. A missing key also gives -1 but does not log that the value is not a
  // number.
  const Case cases[] = {
      {"n", true, 42, false},   {"neg", true, -7, false},      {"plus", true, 3, false},   {"spaced", true, 8, false},
      {"frac", true, -1, true}, {"bad", true, -1, true},       {"empty", true, -1, true},  {"missing", true, -1, false},
      {"f", false, 2.5, false}, {"frac", false, 3.5, false},   {"fe", false, 1000, false}, {"word", false, -1, true},
      {"bad", false, -1, true}, {"missing", false, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + (c.asInt ? " as int" : " as float"));
    engine::Log::ClearCaptured();
    if (c.asInt) EXPECT_EQ(WwwCsvRead::GetInt(c.key, -1), static_cast<int>(c.expected));
    else EXPECT_EQ(WwwCsvRead::GetFloat(c.key, -1.0f), static_cast<float>(c.expected));
    EXPECT_EQ(engine::Log::Contains("is not"), c.logsNotANumber);
  }
}

}  // namespace
