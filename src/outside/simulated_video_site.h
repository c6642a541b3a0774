#pragma once
// The video site of this build when there is none to ask: answers stream listings from a table
// (the build setting "video_site_simulation": {"latency": seconds, "videos": {"ID": [streams as
// in a listing answer]}}) after a set latency. An identifier it does not know gets an empty
// list, as the real site answers for a removed video.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "outside/video_stream_resolver.h"

namespace outside {

class SimulatedVideoSite : public VideoStreamResolver {
 public:
  SimulatedVideoSite();  // table from the build settings
  SimulatedVideoSite(std::map<std::string, std::vector<VideoStream>> videos, double latencySeconds);
  ~SimulatedVideoSite() override;

  void GetStreams(const std::string& id, StreamsCallback done) override;
  // The build setting "video_site_simulation" (null when absent or not JSON).
  static nlohmann::json Settings();
  int questions() const { return questions_; }

 private:
  std::map<std::string, std::vector<VideoStream>> videos_;
  double latency_ = 0.2;
  int questions_ = 0;
  std::shared_ptr<bool> alive_;
};

}  // namespace outside
