#pragma once
// The cross-promotion window: a small window that plays a short silent looping video of one of
// the publisher's other games, shows its name and opens its store page when tapped. The list of
// promoted games comes from the remote settings ("ad_cross_promo_0" to "ad_cross_promo_9");
// videos are kept in the cache folder, and a background loader fetches every listed video once
// per run so later showings play from the cache. OpenUrlMarket_MoreGames is the one-button
// link to the publisher's list of games.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/static_fields.h"

namespace engine {
class RenderTexture;
class VideoPlayer;
namespace ui {
class RawImage;
class Text;
}  // namespace ui
}  // namespace engine

namespace outside {
class VideoStreamResolver;
}

// One promoted game, as the remote entry gives it.
struct CrossVideoData {
  std::string wwwName;
  std::string wwwAndriodGameID;
  std::string wwwiOSGameID;
  std::string wwwUseVideoSite;  // "true": wwwVideoLink is a video-site identifier
  std::string wwwVideoLink;     // else the full address of a video file
  bool UsesVideoSite() const { return wwwUseVideoSite == "true"; }
};

// "name;android id;ios id;use video site;video link": exactly five fields and an Android
// identifier, or nullopt.
std::optional<CrossVideoData> ParseCrossVideoEntry(std::string_view text);

class CrossPromo : public engine::Behaviour {
 public:
  CrossPromo();
  ~CrossPromo() override;

  // Editor-set.
  engine::Ref<engine::Object> m_crosspromoWnd;
  engine::Ref<engine::ui::Text> m_gameName;
  engine::Ref<engine::ui::RawImage> m_videoTexture;
  bool m_showDebug = false;

  std::shared_ptr<engine::RenderTexture> m_renderTexture;
  engine::Ref<engine::VideoPlayer> m_videoPlayer;
  engine::Ref<engine::ui::RawImage> m_rawImage;
  std::vector<CrossVideoData> m_videoOnServer;
  CrossVideoData m_video;
  std::string m_crossName = "ad_cross_promo_";
  std::string m_crossAdsEnableIos = "ad_cross_promo_enable_ios";
  std::string m_crossAdsEnableAndroid = "ad_cross_promo_enable_android";
  std::string m_crossAdsEnable;
  std::string m_buttonLink;
  std::string m_platform;
  std::string m_androidStoreLink;                                        // build setting "store_url_android"
  std::string m_iosStoreLink;                                            // build setting "store_url_ios"
#define VARNOK_CROSS_PROMO_STATICS(F, K) F(std::string, m_videoSiteUrl)  // build setting "video_site_url"
  VARNOK_STATIC_FIELDS(VARNOK_CROSS_PROMO_STATICS)
  std::unique_ptr<outside::VideoStreamResolver> m_resolver;
  float m_adLoadStartTime = 0;

  static constexpr int kRenderTextureSize = 256;

  void OnCreate() override;
  void OnStart() override;

  void CheckAllData();
  void StartCrossPromo();
  void PlayVideo();
  void OnClickOpenGame();
  void SendEvent(const std::string& eventName);

  // Cache files (full paths in the cache folder).
  static std::string GetNameFromUrl(const std::string& url);
  static std::string GetNameFromVideoSite(const std::string& ID);
  // The identifier in a watch address; nullopt with the invalid-argument error's text.
  static std::optional<std::string> GetVideoId(const std::string& videoUrl, std::string* error = nullptr);

  // What this showing has reported through SendEvent, oldest first (diagnostics and tests).
  const std::vector<std::string>& sentEvents() const { return sentEvents_; }
  // Whether the window is on show with a video playing.
  bool showing() const { return shown_; }

  VARNOK_STATICS_MEMBERS();

 private:
  engine::Routine VideoSitePath(std::string id);
  engine::Routine DownloadAndShow(std::string address, std::string file);
  engine::Routine ShowCrossPromoWnd(std::string file);
  void Debug(const std::string& line) const;

  std::vector<std::string> sentEvents_;
  bool shown_ = false;
  bool refetched_ = false;  // a cached file that would not play has been fetched again once
};

// Fetches every listed video into the cache, one at a time in list order, once per run, on a
// kept object "CrossPromoLoader" that removes itself when done.
class CrossPromoLoader : public engine::Behaviour {
 public:
#define VARNOK_CROSS_PROMO_LOADER_PUBLIC(F, K) F(bool, m_isStarted, false)
#define VARNOK_CROSS_PROMO_LOADER_PRIVATE(F, K) K(engine::Ref<CrossPromoLoader>, s_instance, nullptr)
#define VARNOK_CROSS_PROMO_LOADER_STATICS(F, K) \
  VARNOK_CROSS_PROMO_LOADER_PUBLIC(F, K) VARNOK_CROSS_PROMO_LOADER_PRIVATE(F, K)
  VARNOK_STATIC_FIELDS(VARNOK_CROSS_PROMO_LOADER_PUBLIC)
  std::string m_link;  // the stream address found: empty while resolving, "error" on failure
  std::unique_ptr<outside::VideoStreamResolver> m_resolver;
  std::vector<CrossVideoData> m_videos;

  ~CrossPromoLoader() override;
  static void InitLoadAndSaveAllVideo(const std::vector<CrossVideoData>& videoOnServer);
  static CrossPromoLoader* Instance() { return s_instance; }
  void OnDestroy() override;
  VARNOK_STATICS_MEMBERS();

  // Entries fetched into the cache by this run, in order (diagnostics and tests).
  const std::vector<std::string>& fetched() const { return fetched_; }

 private:
  engine::Routine LoadAndSaveAllVideo();
  VARNOK_STATIC_FIELDS(VARNOK_CROSS_PROMO_LOADER_PRIVATE)
  std::vector<std::string> fetched_;
};

// The "more games" button: opens the store's page of the publisher's games. When the system has
// nothing to open it with, `notice` (a panel with a text label) says so for `noticeSeconds`.
class OpenUrlMarket_MoreGames : public engine::Behaviour {
 public:
  void OpenMarket();
  void HideNotice();

  engine::Ref<engine::Object> notice;
  float noticeSeconds = 4;
};
