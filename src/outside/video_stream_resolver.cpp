/*
 * Turns a watch address into one stream to play: the address is parsed to an identifier, a listing
 * is fetched and parsed, and the highest-ranked playable stream is picked. ResolveBest chains
 * these steps over the virtual GetStreams, so the choice is made the same way whichever resolver
 * Create returns. The parsing steps report failure through an empty optional and an error
 * out-parameter, the asynchronous ones through their callback. VideoSiteResolver shares a flag
 * with its pending answers, which fall silent once it is destroyed.
 */
#include "outside/video_stream_resolver.h"

#include <algorithm>
#include <tuple>

#include "engine/core/reflection.h"
#include "engine/net/web_request.h"
#include "engine/platform/build_settings.h"
#include "engine/video/video_decoder.h"
#include "outside/main_thread_queue.h"
#include "outside/simulated_video_site.h"

namespace outside {
namespace {

// Built on the first call, so it can be used during static initialisation whatever the order of
// the source files. An empty function means that no factory is injected.
VideoStreamResolver::Factory& InjectedFactory() {
  static VideoStreamResolver::Factory f;
  return f;
}

// substr clamps the count to the length, so a string shorter than the prefix compares unequal
// instead of being read past its end.
bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// Reads leniently: an absent key or a value of another type gives an empty string, where a plain
// get would throw.
std::string Text(const nlohmann::json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}
// The same leniency for numbers, with 0 as the fallback; a fraction is cut, so 720.9 reads as 720.
long long Number(const nlohmann::json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_number() ? it->get<long long>() : 0;
}

}  // namespace

const char* ToString(StreamErrorKind kind) {
  switch (kind) {
    case StreamErrorKind::InvalidArgument: return "invalid argument";
    case StreamErrorKind::NotSupported: return "not supported";
    case StreamErrorKind::Network: return "network error";
    case StreamErrorKind::BadAnswer: return "bad answer";
  }
  return "error";
}

StreamError StreamError::Make(StreamErrorKind kind, const std::string& what) {
  return {kind, std::string(ToString(kind)) + ": " + what};
}

bool IsValidVideoId(std::string_view id) {
  if (id.empty() || id.size() > 64) return false;
  // Plain ranges rather than isalnum: the result does not depend on the locale, and bytes outside
  // ASCII are refused.
  return std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
}

std::optional<std::string> ParseVideoId(std::string_view watchUrl, StreamError* error) {
  auto fail = [&](const std::string& why) -> std::optional<std::string> {
    if (error) *error = StreamError::Make(StreamErrorKind::InvalidArgument, why + ": " + std::string(watchUrl));
    return std::nullopt;
  };
  std::string_view rest = watchUrl;
  if (StartsWith(rest, "https://")) rest.remove_prefix(8);
  else if (StartsWith(rest, "http://")) rest.remove_prefix(7);
  else return fail("not a watch address");
  // The fragment goes before the query is looked for, because a "?" after "#" starts no query:
  // "site/watch#?v=abc" holds no video.
  const size_t fragment = rest.find('#');
  if (fragment != std::string_view::npos) rest = rest.substr(0, fragment);
  const size_t query = rest.find('?');
  if (query == std::string_view::npos) return fail("no video in the watch address");
  std::string_view path = rest.substr(0, query);
  const size_t slash = path.find('/');
  // `path` still begins with the host, so a slash at 0 means an empty host and no slash means no
  // path at all.
  if (slash == 0 || slash == std::string_view::npos || !path.ends_with("/watch")) return fail("not a watch address");
  std::string_view params = rest.substr(query + 1);
  while (!params.empty()) {
    const size_t amp = params.find('&');
    // For the last parameter `amp` is npos, and substr then takes all that is left.
    std::string_view param = params.substr(0, amp);
    if (StartsWith(param, "v=")) {
      std::string_view id = param.substr(2);
      if (!IsValidVideoId(id)) return fail("not a video identifier in the watch address");
      return std::string(id);
    }
    if (amp == std::string_view::npos) break;
    params.remove_prefix(amp + 1);
  }
  return fail("no video in the watch address");
}

bool DeviceCanPlay(const VideoStream& s) {
  if (!StartsWith(s.url, "http://") && !StartsWith(s.url, "https://")) return false;
  if (s.videoCodec.empty() || !engine::video::CanDecodeCodec(s.videoCodec)) return false;
  // A listing may leave the container out, and the stream still passes; a missing video codec does
  // not.
  return s.container.empty() || engine::video::CanReadContainer(s.container);
}

std::optional<VideoStream> PickBestStream(const std::vector<VideoStream>& streams, std::string_view videoId,
                                          StreamError* error, const std::function<bool(const VideoStream&)>& canPlay) {
  const VideoStream* best = nullptr;
  // Tuples compare from the left, so a 1080-line stream beats a 720-line one whatever their
  // bitrates.
  auto rank = [](const VideoStream& s) { return std::make_tuple(s.height, s.width, s.bitrate); };
  for (const VideoStream& s : streams) {
    if (!s.IsCombined() || !canPlay(s)) continue;
    // The strict comparison keeps the earlier of two equally ranked streams.
    if (!best || rank(s) > rank(*best)) best = &s;
  }
  if (best) return *best;
  if (error)
    *error = StreamError::Make(StreamErrorKind::NotSupported,
                               "no combined stream this device can play for video " + std::string(videoId));
  return std::nullopt;
}

std::optional<std::vector<VideoStream>> ParseStreamListing(const nlohmann::json& answer, StreamError* error) {
  // Stays null for anything but an object with a "streams" array or a bare array, including the
  // discarded value of a failed parse.
  const nlohmann::json* list = nullptr;
  if (answer.is_object()) {
    auto it = answer.find("streams");
    if (it != answer.end() && it->is_array()) list = &*it;
  } else if (answer.is_array()) {
    list = &answer;
  }
  if (!list) {
    if (error) *error = StreamError::Make(StreamErrorKind::BadAnswer, "the stream listing holds no list of streams");
    return std::nullopt;
  }
  // Counts raw entries, also those skipped below, before any is copied; exactly 1000 still pass.
  if (list->size() > kMaxListedStreams) {
    if (error)
      *error = StreamError::Make(StreamErrorKind::BadAnswer, "the stream listing holds " + std::to_string(list->size()) +
                                                                 " entries, more than " +
                                                                 std::to_string(kMaxListedStreams));
    return std::nullopt;
  }
  std::vector<VideoStream> out;
  for (const nlohmann::json& e : *list) {
    // One unusable entry is skipped without failing the rest, so the result can be an empty list,
    // which is a success here.
    if (!e.is_object()) continue;
    VideoStream s;
    s.url = Text(e, "url");
    if (s.url.empty()) continue;
    s.container = Text(e, "container");
    s.videoCodec = Text(e, "video_codec");
    s.audioCodec = Text(e, "audio_codec");
    s.width = static_cast<int>(Number(e, "width"));
    s.height = static_cast<int>(Number(e, "height"));
    s.bitrate = Number(e, "bitrate");
    out.push_back(std::move(s));
  }
  return out;
}

void VideoStreamResolver::ResolveBest(const std::string& watchUrl, BestCallback done) {
  StreamError error;
  std::optional<std::string> id = ParseVideoId(watchUrl, &error);
  // VideoSiteResolver refuses the empty identifier without a web request. The lambda ignores that
  // error and passes on the parser's, which names the address.
  if (!id) {
    // Still answered on a later frame, like every other outcome of the resolver.
    GetStreams("", [done, error](std::vector<VideoStream>, std::optional<StreamError>) { done(std::nullopt, error); });
    return;
  }
  // The callback outlives this call, so it owns copies of `done` and the identifier and captures
  // no `this`.
  GetStreams(*id, [done, id = *id](std::vector<VideoStream> streams, std::optional<StreamError> failure) {
    if (failure) return done(std::nullopt, failure);
    StreamError none;
    std::optional<VideoStream> best = PickBestStream(streams, id, &none);
    if (!best) return done(std::nullopt, none);
    done(best, std::nullopt);
  });
}

std::unique_ptr<VideoStreamResolver> VideoStreamResolver::Create() {
  if (InjectedFactory()) return InjectedFactory()();
  if (SimulatedVideoSite::Settings().is_object()) return std::make_unique<SimulatedVideoSite>();
  // With an empty address the resolver is still made, and its questions end in a not-supported
  // error.
  return std::make_unique<VideoSiteResolver>(engine::BuildSettings::Get("video_site_streams_url"));
}

void VideoStreamResolver::InjectFactory(Factory factory) { InjectedFactory() = std::move(factory); }
void VideoStreamResolver::ResetStatics() { InjectedFactory() = {}; }

VARNOK_STATICS(VideoStreamResolver) { s.Reset(&VideoStreamResolver::ResetStatics); }

VideoSiteResolver::VideoSiteResolver(std::string listingUrl)
    : listingUrl_(std::move(listingUrl)), alive_(std::make_shared<bool>(true)) {}

// Pending answers hold only a weak pointer to this flag and drop their callback once it is false
// or gone.
VideoSiteResolver::~VideoSiteResolver() { *alive_ = false; }

void VideoSiteResolver::GetStreams(const std::string& id, StreamsCallback done) {
  std::weak_ptr<bool> alive = alive_;
  auto answer = [alive, done](std::vector<VideoStream> streams, std::optional<StreamError> error) {
    if (auto a = alive.lock(); a && *a) done(std::move(streams), std::move(error));
  };
  // Checked before the identifier is appended to the address, so that no "/" or "?" can change
  // which address is asked. When both are wrong, the missing site is the error reported.
  if (!IsValidVideoId(id) || listingUrl_.empty()) {
    auto error = StreamError::Make(
        listingUrl_.empty() ? StreamErrorKind::NotSupported : StreamErrorKind::InvalidArgument,
        listingUrl_.empty() ? "no video site is set for this build" : "not a video identifier: " + id);
    MainThreadQueue::Post(0, [answer, error] { answer({}, error); });
    return;
  }
  // A listing of a megabyte can take a frame's worth of time or more to parse (a hostile one of
  // nested brackets, far more): the web worker reads it, the main thread only takes the streams.
  struct Listing {
    std::optional<std::vector<VideoStream>> streams;
    StreamError error;
  };
  // Owned by both lambdas: the worker fills it and the completion callback reads it afterwards, so
  // it needs no lock as long as the two run in that order.
  auto listing = std::make_shared<Listing>();
  engine::WebRequestOptions options;
  options.maxBodyBytes = 1u << 20;
  options.onWorker = [listing](std::string& body) {
    // The false argument turns off exceptions: malformed JSON gives a discarded value, which
    // ParseStreamListing reports as a bad answer.
    listing->streams = ParseStreamListing(nlohmann::json::parse(body, nullptr, false), &listing->error);
    // Swapping with a temporary releases the buffer; clear() would normally keep its capacity.
    std::string().swap(body);
  };
  engine::WebRequest::Get(listingUrl_ + id, options, [answer, id, listing](const engine::WebRequest& r) {
    // Tested first, because `listing` means something only after a successful request.
    if (r.result() != engine::WebResult::Success) {
      return answer({}, StreamError::Make(StreamErrorKind::Network,
                                          "the stream listing of video " + id + " failed: " + r.error()));
    }
    if (!listing->streams) return answer({}, listing->error);
    answer(std::move(*listing->streams), std::nullopt);
  });
}

}  // namespace outside
