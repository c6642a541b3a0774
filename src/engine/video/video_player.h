#pragma once
// Plays a video file into a texture: the decoder works on its own thread, and each frame tick the
// player shows the newest picture that is due on the game clock (Time::deltaTime), so the video
// runs at its own frame rate whatever the game's. Silent by design: no sound track is opened.
//
// A file that is not a video, is cut short before its first picture or needs a codec this build
// lacks ends the playback with one log line ("Video: ..."); the player never throws and never
// waits on the decoder inside a frame.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/behaviour.h"

namespace engine {
class RenderTexture;
class Texture2D;
}  // namespace engine

namespace engine::video {
class VideoDecoder;
}

namespace engine {

class VideoPlayer : public Behaviour {
 public:
  VideoPlayer();
  ~VideoPlayer() override;

  // Path of the file to play.
  std::string url;
  bool isLooping = true;
  // Starts as soon as it has a source: when enabled with a url set, or when url is set by Play.
  bool playOnAwake = true;
  // Where the pictures are drawn (the picture is stretched to it); none: only `frameTexture`.
  std::shared_ptr<RenderTexture> targetTexture;

  void Play();
  void Stop();
  bool isPlaying() const { return decoder_ != nullptr; }
  // The video's own size, 0 until the decoder has read it (and after a failure).
  int width() const { return width_; }
  int height() const { return height_; }
  double frameRate() const { return frameRate_; }
  // Seconds of playback shown so far (the loops laid end to end).
  double time() const { return clock_; }
  // Pictures shown since the last Play, and whether the last Play failed (with the reason).
  uint64_t framesShown() const { return framesShown_; }
  bool failed() const { return failed_; }
  const std::string& error() const { return error_; }
  // Pictures decoded ahead and not yet due (tests use it to keep a slow machine in step).
  size_t picturesWaiting() const;
  // The picture on show, at the output size (the target's, or the video's own when there is
  // no target); nullptr before the first.
  std::shared_ptr<Texture2D> frameTexture() const { return frame_; }

  void OnEnable() override;
  void OnDisable() override;
  void OnTick() override;

  // Called by the video system in the render phase: draws a new picture into the target.
  void Present();

 private:
  std::unique_ptr<video::VideoDecoder> decoder_;
  std::shared_ptr<Texture2D> frame_;
  std::string playing_;
  std::string source_;  // the url last started: a failed one is not retried every frame
  int width_ = 0, height_ = 0;
  double frameRate_ = 0;
  double clock_ = 0;
  bool started_ = false;  // the first picture is on show and the clock runs
  bool dirty_ = false;    // a picture not yet drawn into the target
  bool failed_ = false;
  std::string error_;
  uint64_t framesShown_ = 0;
  struct Pending;
  std::unique_ptr<Pending> pending_;  // the frame buffer taken from the decoder
};

}  // namespace engine
