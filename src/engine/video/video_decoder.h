#pragma once
// Decodes one video file on a worker thread into RGBA frames of a fixed size, stamped with the
// moment (in seconds from the start of the first loop) they are due. The main thread only ever
// takes finished frames, so a slow or broken file never holds up a frame of the game. Sound
// tracks are never opened: the videos we play are silent.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace engine::video {

struct DecodedFrame {
  double time = 0;            // seconds since the first frame of the first loop
  std::vector<uint8_t> rgba;  // outputWidth * outputHeight * 4, rows top to bottom
};

class VideoDecoder {
 public:
  enum class State { Opening, Decoding, Ended, Failed };

  // Starts the worker at once. outputWidth/outputHeight <= 0: the video's own size (capped at
  // kMaxOutputSide on the longer side).
  VideoDecoder(std::string path, int outputWidth, int outputHeight, bool loop);
  ~VideoDecoder();  // stops and joins the worker
  VideoDecoder(const VideoDecoder&) = delete;
  VideoDecoder& operator=(const VideoDecoder&) = delete;

  static constexpr int kMaxOutputSide = 1024;
  // Video files larger than this are refused: the game's clips are a few tens of megabytes.
  static constexpr size_t kMaxFileBytes = size_t{256} << 20;
  // Decoded frames waiting for the main thread; the worker pauses while this many wait.
  static constexpr size_t kQueueDepth = 4;

  State state() const { return state_.load(); }
  // What went wrong, once state() is Failed.
  std::string error() const;
  // The video's own size and rate, 0 until the worker has read the stream's header.
  int videoWidth() const { return videoWidth_.load(); }
  int videoHeight() const { return videoHeight_.load(); }
  double frameRate() const { return frameRate_.load(); }
  // Size of the frames handed out, 0 until known.
  int outputWidth() const { return outputWidth_.load(); }
  int outputHeight() const { return outputHeight_.load(); }
  uint64_t framesDecoded() const { return framesDecoded_.load(); }

  // Decoded frames waiting for the main thread.
  size_t waiting() const;
  // Time of the oldest waiting frame; false when none waits.
  bool PeekTime(double& time) const;
  // Moves the newest waiting frame due at `time` into `out` (its old pixels go back to the
  // worker for reuse) and drops the older ones. False, leaving `out` alone, when none is due.
  bool TakeFrameAt(double time, DecodedFrame& out);

 private:
  void Run();
  void Fail(std::string message);
  bool WaitForRoom();  // false when asked to stop
  void Push(DecodedFrame frame);
  std::vector<uint8_t> TakeSpare(size_t bytes);

  std::string path_;
  int askedWidth_, askedHeight_;
  bool loop_;
  std::atomic<State> state_{State::Opening};
  std::atomic<int> videoWidth_{0}, videoHeight_{0}, outputWidth_{0}, outputHeight_{0};
  std::atomic<double> frameRate_{0};
  std::atomic<uint64_t> framesDecoded_{0};
  std::atomic<bool> stop_{false};

  mutable std::mutex mutex_;
  std::condition_variable room_;
  std::deque<DecodedFrame> queue_;
  std::vector<std::vector<uint8_t>> spare_;
  std::string error_;
  std::thread worker_;
};

// Whether this process has opened the video libraries yet: the first video, or the first question
// below, opens them.
bool VideoLibrariesOpened();
// Whether this build can decode a codec, by its short name ("h264", "vp9"). Stream pickers ask
// this before choosing a stream to download.
bool CanDecodeCodec(const std::string& codecName);
// Whether this build can read a container format, by its short name ("mp4", "webm").
bool CanReadContainer(const std::string& formatName);

}  // namespace engine::video
