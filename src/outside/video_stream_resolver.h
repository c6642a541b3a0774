#pragma once
// The video stream resolver: turns a watch address of the video site into the video's
// identifier, lists the video's streams from the site's stream listing (the per-build setting
// "video_site_streams_url" followed by the identifier, answered with JSON), and picks the
// best stream this device can play. The simulated site (simulated_video_site.h) answers the
// same questions from a table, for tests and for trying the promotion window without a site.
//
// The listing's answer: {"streams": [{"url": "https://...", "container": "mp4",
//   "video_codec": "h264", "audio_codec": "aac", "width": 1280, "height": 720, "bitrate": 2500000}]}
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace outside {

struct VideoStream {
  std::string url;
  std::string container;   // "mp4", "webm"
  std::string videoCodec;  // empty: no picture
  std::string audioCodec;  // empty: no sound
  int width = 0;
  int height = 0;
  long long bitrate = 0;
  // A stream with both picture and sound: the site's single-file streams.
  bool IsCombined() const { return !videoCodec.empty() && !audioCodec.empty(); }
};

enum class StreamErrorKind { InvalidArgument, NotSupported, Network, BadAnswer };
const char* ToString(StreamErrorKind kind);

struct StreamError {
  StreamErrorKind kind = StreamErrorKind::BadAnswer;
  std::string message;  // says what failed, starting with the kind ("invalid argument: ...")
  static StreamError Make(StreamErrorKind kind, const std::string& what);
};

// The identifier in a watch address ("https://site/watch?v=ID", other parameters allowed), or
// nullopt with an invalid-argument error naming the address. Identifiers are letters, digits,
// "-" and "_" (1 to 64 of them), so they are safe in file names and addresses.
std::optional<std::string> ParseVideoId(std::string_view watchUrl, StreamError* error = nullptr);
bool IsValidVideoId(std::string_view id);

// Whether this build can play a stream: a container it reads, a codec it decodes, and an http
// or https address.
bool DeviceCanPlay(const VideoStream& stream);
// The combined stream of the highest quality (height, then width, then bitrate) that `canPlay`
// accepts, or nullopt with a not-supported error naming `videoId`.
std::optional<VideoStream> PickBestStream(const std::vector<VideoStream>& streams, std::string_view videoId,
                                          StreamError* error = nullptr,
                                          const std::function<bool(const VideoStream&)>& canPlay = DeviceCanPlay);
// Streams of a listing answer; a malformed answer gives a bad-answer error, and so does one of
// more than kMaxListedStreams entries (a site lists a few dozen; thousands only cost the frame
// that picks among them). Entries without an address are left out.
constexpr size_t kMaxListedStreams = 1000;
std::optional<std::vector<VideoStream>> ParseStreamListing(const nlohmann::json& answer, StreamError* error = nullptr);

class VideoStreamResolver {
 public:
  using StreamsCallback = std::function<void(std::vector<VideoStream> streams, std::optional<StreamError> error)>;
  using BestCallback = std::function<void(std::optional<VideoStream> stream, std::optional<StreamError> error)>;

  virtual ~VideoStreamResolver() = default;
  // Lists the streams of video `id`. The callback runs once on the main thread, never inside
  // this call; it is dropped when the resolver is destroyed first.
  virtual void GetStreams(const std::string& id, StreamsCallback done) = 0;
  // Watch address to the best playable combined stream, with the same errors as the steps.
  void ResolveBest(const std::string& watchUrl, BestCallback done);

  // The resolver of this build: the simulated site when the build setting
  // "video_site_simulation" is an object, else the site at "video_site_streams_url". Tests
  // inject their own maker; an empty one restores the default.
  static std::unique_ptr<VideoStreamResolver> Create();
  using Factory = std::function<std::unique_ptr<VideoStreamResolver>()>;
  static void InjectFactory(Factory factory);
  static void ResetStatics();
};

// The real site: one GET of the listing per question, with the web layer's time-out.
class VideoSiteResolver : public VideoStreamResolver {
 public:
  explicit VideoSiteResolver(std::string listingUrl);
  ~VideoSiteResolver() override;
  void GetStreams(const std::string& id, StreamsCallback done) override;

 private:
  std::string listingUrl_;
  std::shared_ptr<bool> alive_;
};

}  // namespace outside
