/*
 * Plays a video advertisement for another game in a small window and fills the video cache in the
 * background. CrossPromo reads its entries from the remote settings, picks one at random, then
 * runs a chain of routines: resolve the address if the video site hosts it, download unless
 * cached, and show. CrossPromoLoader walks the same entries on an object of its own and shares the
 * cache through the same file names. OpenUrlMarket_MoreGames is separate: it opens the publisher's
 * page or shows a short notice.
 */
#include "game/monetization/cross_promo.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/reflection.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/platform/build_settings.h"
#include "engine/platform/remote_settings.h"
#include "engine/platform/url_opener.h"
#include "engine/render/texture.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/video/video_player.h"
#include "game/localization/text_library.h"
#include "game/monetization/cross_promo_cache.h"
#include "game/services/runtime_helpers.h"
#include "outside/video_stream_resolver.h"

using engine::Log;
using engine::RemoteSettings;

namespace {

constexpr int kEntryCount = 10;        // "ad_cross_promo_0" to "ad_cross_promo_9"
constexpr float kRetrySeconds = 0.1f;  // how often an empty list is looked at again
// The window's own fetch starts one frame after OnStart, so it is normally under way before the
// loader begins.
constexpr float kLoaderDelaySeconds = 2.0f;

// The window's entrance: up past full size, then settling back.
constexpr float kGrowSeconds = 0.2f, kGrowTo = 1.2f;
// The scale reaches 1.2 at 0.2 s and holds there until 0.3 s, then continues from 1.1 and ends at
// 1.0 at 0.45 s.
constexpr float kSettleStart = 0.3f, kSettleSeconds = 0.15f, kSettleFrom = 1.1f, kSettleTo = 1.0f;

float Blend(float from, float to, float elapsed, float duration) {
  // Clamping holds the end value once the time is up. Halfway through the growth, Blend(0, 1.2,
  // 0.1, 0.2) gives 0.6. The duration must not be zero.
  const float k = std::clamp(elapsed / duration, 0.0f, 1.0f);
  return from + (to - from) * k;
}

// The resolver's answer for one watch address, filled on the main thread.
struct Resolution {
  // Set on success and on failure alike; waiters look at `address` to tell the two apart.
  bool done = false;
  std::string address;
  std::string error;
};

std::shared_ptr<Resolution> Resolve(outside::VideoStreamResolver& resolver, const std::string& watchUrl) {
  auto r = std::make_shared<Resolution>();
  // The callback holds only a weak pointer: if the waiting routine is gone, so is the Resolution,
  // and a late answer is dropped.
  std::weak_ptr<Resolution> weak = r;
  resolver.ResolveBest(watchUrl,
                       [weak](std::optional<outside::VideoStream> stream, std::optional<outside::StreamError> error) {
                         auto r = weak.lock();
                         if (!r) return;
                         r->done = true;
                         if (stream) r->address = stream->url;
                         else r->error = error ? error->message : "the video site gave no stream";
                       });
  return r;
}

// Waits are made in plain functions, never as lambdas written inside a co_await: with g++ 12 a
// capturing lambda temporary in a co_await operand had its captures freed twice (valgrind
// caught it), corrupting the heap a while later.
template <class T> engine::WaitUntil UntilDone(std::shared_ptr<T> job) {
  // The copied pointer keeps the job alive for as long as the wait exists.
  return engine::WaitUntil([job] { return job->done; });
}
// Also ends when the player fails or stops, since a height would then never come. The caller must
// therefore check the height after the wait.
engine::WaitUntil UntilSized(engine::VideoPlayer* player) {
  return engine::WaitUntil([player] { return player->height() > 0 || player->failed() || !player->isPlaying(); });
}

}  // namespace

// Splits at semicolons, keeping empty fields, and accepts exactly five with the second one filled.
// "a;b;;;" passes, "a;;c;d;e" does not, and a trailing semicolon after five fields makes a sixth
// and fails. Empty text gives a single empty field, so an unset entry is refused too.
std::optional<CrossVideoData> ParseCrossVideoEntry(std::string_view text) {
  std::vector<std::string> fields;
  size_t start = 0;
  while (true) {
    const size_t semi = text.find(';', start);
    fields.emplace_back(text.substr(start, semi == std::string_view::npos ? std::string_view::npos : semi - start));
    if (semi == std::string_view::npos) break;
    start = semi + 1;
  }
  if (fields.size() != 5 || fields[1].empty()) return std::nullopt;
  return CrossVideoData{fields[0], fields[1], fields[2], fields[3], fields[4]};
}

// ---- CrossPromo --------------------------------------------------------------------------------

CrossPromo::CrossPromo() = default;
CrossPromo::~CrossPromo() = default;

void CrossPromo::Debug(const std::string& line) const {
  if (m_showDebug) Log::Write(line);
}

void CrossPromo::OnCreate() {
  m_renderTexture = std::make_shared<engine::RenderTexture>(kRenderTextureSize, kRenderTextureSize, 16,
                                                            engine::RenderTextureFormat::ARGB32);
  m_renderTexture->name = "cross promo video";
  if (m_videoTexture) {
    m_videoTexture->SetTexture(m_renderTexture);
    m_videoTexture->color = engine::Color::White();
  }
  if (m_crosspromoWnd) m_crosspromoWnd->SetActive(false);
  m_resolver = outside::VideoStreamResolver::Create();
  m_platform = "android";
  // This holds the name of the remote switch, not its state; CheckAllData and StartCrossPromo look
  // the state up by it.
  m_crossAdsEnable = m_crossAdsEnableAndroid;
  m_androidStoreLink = engine::BuildSettings::Get("store_url_android");
  m_iosStoreLink = engine::BuildSettings::Get("store_url_ios");
  // An address already set wins over the build setting. The field is static, and the loader reads
  // it too.
  if (m_videoSiteUrl.empty()) m_videoSiteUrl = engine::BuildSettings::Get("video_site_url");
}

void CrossPromo::OnStart() {
  m_rawImage = m_videoTexture;
  if (m_videoTexture) {
    m_videoPlayer = m_videoTexture->object().AddComponent<engine::VideoPlayer>();
    m_videoPlayer->isLooping = true;
    m_videoPlayer->playOnAwake = true;
    m_videoPlayer->targetTexture = m_renderTexture;
  }
  // Fills the list handed to the loader below; PlayVideo reads the settings again for itself.
  CheckAllData();
  // Next frame, so every other component of the scene has started first.
  StartRoutine([](CrossPromo* self) -> engine::Routine {
    // The object comes in as a parameter because the coroutine's frame keeps parameters. A capture
    // would live in the lambda, which is destroyed at the end of the statement, before the routine
    // resumes.
    co_await engine::WaitFrame{};
    self->StartCrossPromo();
  }(this));
  CrossPromoLoader::InitLoadAndSaveAllVideo(m_videoOnServer);
  Log::Write("REMOTE CONFIG: " + RemoteSettings::GetString("config", "false"));
}

void CrossPromo::CheckAllData() {
  m_videoOnServer.clear();
  if (RemoteSettings::GetBool(m_crossAdsEnable, false)) {
    for (int i = 0; i < kEntryCount; ++i) {
      // Gaps are allowed: with only entries 0 and 3 set, the list has two elements, and positions
      // in it no longer match the setting numbers.
      const std::string text = RemoteSettings::GetString(m_crossName + std::to_string(i), "");
      if (auto entry = ParseCrossVideoEntry(text)) m_videoOnServer.push_back(std::move(*entry));
    }
    Debug("Loaded " + std::to_string(m_videoOnServer.size()) + " video");
  } else {
    Debug("CROSS PROMO DISABLE");
  }
}

void CrossPromo::StartCrossPromo() {
  // An unset switch counts as on here but as off in CheckAllData. Until the settings arrive,
  // PlayVideo therefore finds an empty list and comes back every 0.1 s; a switch explicitly set to
  // off ends that loop here.
  if (RemoteSettings::GetBool(m_crossAdsEnable, true)) {
    Debug("Start PlayVideo");
    PlayVideo();
  } else {
    Debug("CROSS PROMO DISABLE");
  }
}

void CrossPromo::PlayVideo() {
  CheckAllData();
  if (m_videoOnServer.empty()) {
    Invoke("StartCrossPromo", kRetrySeconds);
    Debug("No Data");
    return;
  }
  // The indexing below relies on Range leaving out its upper bound: with three entries the index
  // must be 0, 1 or 2.
  const int index = engine::Random::Range(0, static_cast<int>(m_videoOnServer.size()));
  m_video = m_videoOnServer[index];
  Debug("Loaded " + std::to_string(m_videoOnServer.size()) + " video");
  Debug("Play #" + std::to_string(index) + " video");
  // An entry without a name ends the attempt: nothing is retried and the window stays hidden.
  if (m_video.wwwName.empty()) return;
  if (m_gameName) m_gameName->text = m_video.wwwName;
  m_buttonLink = m_androidStoreLink + m_video.wwwAndriodGameID;
  // Gives the newly chosen video its one repeat download, which ShowCrossPromoWnd uses up if the
  // file cannot be played.
  refetched_ = false;
  if (m_video.UsesVideoSite()) StartRoutine(VideoSitePath(m_video.wwwVideoLink));
  else StartRoutine(DownloadAndShow(m_video.wwwVideoLink, GetNameFromUrl(m_video.wwwVideoLink)));
  m_adLoadStartTime = engine::Time::time;
}

// Parameters are taken by value because the routine outlives the call that starts it; a reference
// could dangle after the first wait.
engine::Routine CrossPromo::VideoSitePath(std::string id) {
  // The name is made from the id, not the resolved address, so the cache can be checked before the
  // site is asked.
  const std::string file = GetNameFromVideoSite(id);
  if (cross_promo::IsCached(file)) {
    StartRoutine(ShowCrossPromoWnd(file));
    co_return;
  }
  std::string error;
  // The full watch address is parsed back into an id, so a malformed entry stops here with a
  // logged reason and never reaches the resolver.
  const std::optional<std::string> parsed = GetVideoId(m_videoSiteUrl + id, &error);
  if (!parsed) {
    Log::Write("CrossPromo: " + cross_promo::Printable(error));
    co_return;
  }
  if (!m_resolver) co_return;
  auto resolution = Resolve(*m_resolver, m_videoSiteUrl + *parsed);
  co_await UntilDone(resolution);
  if (resolution->address.empty()) {
    Log::Write("CrossPromo: " + cross_promo::Printable(resolution->error));
    co_return;
  }
  StartRoutine(DownloadAndShow(resolution->address, file));
}

engine::Routine CrossPromo::DownloadAndShow(std::string address, std::string file) {
  // Checked here even after VideoSitePath has looked, because the loader may have stored the file
  // while the address was being resolved.
  if (cross_promo::IsCached(file)) {
    StartRoutine(ShowCrossPromoWnd(file));
    co_return;
  }
  SendEvent("ADS_PROMO_START_LOAD");
  auto download = cross_promo::StartDownload(address, file);
  co_await UntilDone(download);
  if (!download->ok) {
    Log::Write("CrossPromo: download of " + cross_promo::Printable(address) + " failed: " + download->error);
    SendEvent("ADS_PROMO_LOAD_ERROR");
    co_return;
  }
  StartRoutine(ShowCrossPromoWnd(file));
  SendEvent("ADS_PROMO_COMPLETE_LOAD");
}

engine::Routine CrossPromo::ShowCrossPromoWnd(std::string file) {
  if (!m_crosspromoWnd || !m_videoPlayer) co_return;
  engine::Object* wnd = m_crosspromoWnd;
  wnd->SetActive(true);
  // The window is active but scaled to nothing, so the video can start and report its size before
  // anything is visible.
  wnd->transform().SetLocalScale({0, 0, 0});
  m_videoPlayer->url = file;
  m_videoPlayer->Play();

  auto* wndRect = wnd->GetComponent<engine::ui::RectTransform>();
  auto* imageRect = m_videoTexture ? m_videoTexture->object().GetComponent<engine::ui::RectTransform>() : nullptr;
  const engine::Vec2 wndSize = wndRect ? wndRect->rect().size() : engine::Vec2{0, 0};
  const float imageHeight = imageRect ? imageRect->rect().height : 0.0f;
  // The part of the window's height that is not video, such as a caption; it stays the same when
  // the picture's height changes.
  const float d = wndSize.y - imageHeight;

  engine::VideoPlayer* player = m_videoPlayer;
  co_await UntilSized(player);
  if (player->height() <= 0) {
    // Not a video after all (cut off, damaged, a codec we lack): hide, drop the file and fetch it
    // again once; a second failure leaves the window hidden for this run.
    wnd->SetActive(false);
    // Must come before the new attempt: with the file still cached, both paths would go straight
    // back to showing it.
    cross_promo::Discard(file);
    Log::Write("CrossPromo: the cached video " + cross_promo::Printable(file) + " cannot be played, removed");
    if (refetched_) co_return;
    refetched_ = true;
    if (m_video.UsesVideoSite()) StartRoutine(VideoSitePath(m_video.wwwVideoLink));
    else StartRoutine(DownloadAndShow(m_video.wwwVideoLink, file));
    co_return;
  }
  // The check above rules out a zero height. With an image 400 high in a window of 500, d is 100:
  // a 1280x720 video has r of about 1.78 and gives a window 325 high. A portrait 720x1280 video is
  // clamped to r = 1 and keeps 500.
  const float r = std::clamp(static_cast<float>(player->width()) / static_cast<float>(player->height()), 1.0f, 2.0f);
  if (wndRect) wndRect->SetSizeWithCurrentAnchors({wndSize.x, imageHeight / r + d});
  shown_ = true;

  const float start = engine::Time::time;
  while (true) {
    const float elapsed = engine::Time::time - start;
    const float s = elapsed < kSettleStart ? Blend(0, kGrowTo, elapsed, kGrowSeconds)
                                           : Blend(kSettleFrom, kSettleTo, elapsed - kSettleStart, kSettleSeconds);
    wnd->transform().SetLocalScale({s, s, s});
    // Tested after the scale is set, so even a long frame that jumps past 0.45 s leaves the window
    // at exactly 1.0.
    if (elapsed >= kSettleStart + kSettleSeconds) break;
    co_await engine::WaitFrame{};
  }
  SendEvent("ADS_PROMO_SHOW");
}

// The window closes whether or not the link could be opened, as the result of OpenUrl is not
// looked at.
void CrossPromo::OnClickOpenGame() {
  engine::platform::OpenUrl(m_buttonLink);
  if (m_crosspromoWnd) m_crosspromoWnd->SetActive(false);
  shown_ = false;
}

// Only appends the name to a list on this object; nothing goes to Analytics from here.
void CrossPromo::SendEvent(const std::string& eventName) { sentEvents_.push_back(eventName); }

std::string CrossPromo::GetNameFromUrl(const std::string& url) { return cross_promo::FileNameForUrl(url); }

std::string CrossPromo::GetNameFromVideoSite(const std::string& ID) { return cross_promo::FileNameForVideoId(ID); }

std::optional<std::string> CrossPromo::GetVideoId(const std::string& videoUrl, std::string* error) {
  outside::StreamError e;
  auto id = outside::ParseVideoId(videoUrl, &e);
  // `error` may be null, and it is left untouched when an id is found.
  if (!id && error) *error = e.message;
  return id;
}

VARNOK_COMPONENT(CrossPromo, engine::Behaviour) {
  t.Field("m_crosspromoWnd", &CrossPromo::m_crosspromoWnd);
  t.Field("m_gameName", &CrossPromo::m_gameName);
  t.Field("m_videoTexture", &CrossPromo::m_videoTexture);
  t.Field("m_showDebug", &CrossPromo::m_showDebug);
  t.Field("m_buttonLink", &CrossPromo::m_buttonLink);
  t.Field("m_adLoadStartTime", &CrossPromo::m_adLoadStartTime);
  // Invoke finds its target by this text, so the name must match the one PlayVideo passes when it
  // schedules a retry.
  t.Handler("StartCrossPromo", &CrossPromo::StartCrossPromo);
  t.Handler("PlayVideo", &CrossPromo::PlayVideo);
  t.Handler("OnClickOpenGame", &CrossPromo::OnClickOpenGame);
}

VARNOK_STATICS_FROM_LIST(CrossPromo, VARNOK_CROSS_PROMO_STATICS)

// ---- CrossPromoLoader --------------------------------------------------------------------------

CrossPromoLoader::~CrossPromoLoader() {
  if (s_instance == this) s_instance = nullptr;
}

void CrossPromoLoader::OnDestroy() {
  // Clears the pointer only if it still refers to this loader, so that a different current one is
  // not lost.
  if (s_instance == this) s_instance = nullptr;
}

void CrossPromoLoader::InitLoadAndSaveAllVideo(const std::vector<CrossVideoData>& videoOnServer) {
  if (m_isStarted) return;
  engine::World* world = engine::World::Current();
  if (!world) return;
  // Raised only once a world exists, so a call made too early can be repeated. From here on,
  // further calls do nothing.
  m_isStarted = true;
  engine::Object* object = world->CreateObject("CrossPromoLoader");
  // The loader sits on an object that survives scene changes, so its downloads are not cut off
  // when the scene with the window goes.
  world->DontDestroyOnLoad(*object);
  auto* loader = object->AddComponent<CrossPromoLoader>();
  loader->m_videos = videoOnServer;
  s_instance = loader;
  LiveOperations::RunWithDelay(
      [loader = engine::Ref<CrossPromoLoader>(loader)] {
        // The loader may be destroyed during the delay; the reference then yields null and nothing
        // is started.
        CrossPromoLoader* live = loader.live();
        if (live && s_instance == live) live->StartRoutine(live->LoadAndSaveAllVideo());
      },
      kLoaderDelaySeconds);
}

// Fetches the missing videos one after another. A failure is logged and skips only that entry, and
// the loader removes its own object at the end.
engine::Routine CrossPromoLoader::LoadAndSaveAllVideo() {
  m_resolver = outside::VideoStreamResolver::Create();
  if (CrossPromo::m_videoSiteUrl.empty()) CrossPromo::m_videoSiteUrl = engine::BuildSettings::Get("video_site_url");
  for (const CrossVideoData& entry : m_videos) {
    const bool site = entry.UsesVideoSite();
    const std::string file =
        site ? CrossPromo::GetNameFromVideoSite(entry.wwwVideoLink) : CrossPromo::GetNameFromUrl(entry.wwwVideoLink);
    if (cross_promo::IsCached(file)) continue;
    std::string address = entry.wwwVideoLink;
    if (site) {
      m_link.clear();
      auto resolution = Resolve(*m_resolver, CrossPromo::m_videoSiteUrl + entry.wwwVideoLink);
      co_await UntilDone(resolution);
      if (resolution->address.empty()) {
        Log::Write("CrossPromoLoader: " + cross_promo::Printable(resolution->error));
        m_link = "error";
      } else {
        m_link = resolution->address;
      }
      // m_link carries either the resolved address or the word "error", which marks an entry to
      // pass over.
      if (m_link == "error") continue;
      // The window may have fetched it while the site was being asked.
      if (cross_promo::IsCached(file)) continue;
      address = m_link;
    }
    auto download = cross_promo::StartDownload(address, file);
    co_await UntilDone(download);
    if (!download->ok) {
      Log::Write("CrossPromoLoader: download of " + cross_promo::Printable(address) + " failed: " + download->error);
      continue;
    }
    fetched_.push_back(file);
  }
  // Has to stay the last step, since the routine belongs to the object being destroyed.
  object().world().Destroy(&object());
}

VARNOK_COMPONENT(CrossPromoLoader, engine::Behaviour) {}

VARNOK_STATICS_FROM_LIST(CrossPromoLoader, VARNOK_CROSS_PROMO_LOADER_STATICS)

// ---- OpenUrlMarket_MoreGames -------------------------------------------------------------------

void OpenUrlMarket_MoreGames::OpenMarket() {
  if (engine::platform::OpenUrl(engine::BuildSettings::Get("publisher_page_url"))) {
    // Takes down a notice still showing from an earlier press that failed.
    HideNotice();
    return;
  }
  // A press that does nothing visible reads as a broken button; the log line alone is not enough.
  if (!notice) return;
  engine::ui::Text* label = notice->GetComponentInChildren<engine::ui::Text>(true);
  if (label) label->text = TextLibrary::Instance().Text("220");
  notice->SetActive(true);
  // Drops the hide left over from an earlier press. With noticeSeconds at 3, presses at 0 s and 2
  // s would otherwise hide the notice at 3 s, not 5 s.
  CancelInvoke("HideNotice");
  Invoke("HideNotice", noticeSeconds);
}

void OpenUrlMarket_MoreGames::HideNotice() {
  if (notice) notice->SetActive(false);
}

VARNOK_COMPONENT(OpenUrlMarket_MoreGames, engine::Behaviour) {
  t.Field("notice", &OpenUrlMarket_MoreGames::notice);
  t.Field("noticeSeconds", &OpenUrlMarket_MoreGames::noticeSeconds);
  t.Handler("OpenMarket", &OpenUrlMarket_MoreGames::OpenMarket);
  // Invoke and CancelInvoke use this name as text, so renaming the handler means changing both
  // calls in OpenMarket.
  t.Handler("HideNotice", &OpenUrlMarket_MoreGames::HideNotice);
}
