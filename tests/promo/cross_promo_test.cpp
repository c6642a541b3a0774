// The promotion window on the headless virtual clock against a loopback server: which remote
// entries count, when the window shows and how it grows in, the two ways to a video, the cache
// across runs, and the store links.
#include "promo/promo_fixture.h"

#include "engine/core/time.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/video/video_player.h"

namespace promotest {
namespace {

// The table checks only whether an entry comes back at all. The parse after it checks which field
// lands where, with "true" in fourth place making the fifth a video site identifier instead of an
// address.
TEST(CrossVideoEntryTest, OnlyFiveFieldsWithAnAndroidIdentifierMakeAnEntry) {
  struct Case {
    const char* text;
    bool valid;
  };
  const Case cases[] = {
      {"Rally;com.test.rally;123;false;https://h/rally.mp4", true},
      {";com.test.rally;123;false;https://h/rally.mp4", true},          // no name: kept, shown as nothing
      {"Rally;com.test.rally;;true;abc", true},                         // the iOS identifier may be empty
      {"Rally;com.test.rally;123;false", false},                        // four fields
      {"Rally;com.test.rally;123;false;https://h/r.mp4;extra", false},  // six fields
      {"Rally;;123;false;https://h/rally.mp4", false},                  // no Android identifier
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseCrossVideoEntry(c.text).has_value(), c.valid);
  }
  const auto e = ParseCrossVideoEntry("Rally;com.test.rally;123;true;abc");
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->wwwName, "Rally");
  EXPECT_EQ(e->wwwAndriodGameID, "com.test.rally");
  EXPECT_EQ(e->wwwiOSGameID, "123");
  EXPECT_TRUE(e->UsesVideoSite());
  EXPECT_EQ(e->wwwVideoLink, "abc");
}

using CrossPromoTest = PromoFixture;

TEST_F(CrossPromoTest, TheListKeepsValidEntriesInOrderAndIgnoresTheRest) {
  // Two of the five survive: B has four fields, C lacks the Android identifier and E has six. D is
  // written under key number 3 but ends up at index 1, so list positions count valid entries, not
  // key numbers.
  Entries({Plain("A", "square.mp4"), "B;com.test.b;1;false", "C;;1;false;x", Plain("D", "square.mp4"),
           "E;com.test.e;1;false;x;y"});
  LoadWindowScene();
  world().Frame();  // the component starts
  // Fatal on a wrong size, because the next lines index into the list.
  ASSERT_EQ(promo_->m_videoOnServer.size(), 2u);
  EXPECT_EQ(promo_->m_videoOnServer[0].wwwName, "A");
  EXPECT_EQ(promo_->m_videoOnServer[1].wwwName, "D");
  EXPECT_TRUE(LogHas("Loaded 2 video"));
  EXPECT_TRUE(LogHas("REMOTE CONFIG: test"));
  EXPECT_FALSE(Window()->activeSelf());  // hidden until a video is ready
}

TEST_F(CrossPromoTest, WithoutTheEnableKeyTheCheckRepeatsEveryTenthOfASecondAndNothingShows) {
  // Remote is called directly because Entries would add the enable key, and its absence is the
  // point here.
  Remote({{"ad_cross_promo_0", Plain("A", "square.mp4")}});
  LoadWindowScene();
  // Lines logged while the scene loaded are dropped, so the counts below cover only the two
  // seconds that follow.
  engine::Log::ClearCaptured();
  world().RunSeconds(2.0);
  const int checks = LogCount("No Data");
  // Two seconds at a tenth of a second each make about 20 checks; the range leaves room for a
  // check falling a frame early or late.
  EXPECT_GE(checks, 18);
  EXPECT_LE(checks, 21);
  // Each rebuilt list finds it switched off, and so did the first one when the component started.
  EXPECT_EQ(LogCount("CROSS PROMO DISABLE"), checks + 1);
  EXPECT_FALSE(Window()->activeSelf());
  world().RunFrames(200);  // the loader too finds an empty list
  EXPECT_TRUE(Requests().empty());
  EXPECT_FALSE(Window()->activeSelf());
}

TEST_F(CrossPromoTest, SwitchedOffByTheRemoteSettingsItNeverAsksAgain) {
  // The extra values are merged last, so this false replaces the true that Entries sets. A key
  // that is present but false is a final answer, unlike the missing key of the test above, which
  // is asked for again.
  Entries({Plain("A", "square.mp4")}, {{"ad_cross_promo_enable_android", false}});
  LoadWindowScene();
  world().RunSeconds(1.0);
  EXPECT_EQ(LogCount("No Data"), 0);
  EXPECT_GE(LogCount("CROSS PROMO DISABLE"), 2);  // the list and the start both say so
  // The log shows that no check has run; this shows that none is scheduled either.
  EXPECT_FALSE(promo_->IsInvoking("StartCrossPromo"));
  EXPECT_FALSE(Window()->activeSelf());
}

TEST_F(CrossPromoTest, AnEntryWithoutANameIsPickedButNothingIsShown) {
  Entries({";com.test.noname;1;false;" + server_.Url("/v/square.mp4")});
  LoadWindowScene();
  world().RunFrames(30);
  // With a single valid entry the pick can only be number 0, so the line can be matched exactly.
  EXPECT_TRUE(LogHas("Play #0 video"));
  // The pick stops before the store link is set, so a tap would have no game to open.
  EXPECT_TRUE(promo_->m_buttonLink.empty());
  EXPECT_FALSE(Window()->activeSelf());
  EXPECT_EQ(Hits("/v/square.mp4"), 0);  // the showing asks for nothing (the loader starts later)
}

TEST_F(CrossPromoTest, TheWindowTakesTheVideosShapeClampedBetweenSquareAndTwiceAsWide) {
  struct Case {
    const char* file;
    float r;
  };
  // The expected ratios come from the sizes the videos were made with: 1920x1080 is 1.78 and is
  // kept, 90x160 is 0.56 and is raised to 1, 300x100 is 3 and is cut to 2.
  for (const Case& c : {Case{"wide.mp4", 1920.0f / 1080.0f}, Case{"tall.mp4", 1.0f}, Case{"three.mp4", 2.0f},
                        Case{"square.mp4", 1.0f}}) {
    SCOPED_TRACE(c.file);
    RestartWorld();
    std::error_code ec;
    // Without an emptied cache folder a case could play a file left by an earlier run and never
    // load its own.
    fs::remove_all(cross_promo::CacheFolder(), ec);
    Entries({Plain("Game", c.file)});
    LoadWindowScene();
    auto* wnd = Window()->GetComponent<engine::ui::RectTransform>();
    auto* image = promo_->m_videoTexture->object().GetComponent<engine::ui::RectTransform>();
    // Measured before the showing, since the showing changes the height that the expectation
    // starts from.
    const float width = wnd->rect().width, height = wnd->rect().height, imageHeight = image->rect().height;
    ASSERT_TRUE(Pump([&] { return Shown(); }));
    EXPECT_EQ(promo_->m_gameName->text, "Game");
    EXPECT_FLOAT_EQ(wnd->rect().width, width);
    // Only the picture's height follows the ratio; what surrounds it, height - imageHeight, keeps
    // its size. A picture 160 high becomes 160 / 1.78 = 90 for the wide video, and the window
    // shrinks by the same 70.
    EXPECT_NEAR(wnd->rect().height, imageHeight / c.r + (height - imageHeight), 0.01f);
  }
}

TEST_F(CrossPromoTest, TheWindowGrowsPastFullSizeAndSettlesOnTheGameClock) {
  Entries({Plain("Game", "square.mp4")});
  LoadWindowScene();
  ASSERT_TRUE(Pump([&] { return Shown(); }));
  // The first frame of the entrance has already set its scale: follow it frame by frame.
  std::vector<std::pair<float, float>> samples;  // elapsed, scale
  const float t0 = engine::Time::time;
  samples.push_back({0, Window()->transform().localScale().x});
  // The entrance ends at 0.3 + 0.15 = 0.45 s, so 0.6 s also catches the scale at rest.
  while (engine::Time::time - t0 < 0.6f) {
    world().Frame();
    samples.push_back({engine::Time::time - t0, Window()->transform().localScale().x});
  }
  EXPECT_FLOAT_EQ(samples.front().second, 0.0f);
  // The scale climbs to 1.2 in 0.2 s and holds there until 0.3 s, then steps to 1.1 and eases to
  // 1.0 over 0.15 s. At 0.1 s it is 0.6, at 0.25 s it is 1.2 and at 0.375 s it is 1.05.
  auto expected = [](float e) {
    if (e < 0.3f) return std::min(e / 0.2f, 1.0f) * 1.2f;
    return 1.1f - 0.1f * std::min((e - 0.3f) / 0.15f, 1.0f);
  };
  for (const auto& [elapsed, scale] : samples) {
    SCOPED_TRACE("at " + std::to_string(elapsed) + " s");
    EXPECT_NEAR(scale, expected(elapsed), 1e-3f);
    EXPECT_FLOAT_EQ(Window()->transform().localScale().y, Window()->transform().localScale().x);
  }
  EXPECT_FLOAT_EQ(samples.back().second, 1.0f);
  const std::vector<std::string> events = promo_->sentEvents();
  EXPECT_EQ(events, (std::vector<std::string>{"ADS_PROMO_START_LOAD", "ADS_PROMO_COMPLETE_LOAD", "ADS_PROMO_SHOW"}));
}

TEST_F(CrossPromoTest, ASecondShowingPlaysFromTheCacheWithoutAnyRequest) {
  Entries({Plain("Game", "square.mp4")});
  LoadWindowScene();
  ASSERT_TRUE(Pump([&] { return Shown(); }));
  EXPECT_EQ(Hits("/v/square.mp4"), 1);
  EXPECT_EQ(CacheFiles(), std::vector<std::string>{"square.mp4"});

  RestartWorld();  // a later run: the data folder stays
  // The remote settings are not written again: the copy in the data folder serves this run too.
  // Loading the scene also points promo_ at the new world's component.
  LoadWindowScene();
  ASSERT_TRUE(Pump([&] { return Shown(); }));
  world().RunSeconds(3.0);  // the loader too finds it cached
  EXPECT_EQ(Hits("/v/square.mp4"), 1);
  // The two load events are missing because nothing was downloaded in this run.
  EXPECT_EQ(promo_->sentEvents(), std::vector<std::string>{"ADS_PROMO_SHOW"});
}

TEST_F(CrossPromoTest, AVideoSiteVideoPlaysTheBestCombinedStreamTheDeviceCanPlay) {
  // The heights are what the listing claims, not what the files hold. The two tallest streams drop
  // out, one without sound and one with an unknown codec, which leaves 720 over 360. The best one
  // is neither first nor last, so picking by position would fail.
  Listing("abc-123_x", Json::array({
                           Stream(server_.Url("/v/tall.mp4"), "h264", "aac", 360),
                           Stream(server_.Url("/v/wide.mp4"), "h264", "aac", 720),
                           Stream(server_.Url("/v/three.mp4"), "h264", "", 1080),              // picture only
                           Stream(server_.Url("/v/three.mp4"), "no-such-codec", "aac", 1440),  // cannot decode
                       }));
  Entries({Site("Game", "abc-123_x")});
  LoadWindowScene();
  ASSERT_TRUE(Pump([&] { return Shown(); }));
  EXPECT_EQ(Requests(), (std::vector<std::string>{"/streams?v=abc-123_x", "/v/wide.mp4"}));
  // The cached file is named after the video's identifier, not after the stream's own file name.
  EXPECT_EQ(CacheFiles(), std::vector<std::string>{"abc-123_x.mp4"});
  // The real width tells the files apart: 1920 is wide.mp4, while tall.mp4 has 90 and three.mp4
  // has 300.
  EXPECT_EQ(promo_->m_videoPlayer->width(), 1920);
  EXPECT_EQ(promo_->m_buttonLink, "https://store.test/store/apps/details?id=com.test.Game");
}

TEST_F(CrossPromoTest, AVideoSiteVideoWithoutAPlayableStreamIsLoggedNamingItAndNotShown) {
  // The listing and the file both exist; only the sound is missing, so the refusal comes from
  // choosing a stream and not from a failed request.
  Listing("onlypicture", Json::array({Stream(server_.Url("/v/wide.mp4"), "h264", "", 720)}));
  Entries({Site("Game", "onlypicture")});
  LoadWindowScene();
  ASSERT_TRUE(Pump([&] { return LogHas("not supported"); }));
  EXPECT_TRUE(LogHas("onlypicture"));
  // More frames after the log line, so that a window opening late would still be noticed.
  world().RunFrames(20);
  EXPECT_FALSE(Window()->activeSelf());
  EXPECT_EQ(Hits("/v/wide.mp4"), 0);
}

TEST_F(CrossPromoTest, WatchAddressesGiveTheirIdentifierOrAnInvalidArgumentErrorNamingThem) {
  struct Case {
    const char* url;
    const char* id;  // nullptr: invalid
  };
  // An address needs http or https, the path /watch and a v parameter, which ends at "&" or "#".
  // The identifier also becomes a cache file name, as in abc-123_x.mp4, so one with slashes and
  // dots is refused.
  const Case cases[] = {
      {"https://site.test/watch?v=abc-123_X", "abc-123_X"},
      {"http://site.test/watch?feature=share&v=xyz&t=3", "xyz"},
      {"https://site.test/watch?v=abc#t=10", "abc"},
      {"https://site.test/watch?v=", nullptr},
      {"https://site.test/watch?v=../../etc", nullptr},
      {"https://site.test/watch", nullptr},
      {"https://site.test/view?v=abc", nullptr},
      {"ftp://site.test/watch?v=abc", nullptr},
      {"abc", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    std::string error;
    const auto id = CrossPromo::GetVideoId(c.url, &error);
    if (c.id) {
      ASSERT_TRUE(id.has_value()) << error;
      EXPECT_EQ(*id, c.id);
    } else {
      EXPECT_FALSE(id.has_value());
      // A search allowed to start only at position 0 is a prefix test: it gives 0 when the message
      // begins with these words and npos otherwise.
      EXPECT_EQ(error.rfind("invalid argument: ", 0), 0u) << error;
      EXPECT_NE(error.find(c.url), std::string::npos) << error;
    }
  }
}

TEST_F(CrossPromoTest, TappingTheWindowOpensTheShownGamesStorePageAndHidesIt) {
  Entries({Plain("Game", "square.mp4")});
  LoadWindowScene();
  ASSERT_TRUE(Pump([&] { return Shown(); }));
  Window()->GetComponent<engine::ui::Button>()->Click();
  // The fixture's launcher records the address instead of opening it. The identifier comes from
  // Plain, which builds "com.test.Game" out of the name "Game".
  EXPECT_EQ(opened_, std::vector<std::string>{"https://store.test/store/apps/details?id=com.test.Game"});
  EXPECT_FALSE(Window()->activeSelf());
}

TEST_F(CrossPromoTest, TheMoreGamesButtonOpensThePublishersPage) {
  // This scene has no promotion window, so promo_ stays null and Window() must not be called here.
  LoadScene("More", R"({"objects": [{"name": "M", "components": [{"type": "OpenUrlMarket_MoreGames"}]}]})");
  world().Find("M")->GetComponent<OpenUrlMarket_MoreGames>()->OpenMarket();
  EXPECT_EQ(opened_, std::vector<std::string>{"https://store.test/store/apps/dev?id=7"});
}

}  // namespace
}  // namespace promotest
