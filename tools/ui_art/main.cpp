// varnok_ui_art OUTDIR: draws the interface pictures (stars, the steering wheel, the tachometer's
// dial, the button icons, the soft dot particles are drawn with) into OUTDIR/ui/ as PNG, then
// OUTDIR/ui/.stamp. Every picture is a few shapes measured per pixel with 4 x 4 samples, so
// edges are smooth at any size they are shown at.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace {

constexpr float kPi = 3.14159265f;

struct Rgba {
  float r = 0, g = 0, b = 0, a = 0;
};

// What covers one sample point (x, y in 0..1, y down): a colour with its own opacity.
using Shader = std::function<Rgba(float x, float y)>;

bool Write(const std::filesystem::path& path, int size, const Shader& shade) {
  std::vector<unsigned char> px(static_cast<size_t>(size) * size * 4, 0);
  for (int py = 0; py < size; ++py)
    for (int pxi = 0; pxi < size; ++pxi) {
      float r = 0, g = 0, b = 0, a = 0;
      for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) {
          const Rgba c = shade((pxi + (sx + 0.5f) / 4) / size, (py + (sy + 0.5f) / 4) / size);
          r += c.r * c.a;
          g += c.g * c.a;
          b += c.b * c.a;
          a += c.a;
        }
      unsigned char* p = &px[(static_cast<size_t>(py) * size + pxi) * 4];
      // Colour unpremultiplied, so a tinted picture keeps its colour right to its soft edge.
      const float inv = a > 0 ? 1.0f / a : 0;
      const float c[4] = {r * inv, g * inv, b * inv, a / 16};
      for (int k = 0; k < 4; ++k) p[k] = static_cast<unsigned char>(std::lround(255 * std::clamp(c[k], 0.0f, 1.0f)));
    }
  return stbi_write_png(path.c_str(), size, size, 4, px.data(), size * 4) != 0;
}

Rgba Over(const Rgba& top, const Rgba& under) {
  const float a = top.a + under.a * (1 - top.a);
  if (a <= 0) return {};
  auto mix = [&](float t, float u) { return (t * top.a + u * under.a * (1 - top.a)) / a; };
  return {mix(top.r, under.r), mix(top.g, under.g), mix(top.b, under.b), a};
}

Rgba Grey(float v, float a = 1) { return {v, v, v, a}; }

// Signed distance to a five-pointed star centred at (0.5, 0.52): negative inside.
float StarDistance(float x, float y, float outer, float inner) {
  const float dx = x - 0.5f, dy = y - 0.53f;
  float ang = std::atan2(dx, -dy);  // 0 at the top point, clockwise
  const float seg = 2 * kPi / 10;
  ang = std::fmod(ang + 2 * kPi, 2 * seg);
  if (ang > seg) ang = 2 * seg - ang;  // mirror into one half-point
  const float rad = std::hypot(dx, dy);
  // The edge from the point (angle 0, outer) to the notch (angle seg, inner), in polar terms.
  const float px = rad * std::sin(ang), py = rad * std::cos(ang);
  const float ax = 0, ay = outer, bx = inner * std::sin(seg), by = inner * std::cos(seg);
  const float ex = bx - ax, ey = by - ay;
  // Inside lies towards the centre from the edge.
  const float cross = ex * (py - ay) - ey * (px - ax);
  const float len = std::hypot(ex, ey);
  return cross / len;
}

// Stars are drawn pale so the element's colour tints them: gold when earned, grey when not.
Rgba Star(float x, float y) {
  const float d = StarDistance(x, y, 0.47f, 0.2f);
  if (d > 0) return {};
  const float shade = 1.0f - 0.22f * y;
  if (d > -0.045f) return Grey(0.45f);  // the outline
  // A highlight along the upper left faces.
  const float lit = (x < 0.5f && y < 0.55f) ? 0.08f : 0.0f;
  return Grey(std::min(1.0f, shade + lit));
}

// Distance from p to the segment a-b.
float Segment(float px, float py, float ax, float ay, float bx, float by) {
  const float ex = bx - ax, ey = by - ay;
  const float t = std::clamp(((px - ax) * ex + (py - ay) * ey) / (ex * ex + ey * ey), 0.0f, 1.0f);
  return std::hypot(px - (ax + t * ex), py - (ay + t * ey));
}

// A three-spoke wheel seen from the driver's seat, its top marked so a turn reads at a glance.
Rgba Wheel(float x, float y) {
  const float dx = x - 0.5f, dy = y - 0.5f, r = std::hypot(dx, dy);
  if (r > 0.49f) return {};
  if (r > 0.37f) {
    const float ang = std::atan2(dx, -dy);
    if (std::fabs(ang) < 0.16f) return {0.95f, 0.42f, 0.12f, 1};  // the top marker
    // Rounded rim: lighter towards its middle, grip ridges on the sides.
    const float across = 1 - std::fabs((r - 0.43f) / 0.06f);
    const float ridge = std::fabs(std::fabs(ang) - kPi / 2) < 0.5f && std::fmod(std::fabs(ang) * 40, 2.0f) < 0.7f;
    return Grey(0.16f + 0.22f * across - 0.05f * ridge);
  }
  if (r < 0.11f) return r < 0.075f ? Grey(0.5f) : Grey(0.28f);  // the hub and its boss
  const float spoke = std::min({Segment(x, y, 0.5f, 0.5f, 0.12f, 0.55f), Segment(x, y, 0.5f, 0.5f, 0.88f, 0.55f),
                                Segment(x, y, 0.5f, 0.5f, 0.5f, 0.9f)});
  if (spoke < 0.045f) return Grey(0.36f - 2.0f * spoke);
  return {};
}

// The tachometer face: the needle turns clockwise from straight up through 200 degrees.
Rgba Dial(float x, float y) {
  const float dx = x - 0.5f, dy = y - 0.5f, r = std::hypot(dx, dy);
  if (r > 0.5f) return {};
  Rgba c = r > 0.47f ? Grey(0.45f) : Rgba{0.08f, 0.09f, 0.11f, 0.95f};
  float deg = std::atan2(dx, -dy) * 180 / kPi;  // clockwise from up
  if (deg < -90) deg += 360;                     // the sweep runs past straight down
  const float sweep = 200;
  if (deg >= -1 && deg <= sweep + 1) {
    if (deg >= 170 && r > 0.36f && r < 0.45f) c = Over({0.85f, 0.12f, 0.08f, 0.9f}, c);  // the red zone
    const float major = std::fabs(std::remainder(deg, 25.0f));
    const float minor = std::fabs(std::remainder(deg, 12.5f));
    if (major * r * kPi / 180 < 0.012f && r > 0.33f && r < 0.46f) c = Grey(0.95f);
    else if (minor * r * kPi / 180 < 0.007f && r > 0.39f && r < 0.46f) c = Grey(0.75f);
  }
  return c;
}

Rgba RoundedBar(float x, float y, float x0, float x1, float y0, float y1, float rad, const Rgba& c) {
  const float cx = std::clamp(x, x0 + rad, x1 - rad), cy = std::clamp(y, y0 + rad, y1 - rad);
  return std::hypot(x - cx, y - cy) <= rad ? c : Rgba{};
}

Rgba Pause(float x, float y) {
  const Rgba white = Grey(1);
  return Over(RoundedBar(x, y, 0.26f, 0.42f, 0.2f, 0.8f, 0.05f, white),
              RoundedBar(x, y, 0.58f, 0.74f, 0.2f, 0.8f, 0.05f, white));
}

Rgba Camera(float x, float y) {
  const Rgba white = Grey(1);
  const float lens = std::hypot(x - 0.5f, y - 0.56f);
  if (lens < 0.1f) return {};  // the lens shows through
  if (lens < 0.15f) return white;
  if (lens < 0.19f) return {};
  return Over(RoundedBar(x, y, 0.12f, 0.88f, 0.3f, 0.8f, 0.07f, white),
              RoundedBar(x, y, 0.36f, 0.6f, 0.2f, 0.34f, 0.03f, white));
}

// Back: an arrow turning round to the left, not a plain "previous" chevron.
Rgba Back(float x, float y) {
  const Rgba white = Grey(1);
  const float dx = x - 0.55f, dy = y - 0.55f, r = std::hypot(dx, dy);
  // The curve: the upper half and the right side of a ring.
  const bool onCurve = r > 0.17f && r < 0.27f && (dy < 0 || dx > 0) && !(dx < 0 && dy > 0);
  if (onCurve && x > 0.3f) return white;
  // The head at the curve's left end, pointing left.
  const float hx = 0.18f, hy = 0.33f;
  const float u = x - hx, v = std::fabs(y - hy);
  if (u >= 0 && u < 0.2f && v < u * 0.9f && x < 0.39f) return white;
  return {};
}

// A padlock: a shackle over a rounded body with its keyhole.
Rgba Padlock(float x, float y) {
  const Rgba white = Grey(1);
  const float kx = x - 0.5f, ky = y - 0.62f;
  if (std::hypot(kx, ky) < 0.06f || (std::fabs(kx) < 0.025f && ky > 0 && ky < 0.13f)) return {};
  const Rgba body = RoundedBar(x, y, 0.2f, 0.8f, 0.42f, 0.88f, 0.07f, white);
  if (body.a > 0) return body;
  const float r = std::hypot(x - 0.5f, y - 0.36f);
  if (y < 0.42f && r > 0.14f && r < 0.22f && (y < 0.36f || std::fabs(x - 0.5f) > 0.14f)) return white;
  return {};
}

// A soft round dot, opaque in the middle: what dust, mud and spray are drawn with.
Rgba Puff(float x, float y) {
  const float r = std::hypot(x - 0.5f, y - 0.5f) / 0.5f;
  if (r >= 1) return {};
  const float a = (1 - r * r) * (1 - r * r);
  return Grey(1, a);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
    return 2;
  }
  const std::filesystem::path dir = std::filesystem::path(argv[1]) / "ui";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    std::fprintf(stderr, "varnok_ui_art: cannot create %s: %s\n", dir.c_str(), ec.message().c_str());
    return 1;
  }
  struct Picture {
    const char* name;
    int size;
    Shader shade;
  };
  const Picture pictures[] = {
      {"star.png", 128, Star}, {"wheel.png", 256, Wheel},   {"dial.png", 256, Dial},
      {"pause.png", 96, Pause}, {"camera.png", 96, Camera}, {"back.png", 96, Back},
      {"puff.png", 64, Puff},   {"padlock.png", 96, Padlock},
  };
  for (const Picture& p : pictures)
    if (!Write(dir / p.name, p.size, p.shade)) {
      std::fprintf(stderr, "varnok_ui_art: cannot write %s\n", (dir / p.name).c_str());
      return 1;
    }
  FILE* stamp = std::fopen((dir / ".stamp").c_str(), "w");
  if (!stamp) return 1;
  std::fprintf(stamp, "%zu pictures\n", std::size(pictures));
  std::fclose(stamp);
  return 0;
}
