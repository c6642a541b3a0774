#pragma once
// Things the UI draws: the Graphic base (colour, hit-testing) and the images. A graphic's drawn
// colour is its `color` times the tint its button or slider gives it times the alpha of the
// canvas groups above it.
#include <memory>
#include <string>

#include "engine/core/object.h"
#include "engine/ui/rect_transform.h"

struct ImDrawList;

namespace engine {
class Texture;
class Texture2D;
}  // namespace engine

namespace engine::ui {

struct DrawContext {
  ImDrawList* list = nullptr;
  Affine2 toScreen;         // the element's own space to screen pixels
  Rect rect;                // the element's rectangle in its own space
  float alpha = 1;          // canvas groups above
  float unitsToPixels = 1;  // canvas scale, for sizes given in reference units
};

class Graphic : public Component {
 public:
  Color color = Color::White();
  bool raycastTarget = true;

  // Set by selectables' colour transitions; multiplies `color` when drawn.
  Color tint = Color::White();
  Color DrawColor(float groupAlpha) const;
  virtual void Draw(const DrawContext& ctx) = 0;
  // Where pointers hit it, in its own space; the whole rectangle unless a subclass says otherwise.
  virtual bool HitLocal(const Rect& rect, Vec2 local) const { return rect.Contains(local); }
};

class Image : public Graphic {
 public:
  enum Type { Simple = 0, Filled = 1 };
  enum FillMethod { Horizontal = 0, Vertical = 1, Radial360 = 2 };

  std::string sprite;      // asset path of the picture ("ui/wheel.png"); empty: a plain colour
  int imageType = Simple;  // "type" is taken: scene files name the component with it
  int fillMethod = Horizontal;
  float fillAmount = 1;
  // Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top. Radial: 0 bottom, 1 right, 2 top, 3 left.
  int fillOrigin = 0;
  bool fillClockwise = true;
  bool preserveAspect = false;
  // Rounds the corners of a plain-colour rectangle, in reference units; drawn square when the
  // element is turned, where a rounded box would not follow it.
  float cornerRadius = 0;

  // A picture made in code instead of `sprite`.
  void SetTexture(std::shared_ptr<Texture> texture);
  Texture* texture();  // loads `sprite` on first use; nullptr for a plain colour
  void Draw(const DrawContext& ctx) override;

 private:
  std::shared_ptr<Texture> texture_;
  std::string loaded_;  // the sprite name texture_ came from
  bool fromCode_ = false;
};

// Shows any texture as it is: a camera's render texture, a video's frames.
class RawImage : public Graphic {
 public:
  std::string textureAsset;  // optional picture from the assets
  Vec4 uvRect{0, 0, 1, 1};   // x, y, width, height in texture coordinates (y down)

  void SetTexture(std::shared_ptr<Texture> texture) {
    texture_ = std::move(texture);
    loadedAsset_.clear();
  }
  Texture* texture();
  void Draw(const DrawContext& ctx) override;

 private:
  std::shared_ptr<Texture> texture_;
  std::string loadedAsset_;
};

// Clips what lies below it to its rectangle (on screen, axis-aligned), for pointers too.
class RectMask2D : public Component {};

// ---- drawing helpers shared by the graphics and the GUI pass ------------------------------------

unsigned PackColor(const Color& c);
// Textured or plain quad from four screen corners (lower-left, upper-left, upper-right,
// lower-right) and the matching texture coordinates.
void DrawQuad(ImDrawList* list, Texture* texture, const Vec2 corners[4], const Vec2 uvs[4], unsigned color);
// The texture id ImGui draw commands carry for a texture; the font atlas's for none.
void* TextureIdFor(Texture* texture);
// Keeps textures drawn this frame alive until the renderer has drawn them.
void KeepForThisFrame(const std::shared_ptr<Texture>& texture);
void ReleaseFrameTextures();

}  // namespace engine::ui
