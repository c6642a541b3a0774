// The video cache and the background loader: names from remote addresses stay inside the cache
// folder and never take another entry's file, downloads land whole or not at all, a cached file
// that will not play is fetched again once, and the loader walks the list once per run.
#include "promo/promo_fixture.h"

#include "engine/core/world.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/video/video_player.h"
#include "game/localization/text_library.h"

namespace promotest {
namespace {

using CacheTest = PromoFixture;

// Each address must give a path directly in the cache folder. A plain last segment is kept as it
// is; any other gets a made name that starts with an underscore, and the refusal is logged.
TEST_F(CacheTest, PlainNamesAreKeptAndHostileOnesAreReplacedInsideTheCacheFolder) {
  struct Case {
    std::string url;
    std::string kept;  // empty: refused, a made name is used
  };
  // The cases sit on the edges of the rule: 120 characters are kept, 121 refused. In the case with
  // slashes in its query, the text after the last slash is passwd, a plain name by itself, so
  // looking at that alone is not enough. The explicit length 22 keeps the NUL and the .mp4 behind
  // it, which a C string would drop. A name already shaped like a made one is refused, or an
  // address could claim the file made for another.
  const std::vector<Case> cases = {
      {"http://h.test/videos/promo_1.mp4", "promo_1.mp4"},
      {"https://h.test/a/b/Rally-2.final.mp4", "Rally-2.final.mp4"},
      {"http://h.test/videos/", ""},  // empty last segment
      {"http://h.test/..", ""},
      {"http://h.test/a\\..\\..\\escape.mp4", ""},       // backslashes
      {"http://h.test/v.mp4?session=1", ""},             // query
      {"http://h.test/v.mp4#top", ""},                   // fragment
      {"http://h.test/v?x=/../../etc/passwd", ""},       // the query's own slashes
      {std::string("http://h.test/nul\0.mp4", 22), ""},  // NUL
      {"http://h.test/line\nbreak.mp4", ""},             // control character
      {"http://h.test/" + std::string(121, 'a'), ""},    // too long
      {"http://h.test/" + std::string(120, 'a'), std::string(120, 'a')},
      {"http://h.test/.hidden.mp4", ""},
      {"http://h.test/_0123456789abcdef.cached.mp4", ""},  // shaped like a made name
  };
  std::set<std::string> names;
  for (const Case& c : cases) {
    SCOPED_TRACE(cross_promo::Printable(c.url));
    engine::Log::ClearCaptured();
    const fs::path path = CrossPromo::GetNameFromUrl(c.url);
    EXPECT_EQ(path.parent_path(), fs::path(cross_promo::CacheFolder()));
    const std::string name = path.filename().string();
    // A made name may itself fail RefusalReason, since its shape is refused when it comes from an
    // address, so the leading underscore is accepted instead.
    EXPECT_TRUE(cross_promo::RefusalReason(name).empty() || name.front() == '_') << name;
    if (!c.kept.empty()) {
      EXPECT_EQ(name, c.kept);
      EXPECT_FALSE(LogHas("cache name refused"));
    } else {
      EXPECT_EQ(name.front(), '_');
      EXPECT_TRUE(LogHas("cache name refused"));
      // A refused address can contain a line break, as one case does; logged raw, it would split
      // one entry in two.
      for (const std::string& line : engine::Log::Captured()) EXPECT_EQ(line.find('\n'), std::string::npos);
    }
    EXPECT_TRUE(names.insert(name).second) << name << " is also another entry's file";
  }
  // Video-site identifiers: plain ones keep their name, others get a made one.
  EXPECT_EQ(fs::path(CrossPromo::GetNameFromVideoSite("abc-1_Z")).filename(), "abc-1_Z.mp4");
  // The identifier a.b gets a made name although dots are fine in an address's file name: the rule
  // for identifiers is stricter.
  for (const std::string id : {"../x", "a/b", "", "a.b", "x\\y"}) {
    SCOPED_TRACE(id);
    const fs::path path = CrossPromo::GetNameFromVideoSite(id);
    EXPECT_EQ(path.parent_path(), fs::path(cross_promo::CacheFolder()));
    EXPECT_EQ(path.filename().string().front(), '_');
    EXPECT_TRUE(names.insert(path.filename().string()).second);
  }
}

TEST_F(CacheTest, AHostileAddressIsFetchedIntoTheCacheFolderAndNowhereElse) {
  // Serves the bytes of square.mp4 under the bare name v, so the odd address yields a playable
  // video and the test covers a download that succeeds.
  files_["v"] = files_["square.mp4"];
  Entries({"Game;com.test.g;1;false;" + server_.Url("/v/v?dest=/../../../escape.mp4")});
  LoadWindowScene();
  ASSERT_TRUE(Pump([&] { return Shown(); }));
  world().RunSeconds(3);  // the loader walks the same list
  for (const std::string& f : DataFiles()) {
    SCOPED_TRACE(f);
    EXPECT_TRUE(f == "remote_settings.json" || f.rfind("videos/_", 0) == 0);
  }
  // The window and the loader must arrive at the same made name for this address, or there would
  // be two files.
  EXPECT_EQ(CacheFiles().size(), 1u);
  EXPECT_FALSE(fs::exists(fs::path(dataDir()).parent_path() / "escape.mp4"));
}

TEST_F(CacheTest, ABrokenOrHostileServerLeavesNothingInTheCache) {
  struct Case {
    const char* what;
    std::string url;
    // An empty text matches every error, for cases where only the failure counts; imeout matches
    // both Timeout and timeout.
    const char* error;  // part of the logged reason
  };
  const Case cases[] = {
      {"half a file, then closed", server_.Url("/half/square.mp4"), ""},
      {"never answers", server_.Url("/hang"), "imeout"},
      {"100 MiB with its length", server_.Url("/huge"), ""},
      {"100 MiB streamed", server_.Url("/huge_chunked"), "larger than"},
      {"not found", server_.Url("/v/missing.mp4"), "404"},
      {"nothing listening", testsupport::ClosedPortUrl("/v/x.mp4"), ""},
      {"not a web address", "file:///etc/hostname", "only http and https"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Short for the server that never answers; room to spare for the others on a busy machine.
    cross_promo::SetDownloadTimeoutSeconds(std::string(c.what) == "never answers" ? 1.0 : 6.0);
    const auto started = std::chrono::steady_clock::now();
    auto download = cross_promo::StartDownload(c.url, CacheFile("x.mp4"));
    ASSERT_TRUE(Pump([&] { return download->done; }, 10));
    // The bound of 7 seconds leaves one second over the longest download timeout of 6. Pump may
    // wait up to 10, so a download that ends slightly late is caught here rather than by the wait.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(7));
    EXPECT_FALSE(download->ok);
    EXPECT_NE(download->error.find(c.error), std::string::npos) << download->error;
    // All cases share the target x.mp4, so the folder has to be empty again before the next one
    // starts.
    EXPECT_TRUE(CacheFiles().empty()) << "left " << (CacheFiles().empty() ? "" : CacheFiles()[0]);
  }
}

TEST_F(CacheTest, AFailedDownloadIsReportedAndTheWindowStaysHidden) {
  Entries({Plain("Game", "square.mp4", "/half/")});
  LoadWindowScene();
  ASSERT_TRUE(Pump([&] { return LogHas("CrossPromo: download of"); }));
  world().RunFrames(10);
  EXPECT_FALSE(Window()->activeSelf());
  // The whole list is compared, so an event for a showing or a second error would fail too.
  EXPECT_EQ(promo_->sentEvents(), (std::vector<std::string>{"ADS_PROMO_START_LOAD", "ADS_PROMO_LOAD_ERROR"}));
  EXPECT_TRUE(CacheFiles().empty());
}

TEST_F(CacheTest, ACachedFileThatIsNoVideoIsRemovedAndFetchedAgainOnce) {
  fs::create_directories(cross_promo::CacheFolder());
  // The file has the right name but holds plain text. It counts as cached until playing it fails;
  // then it is removed, fetched with a single request and replaced by the server's bytes.
  testvideos::WriteAll(CacheFile("square.mp4"), "cut off by a crash");
  Entries({Plain("Game", "square.mp4")});
  LoadWindowScene();
  ASSERT_TRUE(Pump([&] { return Shown(); }));
  EXPECT_EQ(Hits("/v/square.mp4"), 1);
  EXPECT_TRUE(LogHas("cannot be played, removed"));
  EXPECT_EQ(testvideos::ReadAll(CacheFile("square.mp4")), files_["square.mp4"]);
}

TEST_F(CacheTest, AServerThatSendsNoVideoIsAskedOnceMoreAndThenLeftAlone) {
  Entries({Plain("Game", "not_a_video.mp4")});
  CrossPromoLoader::m_isStarted = true;  // only the window's own requests are counted here
  LoadWindowScene();
  // Counts rejected files in the captured log. The first download is rejected and removed, the
  // second likewise, so the count stops at 2 and matches the two requests the server saw.
  auto refusals = [] {
    int n = 0;
    for (const std::string& line : engine::Log::Captured())
      n += line.find("cannot be played, removed") != std::string::npos;
    return n;
  };
  ASSERT_TRUE(Pump([&] { return refusals() == 2; }));
  Pump([] { return false; }, 0.5);  // time for a third try, which must not come
  EXPECT_EQ(refusals(), 2);
  EXPECT_EQ(Hits("/v/not_a_video.mp4"), 2);
  EXPECT_TRUE(CacheFiles().empty());
  EXPECT_FALSE(Window()->activeSelf());
  EXPECT_FALSE(promo_->showing());
}

// The five entries cover different outcomes: Cached needs no request, Gone gets a 404, Bad costs
// only its listing request because its one stream names no audio codec, Good takes a listing and
// then the video, and Tall is a plain download. The exact request list proves both the order and
// that a failure does not stop the walk.
TEST_F(CacheTest, TheLoaderFetchesTheListInOrderSkippingCachedAndFailedEntriesThenRemovesItself) {
  fs::create_directories(cross_promo::CacheFolder());
  testvideos::WriteAll(CacheFile("square.mp4"), files_["square.mp4"]);
  Listing("site1", Json::array({Stream(server_.Url("/v/wide.mp4"), "h264", "aac", 720)}));
  Listing("site2", Json::array({Stream(server_.Url("/v/wide.mp4"), "h264", "", 720)}));  // nothing playable
  std::vector<CrossVideoData> list;
  for (const std::string& e : {Plain("Cached", "square.mp4"), Plain("Gone", "missing.mp4"), Site("Bad", "site2"),
                               Site("Good", "site1"), Plain("Tall", "tall.mp4")})
    list.push_back(*ParseCrossVideoEntry(e));
  CrossPromo::m_videoSiteUrl = server_.Url("/watch?v=");

  CrossPromoLoader::InitLoadAndSaveAllVideo(list);
  // Tall is the last entry; if this call started a walk of its own, its request could come before
  // the one for missing.mp4.
  CrossPromoLoader::InitLoadAndSaveAllVideo({list[4]});  // later calls do nothing
  ASSERT_NE(world().Find("CrossPromoLoader"), nullptr);
  world().RunSeconds(1.9);  // it waits two seconds first
  EXPECT_TRUE(Requests().empty());
  ASSERT_TRUE(Pump([&] { return world().Find("CrossPromoLoader") == nullptr; }));
  EXPECT_EQ(Requests(), (std::vector<std::string>{"/v/missing.mp4", "/streams?v=site2", "/streams?v=site1",
                                                  "/v/wide.mp4", "/v/tall.mp4"}));
  // Good is stored as site1.mp4, after its identifier, although its bytes came from wide.mp4.
  EXPECT_EQ(CacheFiles(), (std::vector<std::string>{"site1.mp4", "square.mp4", "tall.mp4"}));
  EXPECT_TRUE(CrossPromoLoader::m_isStarted);
  EXPECT_TRUE(LogHas("CrossPromoLoader: download of " + server_.Url("/v/missing.mp4")));
  EXPECT_TRUE(LogHas("site2"));

  CrossPromoLoader::InitLoadAndSaveAllVideo(list);  // once per run, even after it finished
  EXPECT_EQ(world().Find("CrossPromoLoader"), nullptr);
}

TEST_F(CacheTest, TheLoaderSurvivesASceneChange) {
  std::vector<CrossVideoData> list = {*ParseCrossVideoEntry(Plain("Tall", "tall.mp4"))};
  CrossPromoLoader::InitLoadAndSaveAllVideo(list);
  LoadScene("Other", R"({"objects": [{"name": "Nothing"}]})");
  // A loader destroyed with the old scene would end this wait as well, so the cached file below is
  // what proves that it went on working.
  ASSERT_TRUE(Pump([&] { return world().Find("CrossPromoLoader") == nullptr; }));
  EXPECT_EQ(CacheFiles(), std::vector<std::string>{"tall.mp4"});
}

}  // namespace
}  // namespace promotest

namespace promotest {
namespace {

TEST_F(CacheTest, TwoDownloadsOfOneVideoAtOnceLeaveOneWholeFile) {
  auto first = cross_promo::StartDownload(server_.Url("/v/wide.mp4"), CacheFile("wide.mp4"));
  auto second = cross_promo::StartDownload(server_.Url("/v/wide.mp4"), CacheFile("wide.mp4"));
  // Both downloads aim at the same path, and the folder is checked only after both end, since the
  // slower one could still leave something behind. Each must report success, including the one
  // that finishes second.
  ASSERT_TRUE(Pump([&] { return first->done && second->done; }));
  EXPECT_TRUE(first->ok);
  EXPECT_TRUE(second->ok);
  EXPECT_EQ(CacheFiles(), std::vector<std::string>{"wide.mp4"});  // no temporary file left beside it
  EXPECT_EQ(testvideos::ReadAll(CacheFile("wide.mp4")), files_["wide.mp4"]);
}

// The first showing and the background loader both want the video; a slow server must not make
// them fetch it twice.
TEST_F(CacheTest, TheFirstShowingAndTheLoaderFetchAVideoOnceEvenFromASlowServer) {
  cross_promo::SetDownloadTimeoutSeconds(8);
  Entries({Plain("Game", "square.mp4", "/slow/")});
  LoadWindowScene();
  // Counting requests as soon as the window shows could miss a second one from a loader still at
  // work, so the wait covers both. Its limit of 12 lies above the download timeout of 8.
  ASSERT_TRUE(Pump([&] { return Shown() && world().Find("CrossPromoLoader") == nullptr; }, 12));
  EXPECT_EQ(Hits("/slow/square.mp4"), 1);
  EXPECT_EQ(CacheFiles(), std::vector<std::string>{"square.mp4"});
}

using MainMenuPromoTest = PromoFixture;

TEST_F(MainMenuPromoTest, TheMainMenuShowsThePromotionAndLinksToMoreGames) {
  Entries({Plain("Hill Hauler", "wide.mp4")});
  ASSERT_TRUE(world().LoadSceneNow("MainMenu"));
  promo_ = world().FindObjectOfType<CrossPromo>();
  ASSERT_NE(promo_, nullptr);
  ASSERT_TRUE(Pump([&] { return Shown(); }));
  EXPECT_EQ(promo_->m_gameName->text, "Hill Hauler");
  auto* more = world().FindObjectOfType<OpenUrlMarket_MoreGames>();
  ASSERT_NE(more, nullptr);
  more->object().GetComponent<engine::ui::Button>()->Click();
  EXPECT_EQ(opened_, std::vector<std::string>{"https://store.test/store/apps/dev?id=7"});
  EXPECT_FALSE(world().Find("Canvas/MoreGamesNotice")->activeSelf()) << "the page opened: nothing to say";
}

TEST_F(MainMenuPromoTest, MoreGamesWithoutABrowserOpenerSaysSoOnScreenInTheLanguage) {
  // With an empty launcher and the name of a program that does not exist, the click has no way to
  // open a page, which is the case the notice is for.
  engine::platform::InjectLauncher({});
  engine::platform::SetOpenerProgram("varnok-test-no-such-opener");
  const std::pair<const char*, int> languages[] = {{"en", 1}, {"zh", 7}, {"ru", 10}, {"uk", 11}};
  for (const auto& [code, num] : languages) {
    SCOPED_TRACE(code);
    // Both language keys are set before the scene loads, so the menu comes up in that language;
    // the loop loads the scene anew for each one.
    engine::Prefs::SetString("LanguageName", code);
    engine::Prefs::SetInt("LanguageNum", num);
    ASSERT_TRUE(world().LoadSceneNow("MainMenu"));
    world().RunFrames(2);
    engine::Object* notice = world().Find("Canvas/MoreGamesNotice");
    ASSERT_NE(notice, nullptr);
    EXPECT_FALSE(notice->activeSelf());
    world().FindObjectOfType<OpenUrlMarket_MoreGames>()->object().GetComponent<engine::ui::Button>()->Click();
    world().RunFrames(1);
    EXPECT_TRUE(notice->activeInHierarchy());
    EXPECT_EQ(notice->GetComponentInChildren<engine::ui::Text>()->text, *TextLibrary::Find(code, "220"));
    world().RunSeconds(4.5);
    EXPECT_FALSE(notice->activeSelf()) << "the notice goes away by itself";
  }
  // The opener name is set outside the scenes and would outlast them, so the usual program is put
  // back for later tests.
  engine::platform::SetOpenerProgram("xdg-open");
}

}  // namespace
}  // namespace promotest
