#pragma once
// The world's audio: picks the backend (OpenAL on a device, silent when headless or when no
// device opens), keeps the listener on its object and moves every source on at the end of the
// frame, in real (unscaled) time like a loudspeaker would.
#include <memory>
#include <vector>

#include "engine/audio/audio_backend.h"
#include "engine/core/world.h"

namespace engine {

class AudioSource;
class AudioListener;

class AudioSystem : public System {
 public:
  explicit AudioSystem(World& world);
  ~AudioSystem() override;

  audio::Backend& backend() { return *backend_; }
  const char* backendName() const { return backend_->name(); }

  void EndFrame() override;
  void ComponentCreated(Component& c) override;
  void ComponentDestroyed(Component& c) override;

 private:
  friend class AudioSource;
  void Forget(AudioSource& s);

  World& world_;
  std::unique_ptr<audio::Backend> backend_;
  std::vector<AudioSource*> sources_;
  std::vector<AudioListener*> listeners_;
};

}  // namespace engine
