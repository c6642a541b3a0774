#pragma once
// Ids of meshes and textures that have died, kept until the GL side frees their GPU copies
// between frames; a destructor may run on any thread, the GL context lives on the main one.
#include <cstdint>
#include <mutex>
#include <vector>

namespace engine::render {

class ReleasedIds {
 public:
  void Add(uint64_t id) {
    std::lock_guard lock(mutex_);
    ids_.push_back(id);
  }
  std::vector<uint64_t> Take() {
    std::lock_guard lock(mutex_);
    std::vector<uint64_t> out;
    out.swap(ids_);
    return out;
  }

 private:
  std::mutex mutex_;
  std::vector<uint64_t> ids_;
};

}  // namespace engine::render
