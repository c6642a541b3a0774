#pragma once
// SDL's side of input: turns SDL events into Input's queued events and the world's quit, focus
// and screen size. The only file of the input module that includes SDL.
#include <cstdint>
#include <map>
#include <memory>

namespace engine {

class World;

class SdlInput {
 public:
  SdlInput();
  ~SdlInput();
  bool ok() const { return ok_; }
  void Poll(World& world);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  bool ok_ = false;
};

}  // namespace engine
