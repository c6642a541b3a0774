#pragma once
// Materials (a shader by name, named float, colour, vector and texture parameters, and shader
// keywords) and the shader-wide globals that image effects set.
//
// Shaders live in assets/shaders/NAME.vert and NAME.frag. Each enabled keyword becomes a
// `#define KEYWORD 1` at the top of both stages, so one file yields all its variants.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/reflection.h"

namespace engine {

class Texture;

class Material {
 public:
  explicit Material(std::string shader = "Standard");
  // A copy has the same parameters and its own identity (sky copies, per-object instances).
  Material(const Material& other);
  Material& operator=(const Material& other);

  std::string shader;
  int renderQueue = 2000;  // below 2500 opaque, at or above it blended and drawn after

  void SetFloat(std::string_view name, float value);
  float GetFloat(std::string_view name, float fallback = 0.0f) const;
  void SetColor(std::string_view name, const Color& value);
  Color GetColor(std::string_view name, const Color& fallback = Color::White()) const;
  void SetVector(std::string_view name, const Vec4& value);
  Vec4 GetVector(std::string_view name, const Vec4& fallback = Vec4(0)) const;
  bool HasProperty(std::string_view name) const;
  // Shared textures are kept alive by the material; a plain pointer (a render texture the
  // caller owns) must outlive its use.
  void SetTexture(std::string_view name, std::shared_ptr<Texture> texture);
  void SetTexture(std::string_view name, Texture* texture);
  Texture* GetTexture(std::string_view name) const;

  Color color() const { return GetColor("_Color"); }
  void SetMainColor(const Color& c) { SetColor("_Color", c); }

  void EnableKeyword(std::string_view keyword);
  void DisableKeyword(std::string_view keyword);
  bool IsKeywordEnabled(std::string_view keyword) const;
  const std::vector<std::string>& keywords() const { return keywords_; }  // sorted

  uint64_t id() const { return id_; }

  enum class Kind { Float, Color, Vector };
  struct Value {
    std::string name;
    Kind kind;
    Vec4 v;
  };
  struct TextureSlot {
    std::string name;
    std::shared_ptr<Texture> owned;
    Texture* texture = nullptr;
  };
  const std::vector<Value>& values() const { return values_; }
  const std::vector<TextureSlot>& textures() const { return textures_; }

  // {"shader": "Standard", "floats": {"_Glossiness": 0.2}, "colors": {"_Color": [1,0,0]},
  //  "vectors": {...}, "textures": {"_MainTex": "textures/grass.png"}, "keywords": ["A"],
  //  "renderQueue": 2000}. False with `error` naming the bad entry.
  bool ReadJson(const Json& j, std::string& error);
  // Whether a description has the shape ReadJson takes (every entry of its kind), without loading
  // its textures; empty when it does, otherwise what is wrong.
  static std::string CheckJson(const Json& j);

 private:
  Value* Find(std::string_view name);
  const Value* Find(std::string_view name) const;
  void Set(std::string_view name, Kind kind, const Vec4& v);

  uint64_t id_;
  std::vector<Value> values_;
  std::vector<TextureSlot> textures_;
  std::vector<std::string> keywords_;
};

// Shader-wide state: global parameters every shader can read and global keywords.
class Shader {
 public:
  static void SetGlobalFloat(std::string_view name, float value);
  static void SetGlobalVector(std::string_view name, const Vec4& value);
  static void SetGlobalColor(std::string_view name, const Color& value);
  static Vec4 GetGlobalVector(std::string_view name);
  static float GetGlobalFloat(std::string_view name);
  static const std::vector<Material::Value>& globals();

  static void EnableKeyword(std::string_view keyword);
  static void DisableKeyword(std::string_view keyword);
  static bool IsKeywordEnabled(std::string_view keyword);
  static const std::vector<std::string>& globalKeywords();

  // True when assets/shaders/NAME.frag exists (a missing NAME.vert means the full-screen
  // triangle of image effects). Only plain names count.
  static bool Exists(std::string_view name);

  static void ResetStatics();
};

}  // namespace engine
