/*
 * Turns image files into pixels or heights and writes pixels back as PNG, using stb_image on bytes
 * already in memory. LoadImageFile chains ReadFileBytes, which caps the size, into DecodeImage;
 * height maps go through DecodeHeights instead, which keeps one channel as floats. Failures come
 * back as false with a message in `error`.
 */
#include "engine/render/image_io.h"

#include "engine/core/scene.h"

// Implementations kept private to this file so no other module's copy of stb can clash with ours.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace engine::render {

bool DecodeImage(const std::vector<uint8_t>& bytes, Image& out, std::string& error) {
  int w = 0, h = 0, n = 0;
  // The final 4 makes stb expand the picture to RGBA; n gets the file's own channel count and is
  // not used.
  stbi_uc* data = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &n, 4);
  if (!data) {
    error = stbi_failure_reason() ? stbi_failure_reason() : "cannot decode";
    return false;
  }
  // Reached only after a successful decode, so a failure leaves `out` as it was.
  out.width = w;
  out.height = h;
  out.rgba.assign(data, data + static_cast<size_t>(w) * h * 4);
  stbi_image_free(data);
  return true;
}

bool DecodeHeights(const std::vector<uint8_t>& bytes, int& width, int& height, std::vector<float>& out,
                   std::string& error) {
  int n = 0;
  const int len = static_cast<int>(bytes.size());
  // The 8-bit loader would cut heights to 256 steps. Both paths scale full white to 1: 65535 /
  // 65535 here, 255 / 255 below.
  if (stbi_is_16_bit_from_memory(bytes.data(), len)) {
    stbi_us* data = stbi_load_16_from_memory(bytes.data(), len, &width, &height, &n, 1);
    if (!data) {
      error = stbi_failure_reason() ? stbi_failure_reason() : "cannot decode";
      return false;
    }
    out.resize(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < out.size(); ++i) out[i] = data[i] / 65535.0f;
    stbi_image_free(data);
    return true;
  }
  stbi_uc* data = stbi_load_from_memory(bytes.data(), len, &width, &height, &n, 1);
  if (!data) {
    error = stbi_failure_reason() ? stbi_failure_reason() : "cannot decode";
    return false;
  }
  out.resize(static_cast<size_t>(width) * height);
  for (size_t i = 0; i < out.size(); ++i) out[i] = data[i] / 255.0f;
  stbi_image_free(data);
  return true;
}

bool ReadFileBytes(const std::string& path, size_t maxBytes, std::vector<uint8_t>& out, std::string& error) {
  std::string bytes;
  if (!Assets::ReadFile(path, maxBytes, bytes, &error)) return false;
  out.assign(bytes.begin(), bytes.end());
  return true;
}

bool LoadImageFile(const std::string& path, Image& out, std::string& error) {
  std::vector<uint8_t> bytes;
  if (!ReadFileBytes(path, kMaxImageFileBytes, bytes, error)) return false;
  if (!DecodeImage(bytes, out, error)) {
    // Only decode errors get the path put in front; a read error is passed on as ReadFileBytes
    // gave it.
    error = path + ": " + error;
    return false;
  }
  return true;
}

bool WritePng(const std::string& path, const Image& image, std::string& error) {
  // stb reads width * height * 4 bytes without knowing the vector's size, so a 2x2 image must hold
  // at least 16.
  if (image.width <= 0 || image.height <= 0 ||
      image.rgba.size() < static_cast<size_t>(image.width) * image.height * 4) {
    error = "empty image";
    return false;
  }
  if (!stbi_write_png(path.c_str(), image.width, image.height, 4, image.rgba.data(), image.width * 4)) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace engine::render
