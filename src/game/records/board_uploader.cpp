/*
 * Keeps finished runs as files in a pending folder and posts them one at a time to the leaderboard
 * service. QueueRun copies a replay in, OnTick calls SendOldest once no request is in flight and
 * the wait is over, and the answer decides whether the file is deleted or kept for another try.
 * The folder itself is the queue, so waiting runs outlast a restart and Resume can pick them up.
 * Without a service address nothing is queued or sent.
 */
#include "game/records/board_uploader.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/net/web_request.h"
#include "engine/platform/build_settings.h"
#include "engine/prefs/prefs.h"
#include "game/records/board_rules.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kIdKey = "BoardPlayerId";
constexpr const char* kNameKey = "BoardName";

// Lists the waiting runs, oldest write time first. Unfinished copies end in ".part" and so are
// passed over, and a folder that cannot be opened gives an empty list.
std::vector<fs::path> Pending() {
  std::vector<fs::path> files;
  std::error_code ec;
  for (fs::directory_iterator it(BoardUploader::PendingFolder(), ec), end; !ec && it != end; it.increment(ec))
    if (it->path().extension() == ".vrp") files.push_back(it->path());
  // Names start with the level and the finish's UTC time: the oldest of a level goes first.
  std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
    std::error_code e1, e2;
    const auto ta = fs::last_write_time(a, e1), tb = fs::last_write_time(b, e2);
    // Equal times fall back to the path, which keeps the order definite.
    return ta != tb ? ta < tb : a < b;
  });
  return files;
}

// An empty result stands both for a file that cannot be opened and for one without bytes.
std::string ReadAll(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return f ? ss.str() : std::string();
}

}  // namespace

std::string BoardUploader::ServiceAddress() {
  // Trailing slashes go because SendOldest appends "/runs" to this address.
  std::string url = engine::BuildSettings::Get("board_url", "");
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

// Returns the stored id while it has the valid form; otherwise makes a new one and saves it at
// once, so later runs carry the same id.
std::string BoardUploader::PlayerId() {
  std::string id = engine::Prefs::GetString(kIdKey);
  if (ValidPlayerId(id)) return id;
  std::random_device rd;
  static constexpr char kHex[] = "0123456789abcdef";
  id.clear();
  // Each draw gives four bits, one hexadecimal digit, so 32 draws make 128 bits.
  for (int i = 0; i < 32; ++i) id.push_back(kHex[rd() & 15]);
  engine::Prefs::SetString(kIdKey, id);
  engine::Prefs::Save();
  return id;
}

std::string BoardUploader::DisplayName() {
  const std::string name = engine::Prefs::GetString(kNameKey);
  return ValidDisplayName(name) ? name : "Driver " + PlayerId().substr(0, 4);
}

bool BoardUploader::SetDisplayName(const std::string& name) {
  if (!ValidDisplayName(name)) return false;
  engine::Prefs::SetString(kNameKey, name);
  engine::Prefs::Save();
  return true;
}

std::string BoardUploader::PendingFolder() {
  return (fs::path(engine::Application::persistentDataPath()) / "board" / "pending").string();
}

int BoardUploader::PendingCount() { return static_cast<int>(Pending().size()); }

void BoardUploader::QueueRun(const std::string& replayPath) {
  if (ServiceAddress().empty() || engine::Application::isReplayWatch) return;
  std::error_code ec;
  fs::create_directories(PendingFolder(), ec);
  // The replay's own file name is kept, so queueing the same name again replaces the waiting copy.
  const fs::path target = fs::path(PendingFolder()) / fs::path(replayPath).filename();
  const fs::path part = target.string() + ".part";
  // Copied whole under another name first: a kill in the middle leaves no half run to send.
  fs::copy_file(replayPath, part, fs::copy_options::overwrite_existing, ec);
  if (!ec) fs::rename(part, target, ec);
  if (ec) {
    engine::Log::Write("board: the run " + fs::path(replayPath).filename().string() + " was not queued: " + ec.message());
    // This reuses ec, so the message has to be logged first.
    fs::remove(part, ec);
    return;
  }
  if (BoardUploader* host = Instance()) host->nextTry_ = 0;  // a new run is worth a try now
}

void BoardUploader::Resume() {
  if (!ServiceAddress().empty() && PendingCount() > 0) Instance();
}

void BoardUploader::OnTick() {
  // One request at a time: the file being sent stays in the folder until its answer comes, and a
  // second send would pick it again.
  if (inFlight_ || engine::Time::realtimeSinceStartup < nextTry_) return;
  SendOldest();
}

void BoardUploader::SendOldest() {
  const std::string address = ServiceAddress();
  const std::vector<fs::path> files = Pending();
  if (address.empty() || files.empty()) {
    // With nothing to send, the next look is put off so the folder is not listed on every tick;
    // QueueRun sets the time back to 0.
    nextTry_ = engine::Time::realtimeSinceStartup + kFirstRetrySeconds;
    return;
  }
  const fs::path file = files.front();
  const std::string bytes = ReadAll(file);
  std::error_code ec;
  // There is nothing to post, so the file is dropped. nextTry_ stays in the past, and the next
  // tick goes on to the file behind it.
  if (bytes.empty()) {
    fs::remove(file, ec);
    return;
  }
  const engine::Json body{{"player", PlayerId()}, {"name", DisplayName()}, {"replay", Base64Encode(bytes)}};
  engine::WebRequestOptions options;
  options.timeoutSeconds = 60;  // a long level takes a while to check on a busy service
  options.maxBodyBytes = 64 * 1024;
  // Set before the request starts, because the answer handler is what clears it.
  inFlight_ = true;
  engine::WebRequest::Post(address + "/runs", body.dump(), "application/json", options,
                           [this, file](const engine::WebRequest& r) {
                             inFlight_ = false;
                             // Parsing without exceptions: a body that is not JSON yields a value
                             // that is no object, leaving status and message empty.
                             const engine::Json answer = engine::Json::parse(r.text(), nullptr, false);
                             const std::string status =
                                 answer.is_object() ? answer.value("status", std::string()) : std::string();
                             lastMessage = answer.is_object() ? answer.value("message", std::string()) : std::string();
                             const long code = r.responseCode();
                             std::error_code e;
                             const std::string name = file.filename().string();
                             // Both the code and the status must agree. A 200 without "accepted",
                             // such as some other page's answer, falls to the last branch and the
                             // run is kept.
                             if (code == 200 && status == "accepted") {
                               failures_ = 0;
                               lastStatus = "accepted";
                               lastRank = answer.value("rank", 0);
                               fs::remove(file, e);
                               engine::Log::Write("board: " + name + " accepted, rank " + std::to_string(lastRank));
                               // Zero lets the next waiting run go out on the following tick.
                               nextTry_ = 0;
                             } else if (code == 422 || code == 400 || code == 413) {
                               // It will never be taken: sending it again would only be refused again.
                               failures_ = 0;
                               lastStatus = "refused";
                               fs::remove(file, e);
                               engine::Log::Write("board: " + name + " refused: " +
                                                  (answer.is_object() ? answer.value("reason", lastMessage) : lastMessage));
                               nextTry_ = 0;
                             } else {
                               // Code 0 means no HTTP answer arrived; any other code reaching this
                               // branch counts as busy.
                               lastStatus = code == 0 ? "offline" : "busy";
                               // The wait doubles with each failure in a row, to 1, 2, then 4
                               // times kFirstRetrySeconds, up to kLongestRetrySeconds. It is
                               // worked out before the count rises, so the first failure waits the
                               // plain first interval.
                               const double wait = std::min(kLongestRetrySeconds, kFirstRetrySeconds * std::pow(2.0, failures_));
                               // The cap keeps the power of two at 65536 or less however long the
                               // service stays away.
                               failures_ = std::min(failures_ + 1, 16);
                               nextTry_ = engine::Time::realtimeSinceStartup + wait;
                               engine::Log::Write("board: " + name + " kept for later (" + lastStatus + ")");
                             }
                           });
}

VARNOK_COMPONENT(BoardUploader, engine::Behaviour) {}
// The host pointer the base keeps is reset with the rest.
#define VARNOK_BOARD_UPLOADER_ALL(F, K) VARNOK_BOARD_UPLOADER_STATICS(F, K) K(BoardUploader*, instance_, nullptr)
VARNOK_STATICS_FROM_LIST(BoardUploader, VARNOK_BOARD_UPLOADER_ALL)
