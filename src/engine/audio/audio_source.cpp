/*
 * Turns a scene component's settings into calls on the audio backend. A source keeps one main
 * voice for its clip, opened on the first Play and used again afterwards, plus a separate voice
 * for each one-shot. Play and PlayOneShot start sound at once, while later changes to the settings
 * wait for Sync, which compares them with what the main voice was last given. All of it goes
 * through the owning system's backend, so a source without a system stays silent.
 */
#include "engine/audio/audio_source.h"

#include <algorithm>

#include "engine/audio/audio_system.h"
#include "engine/core/log.h"
#include "engine/core/reflection.h"

namespace engine {

AudioSource::~AudioSource() {
  if (system_) system_->Forget(*this);
}

audio::Backend* AudioSource::backend() const { return system_ ? &system_->backend() : nullptr; }

// Gain is volume times scale, never below zero: volume 0.5 with scale 0.4 gives 0.2, and mute
// gives 0 whatever the rest.
audio::VoiceParams AudioSource::Params(float scale, bool clipVoice) const {
  audio::VoiceParams p;
  p.gain = mute ? 0.0f : std::max(0.0f, volume * scale);
  p.pitch = std::clamp(pitch, audio::kMinPitch, audio::kMaxPitch);
  p.loop = loop && clipVoice;  // one-shots never loop
  p.spatial = spatial;
  if (spatial) p.position = transform().position();
  p.minDistance = minDistance;
  p.maxDistance = maxDistance;
  return p;
}

// Only the first refusal of a source is logged, whichever method caused it, so a call repeated
// every frame cannot flood the log.
bool AudioSource::CanPlay(const char* what) {
  if (isActiveAndEnabled() && system_) return true;
  if (!warned_)
    Log::Write(std::string("audio: ") + what + " on an inactive or disabled audio source at " + object().Path() +
               " is ignored");
  warned_ = true;
  return false;
}

void AudioSource::Play() {
  if (!CanPlay("Play") || !clip) return;
  audio::Backend& b = *backend();
  if (main_ == audio::kNoVoice) main_ = b.Open();
  if (main_ == audio::kNoVoice) return;
  // Remembered together with bound_ so that Sync can tell what has changed since this start.
  applied_ = Params(1, true);
  b.Play(main_, clip, applied_);
  bound_ = clip;
}

void AudioSource::PlayOneShot(const AudioClipPtr& shot, float volumeScale) {
  if (!CanPlay("PlayOneShot")) return;
  if (!shot) {
    Log::Write("audio: PlayOneShot without a clip at " + object().Path());
    return;
  }
  audio::Backend& b = *backend();
  const audio::VoiceId v = b.Open();
  if (v == audio::kNoVoice) return;
  const float scale = std::max(0.0f, volumeScale);
  b.Play(v, shot, Params(scale, false));
  // The scale is kept because Sync works out the gain again from the current volume.
  shots_.push_back({v, scale});
}

void AudioSource::Pause() {
  if (audio::Backend* b = backend()) {
    if (main_) b->Pause(main_);
    for (const Shot& s : shots_) b->Pause(s.voice);
  }
}

void AudioSource::UnPause() {
  if (audio::Backend* b = backend()) {
    if (main_) b->Resume(main_);
    for (const Shot& s : shots_) b->Resume(s.voice);
  }
}

// The main voice stays open for the next Play; one-shot voices serve a single sound, so they are
// closed.
void AudioSource::Stop() {
  audio::Backend* b = backend();
  if (!b) return;
  if (main_) b->Stop(main_);
  for (const Shot& s : shots_) b->Close(s.voice);
  shots_.clear();
}

bool AudioSource::isPlaying() const {
  const audio::Backend* b = backend();
  if (!b) return false;
  if (main_ && b->State(main_) == audio::VoiceState::Playing) return true;
  return std::any_of(shots_.begin(), shots_.end(),
                     [&](const Shot& s) { return b->State(s.voice) == audio::VoiceState::Playing; });
}

double AudioSource::time() const {
  const audio::Backend* b = backend();
  return b && main_ ? b->Offset(main_) : 0;
}

void AudioSource::Enabled() {
  if (playOnAwake && clip) Play();
}

void AudioSource::Disabled() { Stop(); }

// Needs system_ to be set, since the backend is used without a null check.
void AudioSource::Sync() {
  audio::Backend& b = *backend();
  if (main_) {
    const audio::VoiceState state = b.State(main_);
    // A stopped voice needs no update, because Play sends fresh parameters.
    if (state != audio::VoiceState::Stopped) {
      if (clip != bound_) {
        // A new clip replaces the one playing; it starts with the next Play.
        b.Stop(main_);
      } else {
        const audio::VoiceParams p = Params(1, true);
        if (p.gain != applied_.gain || p.pitch != applied_.pitch || p.loop != applied_.loop ||
            p.spatial != applied_.spatial || p.position != applied_.position || p.minDistance != applied_.minDistance ||
            p.maxDistance != applied_.maxDistance) {
          b.Update(main_, p);
          applied_ = p;
        }
      }
    }
  }
  for (size_t i = 0; i < shots_.size();) {
    if (b.State(shots_[i].voice) == audio::VoiceState::Stopped) {
      b.Close(shots_[i].voice);
      // The last shot fills the gap and i stays put, so the moved one is checked next: with A, B,
      // C and A finished, C lands in slot 0.
      shots_[i] = shots_.back();
      shots_.pop_back();
      continue;
    }
    b.Update(shots_[i].voice, Params(shots_[i].scale, false));
    ++i;
  }
}

// Unlike Stop, this gives up the main voice too, so a later Play has to open a new one.
void AudioSource::ReleaseVoices() {
  if (audio::Backend* b = backend()) {
    if (main_) b->Close(main_);
    for (const Shot& s : shots_) b->Close(s.voice);
  }
  main_ = audio::kNoVoice;
  shots_.clear();
  bound_.reset();
}

VARNOK_COMPONENT(AudioSource, engine::Component) {
  t.Field("clip", &AudioSource::clip);
  t.Field("volume", &AudioSource::volume);
  t.Field("pitch", &AudioSource::pitch);
  t.Field("loop", &AudioSource::loop);
  t.Field("playOnAwake", &AudioSource::playOnAwake);
  t.Field("mute", &AudioSource::mute);
  t.Field("spatial", &AudioSource::spatial);
  t.Field("minDistance", &AudioSource::minDistance);
  t.Field("maxDistance", &AudioSource::maxDistance);
  t.Handler("Play", &AudioSource::Play);
  t.Handler("Pause", &AudioSource::Pause);
  t.Handler("UnPause", &AudioSource::UnPause);
  t.Handler("Stop", &AudioSource::Stop);
}

VARNOK_COMPONENT(AudioListener, engine::Component) {}

// Uses the same list as the class declaration, so a static added there is covered here too.
VARNOK_STATICS_FROM_LIST(AudioListener, VARNOK_AUDIO_LISTENER_STATICS)

VARNOK_STATICS(AudioClip) { s.Reset(&AudioClip::ResetStatics); }

}  // namespace engine
