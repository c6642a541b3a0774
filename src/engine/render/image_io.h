#pragma once
// PNG in and out for textures, height maps and screenshots.
#include <cstdint>
#include <string>
#include <vector>

namespace engine::render {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // rows top to bottom, 4 bytes a pixel
  const uint8_t* Pixel(int x, int y) const { return rgba.data() + (static_cast<size_t>(y) * width + x) * 4; }
};

// Decodes PNG (or any format stb_image knows) bytes to RGBA8. False with `error` on bad data.
bool DecodeImage(const std::vector<uint8_t>& bytes, Image& out, std::string& error);
// 16-bit grey PNGs keep their precision here (height maps); values 0..1.
bool DecodeHeights(const std::vector<uint8_t>& bytes, int& width, int& height, std::vector<float>& out,
                   std::string& error);
// A picture or height map file of at most `maxBytes`, read through the guarded reader.
bool ReadFileBytes(const std::string& path, size_t maxBytes, std::vector<uint8_t>& out, std::string& error);
// Textures of the game are a few megabytes at most; a bigger file is refused before it is read.
constexpr size_t kMaxImageFileBytes = size_t{64} << 20;
bool LoadImageFile(const std::string& path, Image& out, std::string& error);
// Writes RGBA8 rows (top to bottom) as a PNG.
bool WritePng(const std::string& path, const Image& image, std::string& error);

}  // namespace engine::render
