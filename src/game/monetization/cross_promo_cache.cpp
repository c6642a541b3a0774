#include "game/monetization/cross_promo_cache.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <system_error>

#include "engine/core/application.h"
#include "engine/core/hash.h"
#include "engine/core/log.h"
#include "engine/core/reflection.h"
#include "engine/core/static_fields.h"

namespace fs = std::filesystem;

namespace cross_promo {
namespace {

struct State {
  double timeoutSeconds = engine::WebRequestOptions{}.timeoutSeconds;
  // Downloads under way, by cache file. The window and the background loader both fetch the
  // video of the first showing; the second to ask waits for the transfer the first started
  // instead of fetching the same file again.
  std::map<std::string, std::weak_ptr<Download>> underWay;
  // Downloads in flight are no initial value to compare; an empty list is.
  bool operator==(const State& o) const {
    return timeoutSeconds == o.timeoutSeconds && underWay.empty() == o.underWay.empty();
  }
};

State& S() {
  static State s;
  return s;
}

// Made names start with "_" and carry a "." inside the stem: plain names may not start with "_"
// and identifiers hold no ".", so a made name never takes another entry's file.
std::string MadeName(std::string_view source) {
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(engine::Fnv1a(source)));
  return std::string("_") + hex + ".cached.mp4";
}

// Explicit ASCII ranges keep the answer independent of the locale; bytes of a multi-byte character
// match none of them.
bool PlainChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
}

std::string InCache(const std::string& name) { return (fs::path(CacheFolder()) / name).string(); }

// Compares the resolved parent, so a file in a subfolder is refused too. "videos/../x.mp4" has the
// parent "videos/..", which resolves to the data folder and does not match.
bool InsideCacheFolder(const std::string& path) {
  std::error_code ec;
  const fs::path folder = fs::weakly_canonical(CacheFolder(), ec);
  const fs::path parent = fs::weakly_canonical(fs::path(path).parent_path(), ec);
  return !ec && parent == folder;
}

}  // namespace

std::string CacheFolder() { return (fs::path(engine::Application::persistentDataPath()) / "videos").string(); }

std::string Printable(std::string_view text) {
  std::string out;
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7f) {
      // Backslash, "x", two digits and the terminator: a newline becomes \x0a. Bytes from 0x80 up
      // pass unchanged, which keeps UTF-8 text readable.
      char esc[5];
      std::snprintf(esc, sizeof esc, "\\x%02x", c);
      out += esc;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// The checks with a specific reason run first, so the log names the real cause; the last loop
// catches what is left, such as the space in "a b.mp4".
std::string RefusalReason(std::string_view name) {
  if (name.empty()) return "the name is empty";
  if (name.size() > kMaxNameBytes) return "the name is longer than " + std::to_string(kMaxNameBytes) + " bytes";
  for (char c : name) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) return "the name holds a control character";
    if (c == '/' || c == '\\') return "the name holds a path separator";
    if (c == '?' || c == '#') return "the address has a query or fragment";
  }
  if (name.find("..") != std::string_view::npos) return "the name holds \"..\"";
  if (name.front() == '.' || name.front() == '_') return "the name starts with \".\" or \"_\"";
  for (char c : name)
    if (!PlainChar(c)) return "the name holds characters other than letters, digits, \".\", \"-\" and \"_\"";
  return {};
}

std::string FileNameForUrl(std::string_view url) {
  const size_t slash = url.rfind('/');
  const std::string_view last = slash == std::string_view::npos ? url : url.substr(slash + 1);
  // The query or fragment belongs to the address, not to the file: "v.mp4?x=1" is refused whole
  // rather than cut, so two addresses that differ only there keep apart.
  std::string reason = RefusalReason(last);
  if (reason.empty() && url.find_first_of("?#") != std::string_view::npos)
    reason = "the address has a query or fragment";
  if (reason.empty()) return InCache(std::string(last));
  const std::string made = MadeName(url);
  engine::Log::Write("CrossPromo: cache name refused for " + Printable(url) + " (" + reason + "), kept as " + made);
  return InCache(made);
}

std::string FileNameForVideoId(std::string_view id) {
  // A dot is not accepted here, unlike in RefusalReason, while a leading "_" is.
  bool plain = !id.empty() && id.size() <= 64;
  for (char c : id)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
      plain = false;
  if (plain) return InCache(std::string(id) + ".mp4");
  // The prefix keeps an identifier from hashing the same text as an address spelled alike.
  const std::string made = MadeName(std::string("video-site:") + std::string(id));
  engine::Log::Write("CrossPromo: cache name refused for video " + Printable(id) +
                     " (not a plain identifier), kept as " + made);
  return InCache(made);
}

double DownloadTimeoutSeconds() { return S().timeoutSeconds; }
void SetDownloadTimeoutSeconds(double seconds) { S().timeoutSeconds = seconds; }

bool IsCached(const std::string& path) {
  std::error_code ec;
  // On failure file_size returns the largest value, which passes "> 0", so the error code has to
  // be tested after it.
  return fs::is_regular_file(path, ec) && fs::file_size(path, ec) > 0 && !ec;
}

void Discard(const std::string& path) {
  if (!InsideCacheFolder(path)) return;
  std::error_code ec;
  fs::remove(path, ec);
}

namespace {

// Runs on the web worker: it reads nothing of the game's state.
bool WriteWhole(const std::string& folder, const std::string& path, const std::string& bytes, std::string& error) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  static std::atomic<unsigned> counter{0};
  const fs::path target(path);
  const fs::path temp =
      target.parent_path() / ("." + target.filename().string() + "." + std::to_string(counter.fetch_add(1)) + ".part");
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out.good()) {
      out.close();
      fs::remove(temp, ec);
      error = "cannot write " + target.filename().string() + " in the cache";
      return false;
    }
  }
  fs::rename(temp, target, ec);
  if (ec) {
    fs::remove(temp, ec);
    error = "cannot put " + target.filename().string() + " into the cache";
    return false;
  }
  return true;
}

}  // namespace

std::shared_ptr<Download> StartDownload(const std::string& url, const std::string& path) {
  auto d = std::make_shared<Download>();
  d->url = url;
  d->path = path;
  if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) {
    d->done = true;
    d->error = "only http and https addresses are fetched: " + Printable(url);
    return d;
  }
  if (!InsideCacheFolder(path)) {
    d->done = true;
    d->error = "the cache file is outside the cache folder";
    return d;
  }
  std::erase_if(S().underWay, [](const auto& e) {
    auto d = e.second.lock();
    return !d || d->done;
  });
  if (auto it = S().underWay.find(path); it != S().underWay.end()) return it->second.lock();
  S().underWay[path] = d;
  // Writing tens of megabytes takes longer than a frame: the web worker puts the file in place
  // and the main thread only hears how it went.
  struct Written {
    bool ok = false;
    std::string error;
  };
  auto written = std::make_shared<Written>();
  engine::WebRequestOptions options;
  options.timeoutSeconds = S().timeoutSeconds;
  options.maxBodyBytes = kMaxVideoBytes;
  options.onWorker = [written, folder = CacheFolder(), path](std::string& body) {
    if (body.empty()) written->error = "the server sent an empty file";
    else written->ok = WriteWhole(folder, path, body, written->error);
    std::string().swap(body);  // in the file now; not kept in memory as long as the download lives
  };
  std::weak_ptr<Download> weak = d;
  d->request = engine::WebRequest::Get(url, options, [weak, written](const engine::WebRequest& r) {
    auto d = weak.lock();
    if (!d) return;
    d->done = true;
    if (r.result() != engine::WebResult::Success) {
      d->error = r.error().empty() ? engine::ToString(r.result()) : r.error();
      if (r.responseCode() >= 400) d->error = "the server answered " + std::to_string(r.responseCode());
      return;
    }
    d->ok = written->ok;
    d->error = written->error;
  });
  return d;
}

void ResetStatics() { S() = State{}; }

VARNOK_STATICS(CrossPromoCache) { engine::DescribeStateStruct(s, &S, &ResetStatics); }

}  // namespace cross_promo
