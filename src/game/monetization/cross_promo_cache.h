#pragma once
// The cache of promotion videos: file names derived from remote addresses and identifiers, and
// downloads that land in the cache whole or not at all. Everything here stays inside one folder,
// videos/ in the data folder, whatever the remote settings say.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "engine/net/web_request.h"

namespace cross_promo {

// The cache folder: "videos" in the data folder.
std::string CacheFolder();

// The file a plain video address is kept in: its last path segment when that is a plain file
// name (letters, digits, ".", "-", "_", not starting with "." or "_", at most kMaxNameBytes);
// otherwise a name made from the whole address, which no plain name or identifier can take.
// A refused name is logged with the reason.
std::string FileNameForUrl(std::string_view url);
// The file a video-site video is kept in: its identifier + ".mp4", or a made name as above when
// the identifier is not a plain one.
std::string FileNameForVideoId(std::string_view id);
// Why a name cannot be used as it is; empty when it can.
std::string RefusalReason(std::string_view name);
constexpr size_t kMaxNameBytes = 120;

// Largest video accepted; a larger answer fails the download.
constexpr size_t kMaxVideoBytes = 32u << 20;
// The web layer's own time-out per request; tests shorten it.
double DownloadTimeoutSeconds();
void SetDownloadTimeoutSeconds(double seconds);

// One download into the cache. Written to a hidden temporary file beside the target and
// renamed over it when complete, so a cut-off transfer, a full disk or two downloads of the same
// file never leave a part of a video under the cache's name.
struct Download {
  std::string url;
  std::string path;
  bool done = false;
  bool ok = false;
  std::string error;  // what failed, for the log
  std::shared_ptr<engine::WebRequest> request;
};
// Starts downloading `url` into `path` (a file in the cache folder). Only http and https
// addresses are fetched; anything else fails at once (done, not ok). While a download into
// `path` is under way, asking again gives that same download: one transfer per file.
std::shared_ptr<Download> StartDownload(const std::string& url, const std::string& path);

// Whether the cache holds the file (a regular file, not empty).
bool IsCached(const std::string& path);
// Removes a cached file that proved unusable; only files inside the cache folder.
void Discard(const std::string& path);

// Log text with control characters written as \xNN, so a hostile name cannot forge log lines.
std::string Printable(std::string_view text);

void ResetStatics();

}  // namespace cross_promo
