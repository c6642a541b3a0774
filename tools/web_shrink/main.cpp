// varnok_shrink_image SIDE IN OUT: writes IN, a PNG, to OUT scaled down so that neither side exceeds
// SIDE texels, as a PNG with IN's channels. The browser build's package uses it for the large ground
// pictures, whose full size the desktop keeps: a phone's download matters more than their last detail.
// An image already small enough is copied unchanged, so its bytes stay exactly the desktop's.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#include <stb/stb_image.h>
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
#include <stb/stb_image_resize.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: varnok_shrink_image SIDE IN.png OUT.png\n");
    return 2;
  }
  const std::string in = argv[2], out = argv[3];
  char* end = nullptr;
  const long side = std::strtol(argv[1], &end, 10);
  if (end == argv[1] || *end != '\0' || side < 1 || side > 16384) {
    std::fprintf(stderr, "varnok_shrink_image: SIDE must be a whole number from 1 to 16384, got \"%s\"\n", argv[1]);
    return 2;
  }
  int w = 0, h = 0, channels = 0;
  unsigned char* pixels = stbi_load(in.c_str(), &w, &h, &channels, 0);
  if (!pixels) {
    std::fprintf(stderr, "varnok_shrink_image: cannot read %s: %s\n", in.c_str(), stbi_failure_reason());
    return 1;
  }
  std::error_code ec;
  if (w <= side && h <= side) {
    stbi_image_free(pixels);
    fs::copy_file(in, out, fs::copy_options::overwrite_existing, ec);
    if (ec) std::fprintf(stderr, "varnok_shrink_image: cannot write %s: %s\n", out.c_str(), ec.message().c_str());
    return ec ? 1 : 0;
  }
  // The longer side becomes SIDE; the other keeps the aspect, never below one texel.
  const double scale = static_cast<double>(side) / std::max(w, h);
  const int nw = std::max(1, static_cast<int>(w * scale + 0.5));
  const int nh = std::max(1, static_cast<int>(h * scale + 0.5));
  std::vector<unsigned char> scaled(static_cast<size_t>(nw) * nh * channels);
  // The pictures are colours as seen (sRGB), so they are averaged as light, not as numbers; an alpha
  // channel, where there is one, is the last.
  const int alpha = channels == 2 || channels == 4 ? channels - 1 : STBIR_ALPHA_CHANNEL_NONE;
  const int ok = stbir_resize_uint8_srgb(pixels, w, h, 0, scaled.data(), nw, nh, 0, channels, alpha, 0);
  stbi_image_free(pixels);
  if (!ok) {
    std::fprintf(stderr, "varnok_shrink_image: cannot scale %s\n", in.c_str());
    return 1;
  }
  // Written beside the target first, so a failed run never leaves a half-written picture under its name.
  const std::string partial = out + ".partial";
  if (!stbi_write_png(partial.c_str(), nw, nh, channels, scaled.data(), nw * channels)) {
    std::fprintf(stderr, "varnok_shrink_image: cannot write %s\n", partial.c_str());
    fs::remove(partial, ec);
    return 1;
  }
  fs::rename(partial, out, ec);
  if (ec) {
    std::fprintf(stderr, "varnok_shrink_image: cannot write %s: %s\n", out.c_str(), ec.message().c_str());
    fs::remove(partial, ec);
    return 1;
  }
  return 0;
}
