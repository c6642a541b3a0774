#include "game/services/remote_config.h"

#include <charconv>
#include <memory>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/net/web_request.h"
#include "engine/platform/build_settings.h"
#include "engine/platform/remote_settings.h"

namespace {

constexpr const char* kFileName = "Kaltrin.csv";
constexpr double kDownloadTimeoutSeconds = 20.0;
constexpr size_t kMaxFileBytes = 1u << 20;

// Joins host and file name with one slash, whether or not the setting ends in one. Without a host
// the result is empty, not a bare file name.
std::string DefaultLink() {
  std::string host = engine::BuildSettings::Get("kv_file_host");
  if (host.empty()) return {};
  if (host.back() != '/') host += '/';
  return host + kFileName;
}

std::string_view Trim(std::string_view s) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

// Whole-text numbers only: "12abc" is not 12. A leading '+' is accepted as people write it.
template <class T> bool ParseNumber(std::string_view text, T& out) {
  text = Trim(text);
  // from_chars refuses a leading plus, so it is taken off first; "+5" then reads as 5.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  // Both tests are needed: "3.5" read as an int succeeds with 3 but stops at the point, and a
  // number too large for T is reported through ec.
  return ec == std::errc() && end == text.data() + text.size();
}

// to_chars without a precision writes the shortest text that from_chars turns back into the same
// float, independent of locale, so a fallback survives the trip through GetString unchanged.
std::string FloatText(float v) {
  char buffer[32];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
  return ec == std::errc() ? std::string(buffer, end) : std::string("0");
}

// Clears the loading flag and gives up the request when the download routine ends in any way,
// also when its object goes with a scene change halfway; otherwise no download could ever start
// again in this process.
struct DownloadScope {
  std::shared_ptr<engine::WebRequest> request;
  ~DownloadScope() {
    WwwCsvRead::TrytoLoad = false;
    if (request && !request->isDone()) request->Abort();
  }
};

}  // namespace

// ---- RemoteData -----------------------------------------------------------------------------

float RemoteData::GetLevelTime(float defaultValue) {
  return engine::RemoteSettings::GetFloat("level_time", defaultValue);
}

float RemoteData::GetContinueTime(float defaultValue) {
  return engine::RemoteSettings::GetFloat("continue_time", defaultValue);
}

// ---- WwwCsvRead -----------------------------------------------------------------------------

std::vector<std::string> WwwCsvRead::SplitLines(std::string_view text) {
  // "a\r\nb\n" gives "a", "b" and a last empty line, and empty text gives one empty line, so the
  // result has at least one element. A CR without an LF after it stays in its line.
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      lines.emplace_back(text.substr(start, i - start));
      start = i + 1;
    } else if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      lines.emplace_back(text.substr(start, i - start));
      start = i + 2;
      ++i;
    }
  }
  lines.emplace_back(text.substr(start));
  return lines;
}

std::string WwwCsvRead::GetString(std::string_view key, std::string_view OriginalData) {
  if (!DataArray) {
    engine::Log::Write("No WWW Data");
    TryToLoad();
    return std::string(OriginalData);
  }
  // The separator is part of the search text, so the key "time" does not match a line starting
  // with "timeout;".
  const std::string search = std::string(key) + ";";
  const std::string* match = nullptr;
  // The loop does not stop at a hit, so when a key is repeated its last line wins.
  for (const std::string& line : *DataArray)
    if (line.compare(0, search.size(), search) == 0) match = &line;
  if (!match) {
    engine::Log::Write("Wrong WWW Key");
    return std::string(OriginalData);
  }
  std::string value = match->substr(search.size());
  // The value ends where the key and its separator occur again: for key "a", the line "a;1a;2"
  // leaves "1a;2", which is cut to "1". Other semicolons stay in the value.
  if (const size_t again = value.find(search); again != std::string::npos) value.resize(again);
  return value;
}

int WwwCsvRead::GetInt(std::string_view key, int fallback) {
  // An absent key brings the fallback back as text, which parses cleanly, so the message below
  // appears just for a value that is present but unusable.
  const std::string text = GetString(key, std::to_string(fallback));
  int value = 0;
  if (ParseNumber(text, value)) return value;
  engine::Log::Write("WWW value of \"" + std::string(key) + "\" is not an integer, using " + std::to_string(fallback));
  return fallback;
}

float WwwCsvRead::GetFloat(std::string_view key, float fallback) {
  // One decimal point, whatever the system language: the file is written once for every player.
  const std::string text = GetString(key, FloatText(fallback));
  float value = 0;
  if (ParseNumber(text, value)) return value;
  engine::Log::Write("WWW value of \"" + std::string(key) + "\" is not a number, using " + FloatText(fallback));
  return fallback;
}

void WwwCsvRead::TryToLoad() {
  // A file that arrived empty counts as an answer and is not asked for again. After a failed first
  // download Data is still absent, so the next look-up tries once more.
  const bool emptyData = Data && Data->empty();
  if (emptyData || TrytoLoad) return;
  engine::World* world = engine::World::Current();
  if (!world) {
    engine::Log::Write("WWW: no world is running, the file is not downloaded");
    return;
  }
  WwwCsvRead* reader = world->FindObjectOfType<WwwCsvRead>();
  if (!reader) {
    world->CreateObject("WWW Data")->AddComponent<WwwCsvRead>();
    reader = world->FindObjectOfType<WwwCsvRead>();
  }
  if (!reader) {
    engine::Log::Write("WWW: no reader could be made, the file is not downloaded");
    return;
  }
  reader->StartDownload();
}

void WwwCsvRead::OnStart() {
  // Data already held does not prevent a new download, so a reader that starts in a later scene
  // refreshes the values.
  if (!(Data && Data->empty())) StartDownload();
}

void WwwCsvRead::StartDownload() {
  // One download at a time: the reader made by TryToLoad starts too, and must not fetch again.
  if (TrytoLoad) return;
  if (Link.empty()) Link = DefaultLink();
  StartRoutine(Download(Link));
}

// The address is taken by value because the routine goes on after the caller's string may be gone.
engine::Routine WwwCsvRead::Download(std::string address) {
  TrytoLoad = true;
  engine::WebRequestOptions options;
  options.timeoutSeconds = kDownloadTimeoutSeconds;
  options.maxBodyBytes = kMaxFileBytes;
  DownloadScope scope{engine::WebRequest::Get(address, options)};
  co_await engine::WaitForRequest(scope.request);
  TrytoLoad = false;
  const engine::WebRequest& r = *scope.request;
  if (r.result() == engine::WebResult::ConnectionError) {
    engine::Log::Write(r.error());
    co_return;
  }
  if (r.result() == engine::WebResult::DataProcessingError) {
    // Half a file read as data would answer with wrong values; keep what we had.
    engine::Log::Write("WWW data could not be read: " + r.error());
    co_return;
  }
  // A server error page is an answer too; its text becomes the data.
  engine::Log::Write(" WWW DATA Loaded");
  // Both are replaced with no wait in between, so a look-up cannot see the new text with the old
  // lines. The error exits above leave the earlier pair in place.
  Data = r.text();
  DataArray = SplitLines(*Data);
}

VARNOK_COMPONENT(WwwCsvRead, engine::Behaviour) {}

VARNOK_STATICS_FROM_LIST(WwwCsvRead, VARNOK_WWW_CSV_READ_STATICS)
