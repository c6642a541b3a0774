#include "engine/video/video_player.h"

#include <utility>

#include "engine/core/frame_order.h"
#include "engine/core/log.h"
#include "engine/core/reflection.h"
#include "engine/core/time.h"
#include "engine/render/render_system.h"
#include "engine/render/texture.h"
#include "engine/video/video_decoder.h"

namespace engine {

struct VideoPlayer::Pending {
  video::DecodedFrame frame;
};

VideoPlayer::VideoPlayer() = default;
VideoPlayer::~VideoPlayer() = default;

void VideoPlayer::Play() {
  if (url.empty()) return;
  if (decoder_ && playing_ == url) return;
  Stop();
  failed_ = false;
  error_.clear();
  playing_ = url;
  source_ = url;
  framesShown_ = 0;
  int w = 0, h = 0;
  if (targetTexture) {
    w = targetTexture->width();
    h = targetTexture->height();
  }
  decoder_ = std::make_unique<video::VideoDecoder>(url, w, h, isLooping);
  if (!pending_) pending_ = std::make_unique<Pending>();
}

size_t VideoPlayer::picturesWaiting() const { return decoder_ ? decoder_->waiting() : 0; }

void VideoPlayer::Stop() {
  decoder_.reset();
  playing_.clear();
  width_ = height_ = 0;
  frameRate_ = 0;
  clock_ = 0;
  started_ = false;
  dirty_ = false;
}

void VideoPlayer::OnEnable() {
  if (playOnAwake && !url.empty()) Play();
}

void VideoPlayer::OnDisable() { Stop(); }

void VideoPlayer::OnTick() {
  // A new source set by assignment starts at once, as a player that plays on awake should.
  if (playOnAwake && !url.empty() && url != source_) Play();
  if (!decoder_) return;
  if (decoder_->state() == video::VideoDecoder::State::Failed) {
    error_ = decoder_->error();
    Log::Write("Video: " + playing_ + " " + error_);
    Stop();
    failed_ = true;
    return;
  }
  if (width_ == 0 && decoder_->videoWidth() > 0) {
    width_ = decoder_->videoWidth();
    height_ = decoder_->videoHeight();
    frameRate_ = decoder_->frameRate();
  }
  // The clock starts with the first picture, so a slow start never skips the opening frames.
  if (started_) clock_ += Time::deltaTime;
  if (!decoder_->TakeFrameAt(started_ ? clock_ : 1e300, pending_->frame)) return;
  if (!started_) {
    started_ = true;
    clock_ = pending_->frame.time;
  }
  const int ow = decoder_->outputWidth(), oh = decoder_->outputHeight();
  if (!frame_ || frame_->width() != ow || frame_->height() != oh) {
    frame_ = std::make_shared<Texture2D>(ow, oh, false);
    frame_->name = "video frame";
    frame_->wrapMode = WrapMode::Clamp;
    frame_->filterMode = FilterMode::Bilinear;
  }
  // The decoded buffer becomes the texture's pixels and the old pixels go back to the decoder
  // with the next take: no copy of the picture on the main thread.
  std::vector<uint8_t>& pixels = frame_->pixels();
  if (pending_->frame.rgba.size() == pixels.size()) std::swap(pixels, pending_->frame.rgba);
  frame_->Apply();
  ++framesShown_;
  dirty_ = true;
}

void VideoPlayer::Present() {
  if (!dirty_ || !frame_ || !targetTexture) return;
  dirty_ = false;
  Graphics::Blit(frame_.get(), targetTexture.get());
}

// Draws the players' new pictures into their targets just before the cameras and the interface
// are drawn, so a picture decoded this frame is on screen this frame.
class VideoSystem : public System {
 public:
  explicit VideoSystem(World&) {}
  void ComponentActiveChanged(Component& c, bool live) override {
    auto* p = dynamic_cast<VideoPlayer*>(&c);
    if (!p) return;
    std::erase(players_, p);
    if (live) players_.push_back(p);
  }
  void ComponentDestroyed(Component& c) override { ComponentActiveChanged(c, false); }
  void Render() override {
    for (VideoPlayer* p : players_) p->Present();
  }

 private:
  std::vector<VideoPlayer*> players_;
};
VARNOK_SYSTEM(VideoSystem, frame_order::kVideo);

VARNOK_COMPONENT(VideoPlayer, engine::Behaviour) {
  t.Field("url", &VideoPlayer::url);
  t.Field("isLooping", &VideoPlayer::isLooping);
  t.Field("playOnAwake", &VideoPlayer::playOnAwake);
  t.Handler("Play", &VideoPlayer::Play);
  t.Handler("Stop", &VideoPlayer::Stop);
}

}  // namespace engine
