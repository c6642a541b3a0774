/*
 * Keeps texture pixels on the CPU side with their mip chain, caches textures loaded from files,
 * and lends out pooled render textures. Pixel edits touch the base level; Apply then rebuilds the
 * smaller levels and raises the version that marks the content as changed. Destroyed textures
 * leave their ids in a shared list for TakeReleased to collect. Temporary render textures go from
 * GetTemporary to ReleaseTemporary and are freed by EndFrameTemporaries after a few idle frames.
 */
#include "engine/render/texture.h"

#include <algorithm>
#include <atomic>
#include <unordered_map>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/render/image_io.h"
#include "engine/render/released_ids.h"

namespace engine {

namespace {
// Counting starts at 1, so 0 is not handed out; atomic because textures may be created on several
// threads.
std::atomic<uint64_t> gNextTextureId{1};
render::ReleasedIds gReleased;
}  // namespace

Texture::Texture() : id_(gNextTextureId++) {}
Texture::~Texture() { gReleased.Add(id_); }
// Empties the list, so the caller must deal with the ids it gets: they are not reported again.
std::vector<uint64_t> Texture::TakeReleased() { return gReleased.Take(); }

// Starts as opaque white. A size below 1 becomes 1, so there is at least one pixel.
Texture2D::Texture2D(int width, int height, bool mipmaps) : mipmaps_(mipmaps) {
  width_ = std::max(1, width);
  height_ = std::max(1, height);
  levels_.resize(1);
  levels_[0].assign(static_cast<size_t>(width_) * height_ * 4, 255);
  Apply();
}

// The longer side decides: 256 x 64 halves eight times to reach 1, which makes 9 levels.
int Texture2D::MipCountFor(int width, int height) {
  int n = 1;
  for (int s = std::max(width, height); s > 1; s >>= 1) ++n;
  return n;
}

// The shorter side stops at 1: level 7 of 256 x 64 is 2 x 1.
TextureSize Texture2D::levelSize(int i) const { return {std::max(1, width_ >> i), std::max(1, height_ >> i)}; }

int Texture2D::FirstLevelFor(int limit) const {
  if (!mipmaps_) return 0;
  return std::clamp(limit, 0, mipCount() - 1);
}

// Writes the base level only; until Apply runs, the smaller levels and the version still describe
// the old pixels. Points outside are ignored, whereas GetPixel clamps them to the edge.
void Texture2D::SetPixel(int x, int y, const Color& c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  uint8_t* p = levels_[0].data() + (static_cast<size_t>(y) * width_ + x) * 4;
  const float v[4] = {c.r, c.g, c.b, c.a};
  // Adding 0.5 rounds to the nearest byte: 0.5 becomes 128.
  for (int k = 0; k < 4; ++k) p[k] = static_cast<uint8_t>(std::clamp(v[k], 0.0f, 1.0f) * 255.0f + 0.5f);
}

Color Texture2D::GetPixel(int x, int y, int level) const {
  level = std::clamp(level, 0, mipCount() - 1);
  const TextureSize s = levelSize(level);
  x = std::clamp(x, 0, s.width - 1);
  y = std::clamp(y, 0, s.height - 1);
  const uint8_t* p = levels_[level].data() + (static_cast<size_t>(y) * s.width + x) * 4;
  return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

void Texture2D::Apply() {
  levels_.resize(1);
  if (mipmaps_) {
    const int count = MipCountFor(width_, height_);
    for (int i = 1; i < count; ++i) {
      const TextureSize src = levelSize(i - 1), dst = levelSize(i);
      // This reference is good only until the push_back below, which may move the levels; it is
      // taken afresh on each pass.
      const std::vector<uint8_t>& from = levels_[i - 1];
      std::vector<uint8_t> to(static_cast<size_t>(dst.width) * dst.height * 4);
      // A 2 x 2 box filter; on an odd or 1-pixel edge the last row or column is reused.
      for (int y = 0; y < dst.height; ++y)
        for (int x = 0; x < dst.width; ++x) {
          const int x0 = std::min(2 * x, src.width - 1), x1 = std::min(2 * x + 1, src.width - 1);
          const int y0 = std::min(2 * y, src.height - 1), y1 = std::min(2 * y + 1, src.height - 1);
          for (int k = 0; k < 4; ++k) {
            const int sum = from[(static_cast<size_t>(y0) * src.width + x0) * 4 + k] +
                            from[(static_cast<size_t>(y0) * src.width + x1) * 4 + k] +
                            from[(static_cast<size_t>(y1) * src.width + x0) * 4 + k] +
                            from[(static_cast<size_t>(y1) * src.width + x1) * 4 + k];
            // Adding 2 rounds to nearest: 10, 10, 11 and 11 sum to 42 and give 11. Plain division
            // would darken each level a little more.
            to[(static_cast<size_t>(y) * dst.width + x) * 4 + k] = static_cast<uint8_t>((sum + 2) / 4);
          }
        }
      levels_.push_back(std::move(to));
    }
  }
  ++version_;
}

namespace {
std::unordered_map<std::string, std::shared_ptr<Texture2D>>& Cache() {
  static std::unordered_map<std::string, std::shared_ptr<Texture2D>> cache;
  return cache;
}
}  // namespace

// `rgba` must hold four bytes for each pixel of the size after clamping. The second Apply is
// needed because the constructor built its levels from white.
std::shared_ptr<Texture2D> Texture2D::FromRgba(int width, int height, const uint8_t* rgba, bool mipmaps) {
  auto t = std::make_shared<Texture2D>(width, height, mipmaps);
  std::copy(rgba, rgba + static_cast<size_t>(t->width()) * t->height() * 4, t->pixels().begin());
  t->Apply();
  return t;
}

std::shared_ptr<Texture2D> Texture2D::Load(std::string_view assetPath, bool mipmaps) {
  // The suffix keeps the versions with and without mipmaps apart, so one path can have two
  // entries.
  const std::string key = std::string(assetPath) + (mipmaps ? "" : "#nomip");
  auto& cache = Cache();
  // The stored pointer may be null, from an earlier failure.
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  render::Image image;
  std::string error;
  std::shared_ptr<Texture2D> t;
  if (!Assets::IsAssetName(assetPath)) error = "the name is not an asset name (absolute, a step up or a NUL)";
  if (error.empty() && render::LoadImageFile(Assets::Path(assetPath), image, error)) {
    t = FromRgba(image.width, image.height, image.rgba.data(), mipmaps);
    t->name = std::string(assetPath);
  } else {
    Log::Write("Texture '" + Assets::PrintableName(assetPath) + "' cannot be loaded: " + error);
  }
  cache[key] = t;  // failures too, so a missing file is reported once
  return t;
}

// Callers share this one object, so a change to its pixels would show wherever it is used.
std::shared_ptr<Texture2D> Texture2D::White() {
  static std::shared_ptr<Texture2D> white = [] {
    auto t = std::make_shared<Texture2D>(1, 1, false);
    t->name = "white";
    return t;
  }();
  return white;
}

// Textures still held elsewhere live on; later loads read the files again, including those that
// failed before.
void Texture2D::ClearCache() { Cache().clear(); }

// ---- render textures --------------------------------------------------------------------------

RenderTexture::RenderTexture(int width, int height, int depthBits, RenderTextureFormat format)
    : depthBits_(depthBits), format_(format) {
  width_ = std::max(1, width);
  height_ = std::max(1, height);
  filterMode = FilterMode::Bilinear;
  wrapMode = WrapMode::Clamp;
}

// Changes only the recorded size and the version; an unchanged size leaves the version alone.
void RenderTexture::Resize(int width, int height) {
  width = std::max(1, width);
  height = std::max(1, height);
  if (width == width_ && height == height_) return;
  width_ = width;
  height_ = height;
  ++version_;
}

namespace {
// The pool owns the texture. Holding it by pointer keeps its address fixed when the vector grows,
// so lent pointers stay valid.
struct PoolEntry {
  std::unique_ptr<RenderTexture> rt;
  bool inUse = false;
  int idleFrames = 0;
};
std::vector<PoolEntry>& Pool() {
  static std::vector<PoolEntry> pool;
  return pool;
}
constexpr int kIdleFramesBeforeFree = 3;
}  // namespace

// Reuse needs the same size, depth and format. A reused texture comes back as its last user left
// it.
RenderTexture* RenderTexture::GetTemporary(int width, int height, int depthBits, RenderTextureFormat format) {
  width = std::max(1, width);
  height = std::max(1, height);
  for (auto& e : Pool())
    if (!e.inUse && e.rt->width() == width && e.rt->height() == height && e.rt->depth() == depthBits &&
        e.rt->format() == format) {
      e.inUse = true;
      e.idleFrames = 0;
      return e.rt.get();
    }
  Pool().push_back({std::make_unique<RenderTexture>(width, height, depthBits, format), true, 0});
  return Pool().back().rt.get();
}

// Only marks the entry free for reuse; a pointer the pool does not know is ignored.
void RenderTexture::ReleaseTemporary(RenderTexture* rt) {
  for (auto& e : Pool())
    if (e.rt.get() == rt) {
      e.inUse = false;
      e.idleFrames = 0;
      return;
    }
}

void RenderTexture::EndFrameTemporaries() {
  auto& pool = Pool();
  for (auto& e : pool)
    if (!e.inUse) ++e.idleFrames;
  // A texture released during a frame counts 1 at that frame's end and is freed when it reaches 4,
  // unless it is taken again first.
  std::erase_if(pool, [](const PoolEntry& e) { return !e.inUse && e.idleFrames > kIdleFramesBeforeFree; });
}

// Also destroys textures still in use, so no lent pointer may be used afterwards.
void RenderTexture::ReleaseAllTemporaries() { Pool().clear(); }
size_t RenderTexture::temporaryCount() { return Pool().size(); }

}  // namespace engine
