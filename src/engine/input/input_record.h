#pragma once
// A run's input as the frames applied it, and its playback. Recording notes what the devices hold
// where it starts, then for every frame its real delta, the events it applied and how many fixed
// steps it ran; playback gives each frame its recorded events in place of live input, so the same
// world started from the same state runs the same, in a window or on the virtual clock.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/world.h"

namespace engine {

// Where a run began, besides its input: the clock, the random stream and the time settings.
struct RunStart {
  World::Clock clock;
  std::string randomState;
  float timeScale = 1, fixedDeltaTime = 0.02f, maximumDeltaTime = 1.0f / 3.0f;
};

// The fastest a played-back frame may run the clock: a recording never holds more (the game runs
// at 0 and 1), and a damaged one asking for 1e30 would make one frame step for ever.
inline constexpr float kMaxPlaybackTimeScale = 10;

class InputRecorder {
 public:
  // Recording begins at the end of this frame (the frames after it are the run).
  static void Start();
  static bool recording();
  // Frames recorded so far.
  static int64_t frames();
  // Where the recording began (set at the end of the frame Start was called in).
  static const RunStart& start();
  // Ends the recording and returns its frames, encoded (not compressed).
  static std::string Stop();
  static void Abort();
};

class InputPlayback {
 public:
  // Checks the encoded frames in full; on success playback begins at the end of this frame: the
  // devices are let go of and from then on live input is ignored. False with the reason otherwise.
  // `start` is put back at that moment, so the frames meet the clock they were recorded on.
  static bool Start(std::string_view encoded, const RunStart& start, std::string& error);
  static bool active();
  // The real delta of the next frame to play; false once every frame has been played.
  static bool NextDelta(double& delta);
  static int64_t framesPlayed();
  // The frame running now is the last recorded one (true from its input until its end).
  static bool inLastFrame();
  // Every recorded frame has been played.
  static bool finished();
  static int64_t framesTotal();
  // A frame ran another number of fixed steps than it did when recorded: the run has left its
  // recorded course (another build, another machine). The first such frame, or -1.
  static int64_t firstDivergedFrame();
  // Whether live input asked to leave (Escape, a gamepad's B or Start) since last asked; the
  // playback itself never sees it.
  static bool TakeLiveCancel();
  static void Stop();
};

// zlib, for the files that carry recorded frames.
std::string CompressBytes(std::string_view raw);
// False when the data is not a whole zlib stream of exactly `size` bytes.
bool DecompressBytes(std::string_view compressed, size_t size, std::string& out);

}  // namespace engine
