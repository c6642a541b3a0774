/*
 * Connects the sources and listeners of a world to one audio backend. Components are listed as
 * they are created and dropped when destroyed; at the end of each frame the listener is placed,
 * every source is synced, and the backend is advanced last.
 */
#include "engine/audio/audio_system.h"

#include <algorithm>

#include "engine/audio/audio_source.h"
#include "engine/core/frame_order.h"
#include "engine/core/log.h"
#include "engine/core/time.h"

namespace engine {

AudioSystem::AudioSystem(World& world) : world_(world) {
  // Headless runs must repeat exactly and never make noise, so they never touch a device.
  if (!world.headless()) backend_ = audio::MakeOpenAlBackend();
  // Also reached when no output device could be set up, so `backend_` is set either way.
  if (!backend_) backend_ = audio::MakeSilentBackend();
}

AudioSystem::~AudioSystem() {
  for (AudioSource* s : sources_) {
    // Voices are closed first because that goes through `system_`; clearing it then keeps the
    // source's destructor from calling a dead system.
    s->ReleaseVoices();
    s->system_ = nullptr;
  }
}

void AudioSystem::ComponentCreated(Component& c) {
  if (auto* s = dynamic_cast<AudioSource*>(&c)) {
    s->system_ = this;
    sources_.push_back(s);
  } else if (auto* l = dynamic_cast<AudioListener*>(&c)) {
    listeners_.push_back(l);
  }
}

void AudioSystem::ComponentDestroyed(Component& c) {
  if (auto* s = dynamic_cast<AudioSource*>(&c)) {
    Forget(*s);
  } else if (auto* l = dynamic_cast<AudioListener*>(&c)) {
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), l), listeners_.end());
  }
}

void AudioSystem::Forget(AudioSource& s) {
  // Makes a second call harmless: ComponentDestroyed and the source's destructor can both come
  // here.
  if (s.system_ != this) return;
  s.ReleaseVoices();
  s.system_ = nullptr;
  sources_.erase(std::remove(sources_.begin(), sources_.end(), &s), sources_.end());
}

void AudioSystem::EndFrame() {
  // The first live listener is the ear; without one we hear from the origin.
  Vec3 position(0, 0, 0), forward(0, 0, 1), up(0, 1, 0);
  for (AudioListener* l : listeners_) {
    if (!l->isActiveAndEnabled()) continue;
    const Transform& t = l->transform();
    position = t.position();
    forward = t.forward();
    up = t.up();
    break;
  }
  backend_->SetListener(position, forward, up, std::max(0.0f, AudioListener::volume));
  for (AudioSource* s : sources_) s->Sync();
  backend_->Advance(Time::unscaledDeltaTime);
}

VARNOK_SYSTEM(AudioSystem, frame_order::kAudio);

}  // namespace engine
