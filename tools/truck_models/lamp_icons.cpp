// The headlight button's two pictures: a headlamp seen side on, lit with its beams, or dark.
// Drawn by coverage with 4 x 4 samples per pixel, so the edges are smooth at any button size.
#include "truck_models/lamp_icons.h"

#include <cmath>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace trucks {
namespace {

constexpr int kSize = 128;

// Inside the lamp: a half disc facing left with a flat back (the lamp's glass faces the beams).
bool InLamp(float x, float y) {
  const float cx = 0.62f, cy = 0.5f, r = 0.3f;
  const float dx = x - cx, dy = y - cy;
  if (x > cx + 0.1f || std::fabs(dy) > r) return false;
  if (x >= cx) return true;
  return dx * dx + dy * dy <= r * r;
}

// One of the beams: short bars to the left of the glass, dipping a little as headlamps do.
bool InBeam(float x, float y) {
  for (int k = 0; k < 4; ++k) {
    const float y0 = 0.29f + 0.14f * k + (0.26f - x) * 0.18f;
    if (x > 0.06f && x < 0.26f && std::fabs(y - y0) < 0.028f) return true;
  }
  return false;
}

bool Write(const std::string& path, bool lit) {
  std::vector<unsigned char> px(kSize * kSize * 4, 0);
  const float on[3] = {1.0f, 0.86f, 0.32f}, off[3] = {0.55f, 0.58f, 0.62f};
  const float* c = lit ? on : off;
  for (int py = 0; py < kSize; ++py)
    for (int pxi = 0; pxi < kSize; ++pxi) {
      int lamp = 0, beam = 0;
      for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) {
          const float x = (pxi + (sx + 0.5f) / 4) / kSize, y = (py + (sy + 0.5f) / 4) / kSize;
          lamp += InLamp(x, y);
          beam += lit && InBeam(x, y);
        }
      const float a = std::min(1.0f, (lamp + beam) / 16.0f);
      unsigned char* p = &px[(py * kSize + pxi) * 4];
      for (int k = 0; k < 3; ++k) p[k] = static_cast<unsigned char>(std::lround(255 * c[k]));
      p[3] = static_cast<unsigned char>(std::lround(255 * a));
    }
  return stbi_write_png(path.c_str(), kSize, kSize, 4, px.data(), kSize * 4) != 0;
}

}  // namespace

bool WriteLampIcons(const std::filesystem::path& uiDir, std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(uiDir, ec);
  for (bool lit : {true, false}) {
    const auto path = uiDir / (lit ? "headlight_on.png" : "headlight_off.png");
    if (!Write(path.string(), lit)) {
      error = "cannot write " + path.string();
      return false;
    }
  }
  return true;
}

}  // namespace trucks
