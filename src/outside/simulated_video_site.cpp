/*
 * Answers stream listing questions from a table in memory instead of over the network. The table
 * is filled at construction, from the build settings or from the caller's map, and GetStreams just
 * reads it. A question is looked up at once, but its answer goes through the main thread queue
 * after the latency, so callers meet the same delayed order as with a web request.
 */
#include "outside/simulated_video_site.h"

#include "engine/core/log.h"
#include "engine/platform/build_settings.h"
#include "outside/main_thread_queue.h"

namespace outside {

SimulatedVideoSite::SimulatedVideoSite() : alive_(std::make_shared<bool>(true)) {
  const nlohmann::json settings = Settings();
  if (!settings.is_object()) return;
  const nlohmann::json* sim = &settings;
  if (auto l = sim->find("latency"); l != sim->end() && l->is_number()) latency_ = std::max(0.0, l->get<double>());
  auto videos = sim->find("videos");
  if (videos == sim->end() || !videos->is_object()) return;
  for (auto it = videos->begin(); it != videos->end(); ++it) {
    StreamError error;
    auto streams = ParseStreamListing(*it, &error);
    // GetStreams refuses the same identifiers, so an entry under a bad key could not be reached. A
    // bad entry is logged and the rest still load.
    if (!IsValidVideoId(it.key()) || !streams) {
      engine::Log::Write("simulated video site: entry " + it.key() + " left out (" +
                         (streams ? std::string("not a video identifier") : error.message) + ")");
      continue;
    }
    videos_[it.key()] = std::move(*streams);
  }
}

nlohmann::json SimulatedVideoSite::Settings() {
  // Text settings come back as they are and others as their JSON, so an object parses again.
  const std::string text = engine::BuildSettings::Get("video_site_simulation", "null");
  return nlohmann::json::parse(text, nullptr, false);
}

SimulatedVideoSite::SimulatedVideoSite(std::map<std::string, std::vector<VideoStream>> videos, double latencySeconds)
    : videos_(std::move(videos)), latency_(latencySeconds), alive_(std::make_shared<bool>(true)) {}

SimulatedVideoSite::~SimulatedVideoSite() { *alive_ = false; }

void SimulatedVideoSite::GetStreams(const std::string& id, StreamsCallback done) {
  ++questions_;
  // The queued answer can outlive this object. It holds the flag weakly, so after destruction the
  // lock fails and `done` is not called.
  std::weak_ptr<bool> alive = alive_;
  std::optional<StreamError> error;
  std::vector<VideoStream> streams;
  if (!IsValidVideoId(id)) {
    error = StreamError::Make(StreamErrorKind::InvalidArgument, "not a video identifier: " + id);
  } else if (auto it = videos_.find(id); it != videos_.end()) {
    streams = it->second;
  }
  MainThreadQueue::Post(latency_, [alive, done, streams = std::move(streams), error]() mutable {
    if (auto a = alive.lock(); a && *a) done(std::move(streams), std::move(error));
  });
}

}  // namespace outside
