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
bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& out, std::string& error);
bool LoadImageFile(const std::string& path, Image& out, std::string& error);
// Writes RGBA8 rows (top to bottom) as a PNG.
bool WritePng(const std::string& path, const Image& image, std::string& error);

}  // namespace engine::render
