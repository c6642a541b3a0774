/*
 * Keeps one JSON object of settings in memory and answers typed look-ups from it. The object
 * starts empty, is filled from the copy on disk at the first look-up or Start(), and is replaced
 * whole when a fetch succeeds, which also rewrites that copy. Everything shares the single State
 * behind S(), whose generation number ties a fetch's callback to the state that started it.
 * Failures at any stage are logged and leave the values in hand.
 */
#include "engine/platform/remote_settings.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <system_error>

#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/world.h"
#include "engine/net/web_request.h"
#include "engine/platform/build_settings.h"

namespace engine {
namespace {

constexpr const char* kCacheFileName = "remote_settings.json";
constexpr double kFetchTimeoutSeconds = 10.0;
constexpr size_t kMaxAnswerBytes = 256 * 1024;
// The copy is the parsed object written out again, not the bytes received, so its length can
// differ from the answer's; 4 * 256 KiB allows 1 MiB.
constexpr size_t kMaxCacheBytes = kMaxAnswerBytes * 4;  // the kept copy of an answer

struct State {
  bool cacheLoaded = false;
  // Stays a JSON object: the disk and fetch paths both check is_object() before replacing it, so
  // Find() can search it unchecked.
  Json values = Json::object();
  RemoteSettings::Source source = RemoteSettings::Source::None;
  std::shared_ptr<WebRequest> fetch;
  // A reset while a fetch runs must not let the old fetch write into the fresh state.
  unsigned generation = 0;
};

State& S() {
  static State s;
  return s;
}

void LoadCacheOnce() {
  State& s = S();
  if (s.cacheLoaded) return;
  // Set before the attempt, so a missing or bad file is not read and logged again at each look-up.
  s.cacheLoaded = true;
  // With no data folder, CachePath() would be a bare file name in the working directory.
  if (Application::persistentDataPath().empty()) return;
  const std::string path = RemoteSettings::CachePath();
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return;
  // The data folder is the player's: a FIFO or a device there must not hang or flood start-up.
  std::string text, error;
  if (!Assets::ReadFile(path, kMaxCacheBytes, text, &error)) {
    Log::Write("remote settings: the kept copy is not used: " + error);
    return;
  }
  Json parsed = ParseDataJson(text);
  if (!parsed.is_object()) {
    Log::Write("remote settings: the kept copy is not a JSON object, ignored");
    return;
  }
  // A fetch that already answered is newer than the copy on disk.
  if (s.source == RemoteSettings::Source::Remote) return;
  s.values = std::move(parsed);
  s.source = RemoteSettings::Source::Cache;
}

// Written beside the real file and renamed over it, so a crash mid-write leaves the old copy.
void WriteCache(const Json& values) {
  if (Application::persistentDataPath().empty()) return;
  const std::string path = RemoteSettings::CachePath();
  const std::string temp = path + ".tmp";
  std::error_code ec;
  std::filesystem::create_directories(Application::persistentDataPath(), ec);
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << values.dump();
    if (!out.good()) {
      Log::Write("remote settings: cannot write the kept copy in the data folder");
      return;
    }
  }
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    Log::Write("remote settings: cannot replace the kept copy: " + ec.message());
    std::filesystem::remove(temp, ec);
  }
}

void OnFetched(const WebRequest& request, unsigned generation) {
  State& s = S();
  // A fetch begun at generation 0 and answered after a reset to 1 stops here, touching neither the
  // values nor the file.
  if (generation != s.generation) return;
  if (request.result() != WebResult::Success) {
    Log::Write(std::string("remote settings: fetch failed (") + ToString(request.result()) + ": " + request.error() +
               "), keeping the values in hand");
    return;
  }
  Json parsed = ParseDataJson(request.text());
  if (!parsed.is_object()) {
    Log::Write("remote settings: the answer is not a JSON object, ignored; the values in hand stay");
    return;
  }
  // No merging: a key missing from the new answer is gone, even if the kept copy had it.
  s.values = std::move(parsed);
  s.source = RemoteSettings::Source::Remote;
  Log::Write("remote settings: fetched " + std::to_string(s.values.size()) + " values");
  WriteCache(s.values);
}

// The pointer leads into the shared values and lasts only until they are replaced or reset, so
// callers copy the value out at once.
const Json* Find(std::string_view key) {
  LoadCacheOnce();
  const Json& values = S().values;
  auto it = values.find(std::string(key));
  return it == values.end() ? nullptr : &*it;
}

}  // namespace

void RemoteSettings::Start() {
  State& s = S();
  // Comes before the address check, so a build without an address still has the kept copy.
  LoadCacheOnce();
  if (fetching()) return;
  const std::string url = BuildSettings::Get("remote_settings_url");
  if (url.empty()) {
    Log::Write("remote settings: no address is set, answering from the kept copy");
    return;
  }
  WebRequestOptions options;
  options.timeoutSeconds = kFetchTimeoutSeconds;
  options.maxBodyBytes = kMaxAnswerBytes;
  const unsigned generation = s.generation;
  s.fetch = WebRequest::Get(url, options, [generation](const WebRequest& r) { OnFetched(r, generation); });
}

float RemoteSettings::GetFloat(std::string_view key, float defaultValue) {
  const Json* v = Find(key);
  // An integer counts as a number, so 3 gives 3.0f, while the text "3" gives the default.
  return v && v->is_number() ? v->get<float>() : defaultValue;
}

bool RemoteSettings::GetBool(std::string_view key, bool defaultValue) {
  const Json* v = Find(key);
  return v && v->is_boolean() ? v->get<bool>() : defaultValue;
}

std::string RemoteSettings::GetString(std::string_view key, std::string_view defaultValue) {
  const Json* v = Find(key);
  return v && v->is_string() ? v->get<std::string>() : std::string(defaultValue);
}

// Ignores the value's type, so a key can exist while a getter still returns its default.
bool RemoteSettings::HasKey(std::string_view key) { return Find(key) != nullptr; }

RemoteSettings::Source RemoteSettings::source() {
  LoadCacheOnce();
  return S().source;
}

bool RemoteSettings::fetching() {
  const auto& f = S().fetch;
  return f && !f->isDone();
}

std::string RemoteSettings::CachePath() {
  return (std::filesystem::path(Application::persistentDataPath()) / kCacheFileName).string();
}

void RemoteSettings::ResetStatics() {
  State& s = S();
  // Read before the assignment below, which would set the generation back to 0 and let an old
  // fetch match again.
  const unsigned next = s.generation + 1;
  s = State{};
  s.generation = next;
}

VARNOK_STATICS(RemoteSettings) { s.Reset(&RemoteSettings::ResetStatics); }

}  // namespace engine
