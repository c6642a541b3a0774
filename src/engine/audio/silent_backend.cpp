// The backend of headless runs and speakerless machines: no sound, but each voice's play head
// moves with the frames exactly as a device would move it, pitch included, so a clip that
// would have ended has ended.
#include <cmath>
#include <vector>

#include "engine/audio/audio_backend.h"

namespace engine::audio {
namespace {

// A VoiceId is the slot's index plus one, so 0 never names a voice. Calls that take an id go
// through Get, and an id that is 0, out of range or closed is ignored, or reads as Stopped at
// offset 0.
class SilentBackend final : public Backend {
 public:
  const char* name() const override { return "silent"; }

  VoiceId Open() override {
    // Closed slots are filled before the vector grows, so an id may be handed out again after
    // Close and must not be kept past it.
    for (size_t i = 0; i < voices_.size(); ++i)
      if (!voices_[i].open) {
        voices_[i] = Voice{};
        voices_[i].open = true;
        return static_cast<VoiceId>(i + 1);
      }
    voices_.push_back(Voice{});
    voices_.back().open = true;
    return static_cast<VoiceId>(voices_.size());
  }
  void Close(VoiceId id) override {
    if (Voice* v = Get(id)) *v = Voice{};
  }
  void Play(VoiceId id, const AudioClipPtr& clip, const VoiceParams& params) override {
    Voice* v = Get(id);
    if (!v) return;
    v->clip = clip;
    v->params = params;
    v->frame = 0;
    // A null or empty clip goes straight to Stopped. Advance relies on this: a Playing voice has a
    // clip to read and a total above zero to divide by.
    v->state = clip && clip->samples() > 0 ? VoiceState::Playing : VoiceState::Stopped;
  }
  void Pause(VoiceId id) override {
    if (Voice* v = Get(id); v && v->state == VoiceState::Playing) v->state = VoiceState::Paused;
  }
  void Resume(VoiceId id) override {
    if (Voice* v = Get(id); v && v->state == VoiceState::Paused) v->state = VoiceState::Playing;
  }
  void Stop(VoiceId id) override {
    if (Voice* v = Get(id)) {
      v->state = VoiceState::Stopped;
      v->frame = 0;
    }
  }
  void Update(VoiceId id, const VoiceParams& params) override {
    if (Voice* v = Get(id)) v->params = params;
  }
  VoiceState State(VoiceId id) const override {
    const Voice* v = Get(id);
    return v ? v->state : VoiceState::Stopped;
  }
  double Offset(VoiceId id) const override {
    const Voice* v = Get(id);
    // Frames over frequency gives seconds: frame 22050 of a 44100 Hz clip is 0.5.
    return v && v->clip ? v->frame / v->clip->frequency() : 0;
  }
  void SetListener(const Vec3&, const Vec3&, const Vec3&, float) override {}

  void Advance(double seconds) override {
    if (seconds <= 0) return;
    for (Voice& v : voices_) {
      if (v.state != VoiceState::Playing) continue;
      const double total = static_cast<double>(v.clip->samples());
      // Half a second at 44100 Hz and pitch 2 moves the head 44100 frames.
      v.frame += seconds * v.clip->frequency() * v.params.pitch;
      if (v.frame < total) continue;
      if (v.params.loop) {
        // The remainder keeps the overshoot, even over several rounds: frame 2300 of a 1000-frame
        // clip becomes 300.
        v.frame = std::fmod(v.frame, total);
      } else {
        v.state = VoiceState::Stopped;
        v.frame = 0;
      }
    }
  }

 private:
  struct Voice {
    bool open = false;
    AudioClipPtr clip;
    VoiceParams params;
    VoiceState state = VoiceState::Stopped;
    double frame = 0;  // play head in sample frames
  };
  // The zero test comes first because id - 1 is used as an index. The pointer is good only until
  // Open next grows the vector.
  Voice* Get(VoiceId id) { return id && id <= voices_.size() && voices_[id - 1].open ? &voices_[id - 1] : nullptr; }
  const Voice* Get(VoiceId id) const {
    return id && id <= voices_.size() && voices_[id - 1].open ? &voices_[id - 1] : nullptr;
  }

  std::vector<Voice> voices_;
};

}  // namespace

std::unique_ptr<Backend> MakeSilentBackend() { return std::make_unique<SilentBackend>(); }

}  // namespace engine::audio
