#pragma once
// The local stand-in for what the outside services would send to their back ends: every call is
// appended as one JSON line to analytics/<service>.jsonl in the data folder and, when the build
// names a collector ("analytics_collector_url"), posted there as well.
#include <cstddef>
#include <string>

#include <nlohmann/json.hpp>

namespace outside {

class ServiceRecord {
 public:
  explicit ServiceRecord(std::string service) : service_(std::move(service)) {}

  // Appends {"seq", "time_ms", "service", "call", ...fields}. "seq" counts across every service
  // of the process, so the files can be merged back into the order the calls were made in.
  void Write(const std::string& call, nlohmann::ordered_json fields = nlohmann::ordered_json::object());

  const std::string& service() const { return service_; }
  // DATA/analytics/<service>.jsonl, empty when there is no data folder.
  std::string FilePath() const;

  static constexpr int kMaxPostsInFlight = 32;
  // A file that would grow past this is moved aside to <file>.1 (replacing the one before) and a
  // fresh one begun, so the records keep the newest lines within twice this size per service.
  static inline size_t maxFileBytes = 4u << 20;
  static void ResetStatics();

 private:
  void Post(const std::string& line);
  std::string service_;
};

}  // namespace outside
