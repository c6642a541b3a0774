// The stream resolver: which stream is picked, what a listing may hold, and the simulated site.
#include "promo/promo_fixture.h"

#include "outside/simulated_video_site.h"

namespace promotest {
namespace {

using outside::StreamErrorKind;
using outside::VideoStream;

// Builds one listed stream for the tables below. An empty codec string stands for a missing track,
// so a picture-only stream passes "" as `audio`. Bitrate defaults to 0 and the container to "mp4",
// so a case spells these out only when they decide the outcome.
VideoStream S(std::string url, std::string video, std::string audio, int height, long long bitrate = 0,
              std::string container = "mp4") {
  VideoStream s;
  s.url = std::move(url);
  s.container = std::move(container);
  s.videoCodec = std::move(video);
  s.audioCodec = std::move(audio);
  // Multiplying before dividing keeps the integer result close to 16:9: 720 gives 1280, 480 gives
  // 853 with the fraction dropped, and the sound-only height of 0 gives 0.
  s.width = height * 16 / 9;
  s.height = height;
  s.bitrate = bitrate;
  return s;
}

TEST(StreamPickTest, TheHighestCombinedStreamThisBuildCanPlayIsPicked) {
  struct Case {
    const char* what;
    std::vector<VideoStream> streams;
    const char* picked;  // nullptr: not supported
  };
  const Case cases[] = {
      {"highest combined wins",
       {S("https://a/360", "h264", "aac", 360), S("https://a/720", "h264", "aac", 720)},
       "https://a/720"},
      {"picture-only and sound-only are passed over",
       {S("https://a/1080v", "h264", "", 1080), S("https://a/a", "", "aac", 0), S("https://a/480", "h264", "aac", 480)},
       "https://a/480"},
      {"same height: the higher bitrate",
       {S("https://a/lo", "h264", "aac", 720, 1000), S("https://a/hi", "h264", "aac", 720, 2000)},
       "https://a/hi"},
      {"a codec this build lacks is passed over",
       {S("https://a/x", "no-such-codec", "aac", 2160), S("https://a/ok", "h264", "aac", 360)},
       "https://a/ok"},
      {"an unknown container is passed over",
       {S("https://a/x", "h264", "aac", 1080, 0, "no-such-container"), S("https://a/ok", "h264", "aac", 360)},
       "https://a/ok"},
      {"only web addresses are fetched",
       {S("file:///etc/passwd", "h264", "aac", 1080), S("http://a/ok", "h264", "aac", 240)},
       "http://a/ok"},
      {"nothing playable", {S("https://a/v", "h264", "", 720)}, nullptr},
      {"no streams at all", {}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh error for each case, so a kind or message left by an earlier row cannot satisfy a
    // later one.
    outside::StreamError error;
    const auto best = outside::PickBestStream(c.streams, "vid42", &error);
    if (c.picked) {
      // ASSERT rather than EXPECT, because the next line dereferences `best`; a failure here ends
      // the whole test, not just this row.
      ASSERT_TRUE(best.has_value()) << error.message;
      EXPECT_EQ(best->url, c.picked);
    } else {
      EXPECT_FALSE(best.has_value());
      EXPECT_EQ(error.kind, StreamErrorKind::NotSupported);
      // The identifier handed to PickBestStream has to appear in the message, so a report says
      // which video could not be played.
      EXPECT_NE(error.message.find("vid42"), std::string::npos) << error.message;
    }
  }
}

TEST(StreamListingTest, AListingIsAListOfStreamsWithAddresses) {
  struct Case {
    std::string text;
    // 0 and -1 are different outcomes: 0 is a well-formed listing whose entries were all dropped,
    // -1 is a listing refused as a whole.
    int streams;  // -1: a bad answer
  };
  // Builds a JSON array of n entries, with a comma before each one but the first. All share one
  // address, so the case at the limit also shows that duplicates are counted and not merged.
  auto listing = [](size_t n) {
    std::string text = "[";
    for (size_t i = 0; i < n; ++i) text += std::string(i ? "," : "") + R"({"url": "https://a/1"})";
    return text + "]";
  };
  const Case cases[] = {
      {listing(outside::kMaxListedStreams), static_cast<int>(outside::kMaxListedStreams)},
      {listing(outside::kMaxListedStreams + 1), -1},  // more than any site lists
      {R"({"streams": [{"url": "https://a/1", "video_codec": "h264", "audio_codec": "aac", "height": 720}]})", 1},
      {R"([{"url": "https://a/1"}, {"url": "https://a/2"}])", 2},
      {R"({"streams": [{"video_codec": "h264"}, 7, "x", {"url": ""}]})", 0},  // no address: left out
      {R"({"streams": [{"url": "https://a/1", "height": "tall", "width": null}]})", 1},
      {R"({"streams": {}})", -1},
      {R"({"videos": []})", -1},
      {"\"just text\"", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    outside::StreamError error;
    // Every text in the table is valid JSON, so the -1 rows fail on the shape or size of the
    // listing and not on syntax.
    const auto list = outside::ParseStreamListing(engine::Json::parse(c.text), &error);
    if (c.streams < 0) {
      EXPECT_FALSE(list.has_value());
      EXPECT_EQ(error.kind, StreamErrorKind::BadAnswer);
    } else {
      ASSERT_TRUE(list.has_value());
      EXPECT_EQ(static_cast<int>(list->size()), c.streams);
    }
  }
}

using ResolverTest = PromoFixture;

TEST_F(ResolverTest, TheSiteIsAskedForTheIdentifiersListingAndItsFailuresAreReported) {
  Listing("good1", Json::array({Stream("https://cdn.test/good.mp4", "h264", "aac", 720)}));
  struct Case {
    const char* watch;
    const char* url;  // picked stream, or nullptr
    // Compared only when `url` is null; the value in the successful row is a filler.
    StreamErrorKind kind;
  };
  const Case cases[] = {
      {"/watch?v=good1", "https://cdn.test/good.mp4", StreamErrorKind::BadAnswer},
      {"/watch?v=unknown9", nullptr, StreamErrorKind::Network},  // the site answers 404
      {"/watch?list=1", nullptr, StreamErrorKind::InvalidArgument},
  };
  // One resolver serves all the rows in turn, so a failed request must not spoil the next.
  auto resolver = outside::VideoStreamResolver::Create();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.watch);
    bool done = false;
    std::optional<VideoStream> stream;
    std::optional<outside::StreamError> error;
    // The callback writes to locals of this loop pass by reference, which is why the pass waits
    // for `done` before it ends.
    resolver->ResolveBest(server_.Url(c.watch), [&](auto s, auto e) {
      done = true;
      stream = s;
      error = e;
    });
    // This holds even for the address without an identifier: its error too arrives later, through
    // Pump, so callers need not handle a callback from within ResolveBest.
    EXPECT_FALSE(done);  // never inside the call
    ASSERT_TRUE(Pump([&] { return done; }));
    if (c.url) {
      ASSERT_TRUE(stream.has_value());
      EXPECT_EQ(stream->url, c.url);
    } else {
      ASSERT_TRUE(error.has_value());
      EXPECT_EQ(error->kind, c.kind) << error->message;
    }
  }
}

TEST_F(ResolverTest, TheSimulatedSiteAnswersFromItsTableAfterItsLatency) {
  engine::BuildSettings::Override(
      {{"video_site_simulation",
        {{"latency", 0.5},
         {"videos",
          {{"demo1", Json::array({Stream("https://cdn.test/demo.mp4", "h264", "aac", 720)})},
           {"bad/id", Json::array()}}}}}});
  // The empty factory makes Create choose from the build settings, so both this call and the
  // override above must come before it; the cast below confirms the choice.
  outside::VideoStreamResolver::InjectFactory({});
  auto resolver = outside::VideoStreamResolver::Create();
  ASSERT_NE(dynamic_cast<outside::SimulatedVideoSite*>(resolver.get()), nullptr);
  EXPECT_TRUE(LogHas("entry bad/id left out"));
  struct Case {
    const char* id;
    bool found;
  };
  for (const Case& c : {Case{"demo1", true}, Case{"absent", false}}) {
    SCOPED_TRACE(c.id);
    bool done = false;
    std::optional<VideoStream> stream;
    std::optional<outside::StreamError> error;
    resolver->ResolveBest(std::string("https://site.test/watch?v=") + c.id, [&](auto s, auto e) {
      done = true;
      stream = s;
      error = e;
    });
    // With a latency of 0.5 s, nothing may arrive by 0.4 s, and the answer must be there by 0.6 s.
    // The identifier missing from the table waits just as long.
    world().RunSeconds(0.4);
    EXPECT_FALSE(done);
    world().RunSeconds(0.2);
    ASSERT_TRUE(done);
    EXPECT_EQ(stream.has_value(), c.found);
    if (!c.found) {
      ASSERT_TRUE(error.has_value());
      // An identifier absent from the simulated table is NotSupported, whereas a 404 from a real
      // listing request is reported as Network.
      EXPECT_EQ(error->kind, StreamErrorKind::NotSupported);
    }
  }
  EXPECT_TRUE(Requests().empty());  // no network at all
}

TEST_F(ResolverTest, AResolverDestroyedBeforeItsAnswerNeverCallsBack) {
  Listing("good1", Json::array({Stream("https://cdn.test/good.mp4", "h264", "aac", 720)}));
  // Declared outside the inner block so that it outlives the resolver and a late callback would
  // still have a valid flag to set.
  bool called = false;
  {
    auto resolver = outside::VideoStreamResolver::Create();
    resolver->ResolveBest(server_.Url("/watch?v=good1"), [&](auto, auto) { called = true; });
  }
  // Waits until the site has received the request and no request is in flight. Without this the
  // test could pass simply because the answer had not come yet.
  ASSERT_TRUE(Pump([&] { return Hits("/streams?v=good1") == 1 && engine::WebRequestsInFlight() == 0; }));
  // A few more frames give a callback queued for a later frame the chance to run and be caught.
  world().RunFrames(5);
  EXPECT_FALSE(called);
}

}  // namespace
}  // namespace promotest
