// Servers that answer with what takes long to take in: a stream listing of a megabyte of nested
// brackets or of thousands of streams, a promotion video of tens of megabytes. The frame that
// hears the answer must stay a frame: the parsing and the writing happen on the web worker. Real
// frames of a headless world are timed; only the frame that delivers the answer is held to the
// bound, and a slow one is tried again, so a busy machine's hiccup elsewhere cannot fail it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "game/monetization/cross_promo_cache.h"
#include "net/loopback_server.h"
#include "outside/video_stream_resolver.h"
#include "services/services_fixture.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double kFrameBoundMs = 50;
constexpr size_t kVideoBytes = size_t(31) << 20;

std::string ManyStreams() {
  std::string text = R"({"streams": [)";
  for (int i = 0; text.size() < (1u << 20) - 200; ++i)
    text += (i ? "," : "") + std::string(R"({"url": "https://cdn.test/)") + std::to_string(i) +
            R"(.mp4", "container": "mp4", "video_codec": "h264", "audio_codec": "aac", "height": )" +
            std::to_string(i % 1080) + "}";
  return text + "]}";
}

class HostileServerTest : public testsupport::ServicesFixture {
 protected:
  void SetUp() override {
    ServicesFixture::SetUp();
    nested_ = std::string((1u << 20) - 16, '[');
    many_ = ManyStreams();
    video_ = std::string(kVideoBytes, 'v');
    server_.http().Get("/streams", [this](const httplib::Request& req, httplib::Response& res) {
      res.set_content(req.get_param_value("v") == "nested" ? nested_ : many_, "application/json");
    });
    server_.http().Get("/video.mp4",
                       [this](const httplib::Request&, httplib::Response& res) { res.set_content(video_, "video/mp4"); });
    server_.Start();
    cross_promo::SetDownloadTimeoutSeconds(30);
  }

  // Runs frames until `done` holds; the duration of the frame in which it came to hold, in ms.
  std::optional<double> DeliveryFrameMs(const std::function<bool()>& done) {
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < deadline) {
      const auto start = Clock::now();
      world().Frame();
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      if (done()) return ms;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return std::nullopt;
  }

  testsupport::LoopbackServer server_;
  std::string nested_, many_, video_;
};

TEST_F(HostileServerTest, TheFrameThatTakesALargeAnswerStaysShort) {
  struct Case {
    const char* what;
    // Starts the work; the check says it is done, and `verify` what it came to.
    std::function<std::function<bool()>()> start;
    std::function<void()> verify;
  };
  outside::VideoSiteResolver resolver(server_.Url("/streams?v="));
  std::optional<outside::StreamError> error;
  std::optional<outside::VideoStream> best;
  std::shared_ptr<cross_promo::Download> download;
  const std::string cached = cross_promo::CacheFolder() + "/video.mp4";
  auto resolve = [&](const char* id) {
    return [&, id] {
      auto done = std::make_shared<bool>(false);
      error.reset();
      best.reset();
      resolver.ResolveBest(server_.Url("/watch?v=") + id, [&, done](auto stream, auto failure) {
        *done = true;
        best = stream;
        error = failure;
      });
      return std::function<bool()>([done] { return *done; });
    };
  };
  const Case cases[] = {
      {"a megabyte of nested brackets", resolve("nested"),
       [&] {
         ASSERT_TRUE(error.has_value());
         EXPECT_EQ(error->kind, outside::StreamErrorKind::BadAnswer) << error->message;
       }},
      {"a megabyte of streams", resolve("many"),
       [&] {
         ASSERT_TRUE(error.has_value());
         EXPECT_EQ(error->kind, outside::StreamErrorKind::BadAnswer);
         EXPECT_NE(error->message.find("more than 1000"), std::string::npos) << error->message;
       }},
      {"a 31 MiB promotion video",
       [&] {
         std::error_code ec;
         fs::remove(cached, ec);
         download = cross_promo::StartDownload(server_.Url("/video.mp4"), cached);
         return std::function<bool()>([&] { return download->done; });
       },
       [&] {
         EXPECT_TRUE(download->ok) << download->error;
         std::error_code ec;
         EXPECT_EQ(fs::file_size(cached, ec), kVideoBytes);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    double fastest = 1e9;
    for (int attempt = 0; attempt < 3 && fastest >= kFrameBoundMs; ++attempt) {
      const auto ms = DeliveryFrameMs(c.start());
      ASSERT_TRUE(ms.has_value()) << "no answer";
      c.verify();
      fastest = std::min(fastest, *ms);
    }
    EXPECT_LT(fastest, kFrameBoundMs) << "the frame that took the answer lasted " << fastest << " ms";
  }
}

}  // namespace
