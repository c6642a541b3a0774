/*
 * Runs the promotion window against an HTTP server inside the test process and records what it
 * asks for and opens. SetUp registers the routes, starts the server, then points the site
 * addresses, the stream resolver and the launcher at test doubles. A test usually writes remote
 * settings with Entries, calls LoadWindowScene, and pumps frames until Shown() or a log line
 * appears. Requests arrive on server threads while the test reads them on its own, so the shared
 * maps and lists go through one mutex. The videos are made once per process and copied into each
 * test.
 */
#pragma once
// The promotion window against a loopback server the test runs: video files made at test time
// by ffmpeg, the video site's stream listing, and servers that misbehave (half a file, no answer,
// far too much). Remote settings come from the copy the service keeps in the data folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/platform/build_settings.h"
#include "engine/platform/remote_settings.h"
#include "engine/platform/url_opener.h"
#include "game/monetization/cross_promo.h"
#include "game/monetization/cross_promo_cache.h"
#include "net/loopback_server.h"
#include "outside/video_stream_resolver.h"
#include "services/services_fixture.h"
#include "video/test_videos.h"

namespace promotest {

namespace fs = std::filesystem;
using engine::Json;

// The videos, made once for the whole run.
struct Videos {
  std::string folder;
  // True only if every video was made; otherwise bytes stays empty and SetUp skips the test.
  bool made = false;
  std::map<std::string, std::string> bytes;  // name -> file content
  static Videos& Get() {
    // A function-local static is initialised once, on first use, so ffmpeg runs for the first test
    // only.
    static Videos v = [] {
      Videos v;
      v.folder = testsupport::MakeTempDir("varnok-promo-videos");
      struct VideoSize {
        const char* name;
        int w, h;
      };
      v.made = testvideos::RedThenBlue(v.folder + "/red_blue.mp4");
      for (VideoSize s : {VideoSize{"wide.mp4", 1920, 1080}, VideoSize{"tall.mp4", 90, 160},
                          VideoSize{"three.mp4", 300, 100}, VideoSize{"square.mp4", 64, 64}})
        v.made = v.made && testvideos::SolidVideo(v.folder + "/" + s.name, s.w, s.h, "gray", 0.2);
      if (v.made)
        for (const auto& e : fs::directory_iterator(v.folder))
          v.bytes[e.path().filename().string()] = testvideos::ReadAll(e.path().string());
      return v;
    }();
    return v;
  }
};

class PromoFixture : public testsupport::ServicesFixture {
 protected:
  void SetUp() override {
    ServicesFixture::SetUp();
    // The skip returns from SetUp and the test body does not run, but TearDown still does, so it
    // has to cope with a half-finished setup.
    if (!Videos::Get().made) GTEST_SKIP() << "the ffmpeg command could not make the test videos";
    // A copy, so a test can change what the server sends without touching the videos of later
    // tests.
    files_ = Videos::Get().bytes;
    // Served with the same video/mp4 type as the real files, so only the content shows that it is
    // no video.
    files_["not_a_video.mp4"] = "<html>this is a web page</html>";
    auto& http = server_.http();
    http.Get(R"(/v/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      // Recorded before the lookup, so a request answered with 404 counts in Hits too.
      requests_.push_back(req.path);
      auto it = files_.find(req.matches[1]);
      if (it == files_.end()) {
        res.status = 404;
        return;
      }
      res.set_content(it->second, "video/mp4");
    });
    // Announces the whole file, sends half of it and drops the connection.
    http.Get(R"(/half/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
      std::string body;
      {
        // The lock covers only the record and the copy of the body, as the sending happens after
        // the handler has returned.
        std::lock_guard lock(mutex_);
        requests_.push_back(req.path);
        body = files_[req.matches[1]];
      }
      // The provider is called later, when the handler's locals are gone, so it holds its own copy
      // of the body.
      res.set_content_provider(body.size(), "video/mp4", [body](size_t offset, size_t length, httplib::DataSink& sink) {
        // For a body of 1000 bytes the first call sends 500; the next one arrives with offset 500
        // and returns false, which makes the library close the connection with 500 bytes still
        // owed.
        const size_t half = body.size() / 2;
        if (offset >= half) return false;
        sink.write(body.data() + offset, std::min(length, half - offset));
        return true;
      });
    });
    // A slow server: the file comes after 2.5 s, later than the background loader starts.
    http.Get(R"(/slow/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
      std::string body;
      {
        std::lock_guard lock(mutex_);
        requests_.push_back(req.path);
        body = files_[req.matches[1]];
      }
      // Sleeps without the lock, otherwise Requests() and the other routes would stall for the
      // whole wait.
      std::this_thread::sleep_for(std::chrono::milliseconds(2500));
      res.set_content(body, "video/mp4");
    });
    // 100 MiB, announced ("/huge") or streamed without a length ("/huge_chunked").
    auto huge = [this](bool announced) {
      // Builds a handler for either route; both send the same bytes and differ only in whether the
      // length is known beforehand.
      return [this, announced](const httplib::Request& req, httplib::Response& res) {
        {
          std::lock_guard lock(mutex_);
          requests_.push_back(req.path);
        }
        constexpr size_t kTotal = size_t(100) << 20;
        auto provider = [](size_t offset, httplib::DataSink& sink) {
          // One block of 64 KiB is sent over and over, so the 100 MiB never lie in memory. The
          // total is exactly 1600 blocks, so the announced length is met without overshooting.
          static const std::string chunk(64 * 1024, '\0');
          // Ends the chunked answer, which has no length to stop at; with an announced length the
          // library stops by itself at the total.
          if (offset >= kTotal) {
            sink.done();
            return true;
          }
          // The result of the write is passed on, so a client that hangs up ends the stream.
          return sink.write(chunk.data(), chunk.size());
        };
        if (announced)
          res.set_content_provider(kTotal, "video/mp4", [provider](size_t offset, size_t, httplib::DataSink& sink) {
            return provider(offset, sink);
          });
        else res.set_chunked_content_provider("video/mp4", provider);
      };
    };
    http.Get("/huge", huge(true));
    http.Get("/huge_chunked", huge(false));
    http.Get("/streams", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      const std::string id = req.get_param_value("v");
      // The path the library reports leaves out the query, so it is put back here; tests compare
      // against the full "/streams?v=..." text.
      requests_.push_back("/streams?v=" + id);
      auto it = listings_.find(id);
      if (it == listings_.end()) {
        res.status = 404;
        return;
      }
      res.set_content(it->second.dump(), "application/json");
    });
    // Started only after the last route is registered, because the library does not guard its
    // route table against requests being served.
    server_.Start();
    engine::BuildSettings::Override({{"video_site_url", server_.Url("/watch?v=")},
                                     {"video_site_streams_url", server_.Url("/streams?v=")},
                                     {"store_url_android", "https://store.test/store/apps/details?id="},
                                     {"publisher_page_url", "https://store.test/store/apps/dev?id=7"}});
    const std::string listing = server_.Url("/streams?v=");
    // The factory captures the address by value, so it does not depend on this fixture object.
    outside::VideoStreamResolver::InjectFactory(
        [listing] { return std::make_unique<outside::VideoSiteResolver>(listing); });
    // Keeps the last argument, the address, and reports success, so no browser starts. It captures
    // this fixture, which is why TearDown has to remove it.
    engine::platform::InjectLauncher([this](const std::vector<std::string>& argv) {
      opened_.push_back(argv.back());
      return true;
    });
    // One second keeps the tests with a silent server short.
    cross_promo::SetDownloadTimeoutSeconds(1.0);
  }

  void TearDown() override {
    engine::platform::InjectLauncher({});
    ServicesFixture::TearDown();
  }

  // The remote settings a fetch of an earlier run would have kept.
  void Remote(const Json& values) {
    engine::RemoteSettings::ResetStatics();
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before a scene can read it.
    std::ofstream(engine::RemoteSettings::CachePath(), std::ios::trunc) << values.dump();
  }
  // Promotion on, with these entries as "ad_cross_promo_0", "_1", ...
  void Entries(const std::vector<std::string>& entries, Json extra = Json::object()) {
    Json values = {{"ad_cross_promo_enable_android", true}, {"config", "test"}};
    for (size_t i = 0; i < entries.size(); ++i) values["ad_cross_promo_" + std::to_string(i)] = entries[i];
    // Merged last, so extra can replace the enable key or an entry as well as add new keys.
    values.update(extra);
    Remote(values);
  }
  std::string Plain(const std::string& name, const std::string& file, const std::string& route = "/v/") {
    // Plain("Game", "square.mp4") gives "Game;com.test.Game;id1;false;" and the file's address. A
    // semicolon in the name would shift the fields; another route, such as "/slow/", changes how
    // the same file is served.
    return name + ";com.test." + name + ";id1;false;" + server_.Url(route + file);
  }
  static std::string Site(const std::string& name, const std::string& id) {
    return name + ";com.test." + name + ";id2;true;" + id;
  }
  static Json Stream(const std::string& url, const std::string& video, const std::string& audio, int height) {
    // The width is derived from the height in whole numbers, 720 giving 1280, whatever the file
    // really measures. An empty audio codec stands for a stream without sound.
    return {{"url", url},
            {"container", "mp4"},
            {"video_codec", video},
            {"audio_codec", audio},
            {"width", height * 16 / 9},
            {"height", height},
            {"bitrate", height * 1000}};
  }
  void Listing(const std::string& id, Json streams) {
    // The server is already running when a test adds a listing, so the handler could be reading
    // the map.
    std::lock_guard lock(mutex_);
    listings_[id] = {{"streams", std::move(streams)}};
  }

  // A canvas holding the promotion window, debug lines on.
  void LoadWindowScene() {
    LoadScene("PromoScene", R"({"objects": [
      {"name": "Canvas", "components": [{"type": "Canvas", "referenceResolution": [1280, 720]}],
       "children": [{"prefab": "CrossPromoWindow",
         "overrides": [{"path": ".", "component": "CrossPromo", "field": "m_showDebug", "value": true}]}]}]})");
    promo_ = world().Find("Canvas/CrossPromo")->GetComponent<CrossPromo>();
    ASSERT_NE(promo_, nullptr);
  }
  // Valid only after LoadWindowScene, since promo_ is null until then; Shown() checks for that
  // first.
  engine::Object* Window() const { return promo_->m_crosspromoWnd; }
  bool Shown() const { return promo_ && promo_->showing() && Window()->activeSelf(); }

  std::vector<std::string> Requests() {
    std::lock_guard lock(mutex_);
    // Returns a copy, so callers can go through it while more requests arrive.
    return requests_;
  }
  int Hits(const std::string& path) {
    int n = 0;
    // Takes no lock of its own, because Requests() does and the mutex is not recursive. Only the
    // exact path counts, with the query for a stream listing.
    for (const std::string& r : Requests()) n += r == path;
    return n;
  }
  int LogCount(const std::string& line) const {
    int n = 0;
    // Compares whole lines, unlike LogHas, which finds a fragment anywhere.
    for (const std::string& l : engine::Log::Captured()) n += l == line;
    return n;
  }
  bool LogHas(const std::string& fragment) const { return engine::Log::Contains(fragment); }

  std::string CacheFile(const std::string& name) const { return cross_promo::CacheFolder() + "/" + name; }
  // Every file under the data folder, as paths relative to it.
  std::vector<std::string> DataFiles() const {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dataDir()))
      if (e.is_regular_file()) out.push_back(fs::relative(e.path(), dataDir()).string());
    // Directory iteration has no fixed order; sorting lets tests compare against a literal list.
    std::sort(out.begin(), out.end());
    return out;
  }
  std::vector<std::string> CacheFiles() const {
    std::vector<std::string> out;
    std::error_code ec;
    // Iterating over a missing folder would throw; before anything is cached the answer is an
    // empty list.
    if (!fs::exists(cross_promo::CacheFolder(), ec)) return out;
    for (const auto& e : fs::directory_iterator(cross_promo::CacheFolder()))
      out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

  // The limit is in real seconds, because the server answers in real time however fast the virtual
  // clock runs.
  bool Pump(const std::function<bool()>& done, double realSeconds = 8) {
    return testsupport::PumpUntil(world(), done, realSeconds);
  }

  testsupport::LoopbackServer server_;
  // Guards files_, listings_ and requests_ once the server has started.
  std::mutex mutex_;
  std::map<std::string, std::string> files_;
  std::map<std::string, Json> listings_;
  std::vector<std::string> requests_;
  std::vector<std::string> opened_;
  // Owned by the world, not by the fixture; after RestartWorld it must be set again by
  // LoadWindowScene before use.
  CrossPromo* promo_ = nullptr;
};

}  // namespace promotest
