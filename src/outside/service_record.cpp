#include "outside/service_record.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>

#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/net/web_request.h"
#include "engine/platform/build_settings.h"

namespace outside {
namespace {

struct RecordState {
  unsigned long long seq = 0;
  int postsInFlight = 0;
  bool collectorFailing = false;
  bool reportedNoFolder = false;
  std::set<std::string> reportedUnwritable;
};

RecordState& S() {
  static RecordState s;
  return s;
}

}  // namespace

std::string ServiceRecord::FilePath() const {
  const std::string& data = engine::Application::persistentDataPath();
  if (data.empty()) return {};
  return (std::filesystem::path(data) / "analytics" / (service_ + ".jsonl")).string();
}

void ServiceRecord::Write(const std::string& call, nlohmann::ordered_json fields) {
  RecordState& s = S();
  nlohmann::ordered_json line = nlohmann::ordered_json::object();
  line["seq"] = ++s.seq;
  line["time_ms"] =
      std::chrono::duration_cast<std::chrono::milliseconds>(engine::WallClock::Now().time_since_epoch()).count();
  line["service"] = service_;
  line["call"] = call;
  if (fields.is_object())
    for (auto& [key, value] : fields.items()) line[key] = value;
  // Replacement characters instead of an exception for text that is not valid UTF-8.
  const std::string text = line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);

  const std::string path = FilePath();
  if (path.empty()) {
    if (!s.reportedNoFolder) engine::Log::Write("analytics: no data folder, service calls are not recorded");
    s.reportedNoFolder = true;
  } else {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    const auto size = std::filesystem::file_size(path, ec);
    if (!ec && size > 0 && size + text.size() + 1 > maxFileBytes) {
      std::filesystem::rename(path, path + ".1", ec);
      if (ec) std::filesystem::remove(path, ec);  // a bound matters more than the older lines
    }
    // Only a plain file (or none yet): opening a FIFO someone left there would wait for a reader.
    const auto st = std::filesystem::status(path, ec);
    const bool plain =
        ec ? !std::filesystem::exists(st) : std::filesystem::is_regular_file(st) || !std::filesystem::exists(st);
    std::ofstream out;
    if (plain) out.open(path, std::ios::app);
    // Flushed here so a full disk shows now, and is said once rather than for every line.
    if (out) out << text << '\n' << std::flush;
    if ((!plain || !out) && s.reportedUnwritable.insert(path).second)
      engine::Log::Write("analytics: cannot write " + path + ", service calls are not recorded there");
  }
  Post(text);
}

void ServiceRecord::Post(const std::string& line) {
  RecordState& s = S();
  const std::string url = engine::BuildSettings::Get("analytics_collector_url");
  if (url.empty() || !engine::World::Current()) return;
  // A collector that hangs must not make requests pile up; the lines are still in the files.
  if (s.postsInFlight >= kMaxPostsInFlight) return;
  ++s.postsInFlight;
  engine::WebRequestOptions options;
  options.timeoutSeconds = 5.0;
  engine::WebRequest::Post(url, line, "application/json", options, [](const engine::WebRequest& request) {
    RecordState& st = S();
    if (st.postsInFlight > 0) --st.postsInFlight;
    const bool ok = request.result() == engine::WebResult::Success;
    // One line when the collector goes away and one when it is back, not one per event.
    if (!ok && !st.collectorFailing)
      engine::Log::Write(std::string("analytics: the collector did not take an event (") +
                         engine::ToString(request.result()) + ")");
    if (ok && st.collectorFailing) engine::Log::Write("analytics: the collector takes events again");
    st.collectorFailing = !ok;
  });
}

void ServiceRecord::ResetStatics() {
  S() = RecordState{};
  maxFileBytes = 4u << 20;
}

VARNOK_STATICS(ServiceRecord) { s.Reset(&ServiceRecord::ResetStatics); }

}  // namespace outside
