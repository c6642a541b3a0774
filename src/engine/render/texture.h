#pragma once
// Textures: images with their whole mip chain kept in memory (so the global texture limit can
// drop the top levels at any time), and render textures that cameras and image effects draw into.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"

namespace engine {

enum class FilterMode { Point, Bilinear, Trilinear };
enum class WrapMode { Repeat, Clamp };

class Texture {
 public:
  Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;
  virtual ~Texture();

  int width() const { return width_; }
  int height() const { return height_; }
  uint64_t id() const { return id_; }
  uint64_t version() const { return version_; }
  std::string name;
  FilterMode filterMode = FilterMode::Trilinear;
  WrapMode wrapMode = WrapMode::Repeat;

  // Textures destroyed since the last call; the renderer frees their GPU copies.
  static std::vector<uint64_t> TakeReleased();

 protected:
  int width_ = 0;
  int height_ = 0;
  uint64_t version_ = 1;

 private:
  uint64_t id_;
};

struct TextureSize {
  int width = 0;
  int height = 0;
  bool operator==(const TextureSize&) const = default;
};

class Texture2D : public Texture {
 public:
  // A blank (white) texture; `mipmaps` builds the chain on Apply.
  Texture2D(int width, int height, bool mipmaps = true);

  bool mipmaps() const { return mipmaps_; }
  int mipCount() const { return static_cast<int>(levels_.size()); }
  const std::vector<uint8_t>& level(int i) const { return levels_[i]; }
  TextureSize levelSize(int i) const;

  // Level 0 as RGBA8, rows top to bottom. Apply rebuilds the smaller levels from it.
  std::vector<uint8_t>& pixels() { return levels_[0]; }
  void SetPixel(int x, int y, const Color& c);
  Color GetPixel(int x, int y, int level = 0) const;
  void Apply();

  // The level the texture limit starts from: `limit` levels dropped, never past the last one.
  // Textures without mipmaps (interface images, fonts) keep their full size whatever the limit.
  int FirstLevelFor(int limit) const;
  TextureSize SizeFor(int limit) const { return levelSize(FirstLevelFor(limit)); }

  // Mip chain sizes for a full-size image: halving down to 1 x 1.
  static int MipCountFor(int width, int height);

  // A PNG under assets/ ("textures/grass.png"), cached by name. nullptr with a log line.
  static std::shared_ptr<Texture2D> Load(std::string_view assetPath, bool mipmaps = true);
  static std::shared_ptr<Texture2D> FromRgba(int width, int height, const uint8_t* rgba, bool mipmaps = true);
  static std::shared_ptr<Texture2D> White();
  static void ClearCache();

 private:
  bool mipmaps_;
  std::vector<std::vector<uint8_t>> levels_;
};

enum class RenderTextureFormat { ARGB32, ARGBHalf, Depth };

// An off-screen target. The GPU side is made on first use by the renderer.
class RenderTexture : public Texture {
 public:
  RenderTexture(int width, int height, int depthBits = 24, RenderTextureFormat format = RenderTextureFormat::ARGB32);

  int depth() const { return depthBits_; }
  RenderTextureFormat format() const { return format_; }
  // Changing the size drops the GPU copy; the next use makes a new one.
  void Resize(int width, int height);

  // Pooled targets for image effects: give each back with ReleaseTemporary once drawn.
  static RenderTexture* GetTemporary(int width, int height, int depthBits = 0,
                                     RenderTextureFormat format = RenderTextureFormat::ARGB32);
  static void ReleaseTemporary(RenderTexture* rt);
  // Called by the renderer once a frame: free temporaries unused for a few frames are destroyed.
  static void EndFrameTemporaries();
  static void ReleaseAllTemporaries();
  static size_t temporaryCount();

 private:
  int depthBits_;
  RenderTextureFormat format_;
};

}  // namespace engine
