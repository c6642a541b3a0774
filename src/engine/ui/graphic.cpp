/*
 * Turns image components into textured or plain triangles on an ImGui draw list. Both Draw methods
 * resolve their texture, pack the tinted colour, stop if its alpha packs to zero, keep the texture
 * for the frame, and then emit geometry. Shapes are worked out in the component's local rectangle,
 * where y grows upwards, and each point goes through ctx.toScreen just before it is written. Draw
 * lists hold only raw texture pointers, so a shared list owns the textures until
 * ReleaseFrameTextures, which must wait until the frame's lists have been rendered.
 */
#include "engine/ui/graphic.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/render/texture.h"

namespace engine::ui {
namespace {

// One entry is added per drawn image, so a texture used twice appears twice; that costs only a
// reference count.
std::vector<std::shared_ptr<Texture>>& FrameTextures() {
  static std::vector<std::shared_ptr<Texture>> keep;
  return keep;
}

ImVec2 V(Vec2 v) { return ImVec2(v.x, v.y); }

// Texture coordinates of a point of the rectangle (rows top to bottom in the texture).
Vec2 UvOf(const Rect& r, Vec2 p, const Vec4& uvRect = Vec4(0, 0, 1, 1)) {
  // A rectangle with no width or height maps to coordinate 0 instead of dividing by zero.
  const float u = r.width != 0 ? (p.x - r.x) / r.width : 0;
  // Flipped because local y grows upwards: with y = 10 and height = 20, the top edge at 30 gives v
  // = 0 and the bottom edge at 10 gives v = 1.
  const float v = r.height != 0 ? 1.0f - (p.y - r.y) / r.height : 0;
  return Vec2(uvRect.x + u * uvRect.z, uvRect.y + v * uvRect.w);
}

// Shrinks one side and centres the result. A 64x64 texture in a 200x100 rectangle has want = 1 and
// have = 2, so the width becomes 100 and x moves right by 50. The early return also keeps both
// divisions away from zero.
Rect PreserveAspect(const Rect& r, Texture* t) {
  if (!t || t->width() <= 0 || t->height() <= 0 || r.width <= 0 || r.height <= 0) return r;
  const float want = static_cast<float>(t->width()) / static_cast<float>(t->height());
  const float have = r.width / r.height;
  Rect out = r;
  if (have > want) {
    out.width = r.height * want;
    out.x = r.x + (r.width - out.width) * 0.5f;
  } else {
    out.height = r.width / want;
    out.y = r.y + (r.height - out.height) * 0.5f;
  }
  return out;
}

// A point on the rectangle's border in direction `angle` (radians, 0 = right, anticlockwise).
Vec2 BorderPoint(const Rect& r, float angle) {
  const Vec2 c = r.center();
  const Vec2 d(std::cos(angle), std::sin(angle));
  const float hw = r.width * 0.5f, hh = r.height * 0.5f;
  // Distances along the direction to the vertical and the horizontal sides; the smaller one is hit
  // first. A direction almost parallel to a side gets a huge distance, so the other side decides.
  const float tx = std::fabs(d.x) > 1e-6f ? hw / std::fabs(d.x) : 1e30f;
  const float ty = std::fabs(d.y) > 1e-6f ? hh / std::fabs(d.y) : 1e30f;
  return c + d * std::min(tx, ty);
}

void DrawRadial(const DrawContext& ctx, Texture* tex, const Rect& r, float fill, int origin, bool clockwise,
                unsigned col) {
  fill = math::Clamp01(fill);
  if (fill <= 0) return;
  constexpr float kTau = 2.0f * math::kPi;
  // Origins 0 to 3 start at the bottom, right, top and left; other values are clamped into that
  // range.
  static constexpr float kOriginAngle[] = {-0.5f * math::kPi, 0.0f, 0.5f * math::kPi, math::kPi};
  const float start = kOriginAngle[std::clamp(origin, 0, 3)];
  const float sweep = fill * kTau * (clockwise ? -1.0f : 1.0f);
  // The sector's edge points plus every corner inside it: consecutive points then share a side,
  // so the fan of triangles covers exactly the filled part.
  float angles[8];
  int n = 0;
  angles[n++] = 0;
  const float hw = r.width * 0.5f, hh = r.height * 0.5f;
  const float corner[4] = {std::atan2(hh, hw), std::atan2(hh, -hw), std::atan2(-hh, -hw), std::atan2(-hh, hw)};
  for (float ca : corner) {
    // Example: a quarter fill of a square from the bottom, anticlockwise, starts at -90 degrees.
    // The corners lie at 135, 225, 315 and 45 degrees from there, so only the last is inside the
    // sweep and the angles become 0, 45, 90: two triangles.
    float rel = ca - start;  // corner's angle from the start, in the sweep's direction
    if (clockwise) rel = -rel;
    rel = std::fmod(rel, kTau);
    if (rel < 0) rel += kTau;
    // A corner exactly on the start or end is left out, as it would only add a triangle of no
    // area.
    if (rel > 0 && rel < std::fabs(sweep)) angles[n++] = rel;
  }
  angles[n++] = std::fabs(sweep);
  for (int i = 1; i < n; ++i)  // at most six: insertion sort
    for (int j = i; j > 0 && angles[j - 1] > angles[j]; --j) std::swap(angles[j - 1], angles[j]);
  const Vec2 centre = r.center();
  ImDrawList* list = ctx.list;
  // The texture is set before reserving, because a change of texture can open a new draw command
  // and the reserved indices are counted on the current one.
  list->PushTextureID(TextureIdFor(tex));
  const ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;
  auto vtx = [&](Vec2 local) {
    const ImVec2 uv = tex ? V(UvOf(r, local)) : white;
    list->PrimWriteVtx(V(ctx.toScreen.Apply(local)), uv, col);
  };
  const int tris = n - 1;
  // Reserves exactly what the loop writes, three vertices and three indices per triangle; the two
  // must change together.
  list->PrimReserve(tris * 3, tris * 3);
  for (int i = 0; i < tris; ++i) {
    // Read before the vertices are written, since each PrimWriteVtx advances the index.
    const auto base = static_cast<ImDrawIdx>(list->_VtxCurrentIdx);
    const float a0 = start + (clockwise ? -angles[i] : angles[i]);
    const float a1 = start + (clockwise ? -angles[i + 1] : angles[i + 1]);
    vtx(centre);
    vtx(BorderPoint(r, a0));
    vtx(BorderPoint(r, a1));
    list->PrimWriteIdx(base);
    list->PrimWriteIdx(static_cast<ImDrawIdx>(base + 1));
    list->PrimWriteIdx(static_cast<ImDrawIdx>(base + 2));
  }
  list->PopTextureID();
}

// Texture coordinates come from `full`, not `r`, so a partial fill crops the picture instead of
// squeezing it: the left 50 of 200 units shows u from 0 to 0.25.
void DrawLocalRect(const DrawContext& ctx, Texture* tex, const Rect& r, const Rect& full, const Vec4& uvRect,
                   unsigned col) {
  const Vec2 local[4] = {r.min(), Vec2(r.x, r.y + r.height), r.max(), Vec2(r.x + r.width, r.y)};
  Vec2 screen[4], uv[4];
  for (int i = 0; i < 4; ++i) {
    screen[i] = ctx.toScreen.Apply(local[i]);
    uv[i] = UvOf(full, local[i], uvRect);
  }
  DrawQuad(ctx.list, tex, screen, uv, col);
}

}  // namespace

unsigned PackColor(const Color& c) {
  return ImGui::ColorConvertFloat4ToU32(
      ImVec4(math::Clamp01(c.r), math::Clamp01(c.g), math::Clamp01(c.b), math::Clamp01(c.a)));
}

void* TextureIdFor(Texture* texture) {
  // The renderer tells the two apart: the atlas's id is the one it set on io.Fonts.
  return texture ? static_cast<void*>(texture) : ImGui::GetIO().Fonts->TexID;
}

void DrawQuad(ImDrawList* list, Texture* texture, const Vec2 c[4], const Vec2 uv[4], unsigned color) {
  if ((color & IM_COL32_A_MASK) == 0) return;
  list->PushTextureID(TextureIdFor(texture));
  list->PrimReserve(6, 4);
  if (texture) {
    list->PrimQuadUV(V(c[0]), V(c[1]), V(c[2]), V(c[3]), V(uv[0]), V(uv[1]), V(uv[2]), V(uv[3]), color);
  } else {
    // All four corners sample the atlas's white pixel, leaving the vertex colour unchanged.
    const ImVec2 w = ImGui::GetIO().Fonts->TexUvWhitePixel;
    list->PrimQuadUV(V(c[0]), V(c[1]), V(c[2]), V(c[3]), w, w, w, w, color);
  }
  list->PopTextureID();
}

void KeepForThisFrame(const std::shared_ptr<Texture>& texture) {
  if (texture) FrameTextures().push_back(texture);
}

void ReleaseFrameTextures() { FrameTextures().clear(); }

// Products are not clamped here; PackColor does that. Alphas of 0.5 for colour, tint and group
// give 0.125.
Color Graphic::DrawColor(float groupAlpha) const {
  return Color{color.r * tint.r, color.g * tint.g, color.b * tint.b, color.a * tint.a * groupAlpha};
}

// ---- Image --------------------------------------------------------------------------------------

void Image::SetTexture(std::shared_ptr<Texture> texture) {
  texture_ = std::move(texture);
  // Passing null hands control back to `sprite`, and clearing `loaded_` makes texture() load it
  // again.
  fromCode_ = texture_ != nullptr;
  loaded_.clear();
}

Texture* Image::texture() {
  // Comparing names on each call picks up a changed `sprite` at the next draw, unless a texture
  // set from code takes precedence.
  if (!fromCode_ && loaded_ != sprite) {
    loaded_ = sprite;  // a failed load is remembered too, so it is reported once
    texture_ = sprite.empty() ? nullptr : std::shared_ptr<Texture>(Texture2D::Load(sprite, false));
  }
  return texture_.get();
}

void Image::Draw(const DrawContext& ctx) {
  Texture* tex = texture();
  const unsigned col = PackColor(DrawColor(ctx.alpha));
  if ((col & IM_COL32_A_MASK) == 0) return;
  KeepForThisFrame(texture_);
  const Rect full = preserveAspect ? PreserveAspect(ctx.rect, tex) : ctx.rect;
  const Vec4 uvAll(0, 0, 1, 1);
  if (imageType != Filled) {
    if (!tex && cornerRadius > 0) {
      const Vec2 a = ctx.toScreen.Apply(full.min()), b = ctx.toScreen.Apply(full.max());
      const Vec2 side = ctx.toScreen.Apply(Vec2(full.x, full.y + full.height));
      // AddRectFilled can only draw upright rectangles, so the left edge must stay vertical on
      // screen to within half a pixel; otherwise a square-cornered quad is drawn below.
      if (std::fabs(side.x - a.x) < 0.5f) {
        const ImVec2 lo(std::min(a.x, b.x), std::min(a.y, b.y)), hi(std::max(a.x, b.x), std::max(a.y, b.y));
        // The radius is capped at half the shorter side: 20 units at 2 pixels each is 40, but a
        // 100x60 pixel box gets 30.
        const float r = std::min(cornerRadius * ctx.unitsToPixels, 0.5f * std::min(hi.x - lo.x, hi.y - lo.y));
        ctx.list->AddRectFilled(lo, hi, col, r);
        return;
      }
    }
    DrawLocalRect(ctx, tex, full, full, uvAll, col);
    return;
  }
  const float f = math::Clamp01(fillAmount);
  if (fillMethod == Radial360) {
    DrawRadial(ctx, tex, full, f, fillOrigin, fillClockwise, col);
    return;
  }
  Rect part = full;
  if (fillMethod == Horizontal) {
    part.width = full.width * f;
    // Origin 1 fills from the right: with a width of 200 and a fill of 0.25, the part is 50 wide
    // and starts 150 in.
    if (fillOrigin == 1) part.x = full.x + full.width - part.width;
  } else {
    part.height = full.height * f;
    if (fillOrigin == 1) part.y = full.y + full.height - part.height;
  }
  if (part.width <= 0 || part.height <= 0) return;
  DrawLocalRect(ctx, tex, part, full, uvAll, col);
}

// ---- RawImage -----------------------------------------------------------------------------------

Texture* RawImage::texture() {
  if (!textureAsset.empty() && loadedAsset_ != textureAsset) {
    // Remembered before loading, so a failed asset is not tried again on every draw.
    loadedAsset_ = textureAsset;
    texture_ = Texture2D::Load(textureAsset, false);
  }
  return texture_.get();
}

void RawImage::Draw(const DrawContext& ctx) {
  Texture* tex = texture();
  const unsigned col = PackColor(DrawColor(ctx.alpha));
  if ((col & IM_COL32_A_MASK) == 0) return;
  KeepForThisFrame(texture_);
  // `uvRect` is offset then size, so (0.5, 0, 0.5, 1) shows the right half of the texture.
  DrawLocalRect(ctx, tex, ctx.rect, ctx.rect, uvRect, col);
}

VARNOK_COMPONENT(Graphic, engine::Component) {
  t.Field("color", &Graphic::color);
  t.Field("raycastTarget", &Graphic::raycastTarget);
}

VARNOK_COMPONENT(Image, Graphic) {
  t.Field("sprite", &Image::sprite);
  t.Field("imageType", &Image::imageType);
  t.Field("fillMethod", &Image::fillMethod);
  t.Field("fillAmount", &Image::fillAmount);
  t.Field("fillOrigin", &Image::fillOrigin);
  t.Field("fillClockwise", &Image::fillClockwise);
  t.Field("preserveAspect", &Image::preserveAspect);
  t.Field("cornerRadius", &Image::cornerRadius);
}

VARNOK_COMPONENT(RawImage, Graphic) {
  t.Field("texture", &RawImage::textureAsset);
  t.Field("uvRect", &RawImage::uvRect);
}

VARNOK_COMPONENT(RectMask2D, engine::Component) {}

}  // namespace engine::ui
