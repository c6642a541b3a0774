/*
 * Keeps named shader parameters in plain lists searched from the front, one set for each Material
 * and one shared set behind Shader. Parameter setters find a name and overwrite it, or append it,
 * so a name has one entry per list; getters return a fallback when the search fails. Both classes
 * keep their keywords through the same sorted-list helpers. ReadJson runs CheckJson first, then
 * fills a scratch material and assigns it to this one last, so a failed read leaves the material
 * as it was.
 */
#include "engine/render/material.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>

#include "engine/core/scene.h"
#include "engine/render/texture.h"

namespace engine {

namespace {
// Atomic, so materials constructed on different threads still get different ids. Counting starts
// at 1, which leaves 0 unused.
std::atomic<uint64_t> gNextMaterialId{1};

// Inserts at the lower bound and drops duplicates, so the same set of keywords gives the same list
// in whatever order they were enabled. Adding B to {A, C} finds C and inserts before it.
void AddSorted(std::vector<std::string>& list, std::string_view k) {
  auto it = std::lower_bound(list.begin(), list.end(), k);
  if (it == list.end() || *it != k) list.insert(it, std::string(k));
}
// The lower bound is only the first entry not less than k, hence the equality test: removing B
// from {A, C} lands on C and must leave it alone.
void RemoveSorted(std::vector<std::string>& list, std::string_view k) {
  auto it = std::lower_bound(list.begin(), list.end(), k);
  if (it != list.end() && *it == k) list.erase(it);
}
bool HasSorted(const std::vector<std::string>& list, std::string_view k) {
  return std::binary_search(list.begin(), list.end(), k);
}
}  // namespace

Material::Material(std::string shaderName) : shader(std::move(shaderName)), id_(gNextMaterialId++) {}

// The new material takes a fresh id but shares the textures: copying a slot copies its shared_ptr
// and raw pointer, not the image.
Material::Material(const Material& o)
    : shader(o.shader),
      renderQueue(o.renderQueue),
      id_(gNextMaterialId++),
      values_(o.values_),
      textures_(o.textures_),
      keywords_(o.keywords_) {}

// id_ is deliberately left out: assignment changes what a material contains, not which material it
// is. ReadJson depends on this when it assigns its scratch material.
Material& Material::operator=(const Material& o) {
  if (this != &o) {
    shader = o.shader;
    renderQueue = o.renderQueue;
    values_ = o.values_;
    textures_ = o.textures_;
    keywords_ = o.keywords_;
  }
  return *this;
}

// The pointer is good only until a new name is added, since growing values_ may move its entries.
Material::Value* Material::Find(std::string_view name) {
  for (auto& v : values_)
    if (v.name == name) return &v;
  return nullptr;
}
const Material::Value* Material::Find(std::string_view name) const {
  for (const auto& v : values_)
    if (v.name == name) return &v;
  return nullptr;
}
// Names are unique across kinds. Setting a colour on a name that held a float changes that entry's
// kind and value in place and keeps its position in the list.
void Material::Set(std::string_view name, Kind kind, const Vec4& v) {
  if (Value* e = Find(name)) {
    e->kind = kind;
    e->v = v;
  } else {
    values_.push_back({std::string(name), kind, v});
  }
}

void Material::SetFloat(std::string_view n, float value) { Set(n, Kind::Float, Vec4(value, 0, 0, 0)); }
// The stored kind is not checked, so a name set as a colour returns its red component here, and a
// vector its x.
float Material::GetFloat(std::string_view n, float fallback) const {
  const Value* v = Find(n);
  return v ? v->v.x : fallback;
}
void Material::SetColor(std::string_view n, const Color& c) { Set(n, Kind::Color, Vec4(c.r, c.g, c.b, c.a)); }
Color Material::GetColor(std::string_view n, const Color& fallback) const {
  const Value* v = Find(n);
  return v ? Color{v->v.x, v->v.y, v->v.z, v->v.w} : fallback;
}
void Material::SetVector(std::string_view n, const Vec4& value) { Set(n, Kind::Vector, value); }
Vec4 Material::GetVector(std::string_view n, const Vec4& fallback) const {
  const Value* v = Find(n);
  return v ? v->v : fallback;
}
// A texture slot counts even when its pointer is null, so this can be true while GetTexture
// returns nullptr.
bool Material::HasProperty(std::string_view n) const {
  if (Find(n)) return true;
  for (const auto& t : textures_)
    if (t.name == n) return true;
  return false;
}

void Material::SetTexture(std::string_view n, std::shared_ptr<Texture> texture) {
  // Taken before the moves below, which leave the shared_ptr empty.
  Texture* raw = texture.get();
  for (auto& t : textures_)
    if (t.name == n) {
      t.owned = std::move(texture);
      t.texture = raw;
      return;
    }
  textures_.push_back({std::string(n), std::move(texture), raw});
}
void Material::SetTexture(std::string_view n, Texture* texture) {
  for (auto& t : textures_)
    if (t.name == n) {
      // Gives up the slot's share of an earlier texture, which is destroyed here if this was the
      // last owner. From now on the slot only points and keeps nothing alive.
      t.owned.reset();
      t.texture = texture;
      return;
    }
  textures_.push_back({std::string(n), nullptr, texture});
}
Texture* Material::GetTexture(std::string_view n) const {
  for (const auto& t : textures_)
    if (t.name == n) return t.texture;
  return nullptr;
}

void Material::EnableKeyword(std::string_view k) { AddSorted(keywords_, k); }
void Material::DisableKeyword(std::string_view k) { RemoveSorted(keywords_, k); }
bool Material::IsKeywordEnabled(std::string_view k) const { return HasSorted(keywords_, k); }

// Stops at the first bad entry and names it: {"floats": {"_A": "x"}} yields "floats": _A is not a
// number. Unknown keys are errors too, so a misspelt entry is reported instead of ignored.
std::string Material::CheckJson(const Json& j) {
  if (!j.is_object()) return "a material is an object, got " + j.dump();
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& key = it.key();
    const Json& v = it.value();
    auto bad = [&](const std::string& what) { return "\"" + key + "\": " + what; };
    if (key == "shader") {
      if (!v.is_string()) return bad("expected a shader name");
    } else if (key == "renderQueue") {
      if (!v.is_number()) return bad("expected a number");
    } else if (key == "floats" || key == "colors" || key == "vectors" || key == "textures") {
      if (!v.is_object()) return bad("expected an object of named values");
      for (auto p = v.begin(); p != v.end(); ++p) {
        if (key == "floats") {
          if (!p.value().is_number()) return bad(p.key() + " is not a number");
        } else if (key == "colors") {
          // Parsed into a throwaway value, so the check accepts exactly what the same codec will
          // accept in ReadJson.
          Color c;
          if (auto e = FieldCodec<Color>::Set(c, p.value(), nullptr); !e.empty()) return bad(p.key() + ": " + e);
        } else if (key == "vectors") {
          Vec4 vec(0);
          if (auto e = FieldCodec<Vec4>::Set(vec, p.value(), nullptr); !e.empty()) return bad(p.key() + ": " + e);
        } else if (!p.value().is_string()) {
          return bad(p.key() + " is not a texture path");
        }
      }
    } else if (key == "keywords") {
      if (!v.is_array()) return bad("expected a list of keywords");
      for (const auto& k : v)
        if (!k.is_string()) return bad("a keyword is text, got " + k.dump());
    } else {
      return bad("unknown material entry");
    }
  }
  return {};
}

// The description is merged into the current state: entries it does not mention keep their values,
// and its keywords are added to those already enabled, with none removed.
bool Material::ReadJson(const Json& j, std::string& error) {
  if (error = CheckJson(j); !error.empty()) return false;
  Material m(shader);
  m.values_ = values_;
  m.textures_ = textures_;
  m.keywords_ = keywords_;
  m.renderQueue = renderQueue;
  // The shape is checked: what is left to fail is a texture that cannot be loaded.
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& key = it.key();
    const Json& v = it.value();
    if (key == "shader") {
      m.shader = v.get<std::string>();
    } else if (key == "renderQueue") {
      m.renderQueue = v.get<int>();
    } else if (key == "keywords") {
      for (const auto& k : v) m.EnableKeyword(k.get<std::string>());
    } else {
      for (auto p = v.begin(); p != v.end(); ++p) {
        if (key == "floats") {
          m.SetFloat(p.key(), p.value().get<float>());
        } else if (key == "colors") {
          Color c;
          // The codec's result can be ignored because CheckJson has already passed this same
          // value.
          FieldCodec<Color>::Set(c, p.value(), nullptr);
          m.SetColor(p.key(), c);
        } else if (key == "vectors") {
          Vec4 vec(0);
          FieldCodec<Vec4>::Set(vec, p.value(), nullptr);
          m.SetVector(p.key(), vec);
        } else {
          auto tex = Texture2D::Load(p.value().get<std::string>());
          if (!tex) {
            error = "\"textures\": " + p.key() + ": texture " + p.value().get<std::string>() + " cannot be loaded";
            // Leaves with only the scratch material changed, including any textures it had loaded
            // before this one.
            return false;
          }
          m.SetTexture(p.key(), std::shared_ptr<Texture>(tex));
        }
      }
    }
  }
  *this = m;
  return true;
}

// ---- shader globals ---------------------------------------------------------------------------

namespace {
struct Globals {
  std::vector<Material::Value> values;
  std::vector<std::string> keywords;
};
// A function-local static is built on first use, so globals can be set even during another file's
// static initialisation.
Globals& G() {
  static Globals g;
  return g;
}
void SetGlobal(std::string_view n, Material::Kind kind, const Vec4& v) {
  for (auto& e : G().values)
    if (e.name == n) {
      e.kind = kind;
      e.v = v;
      return;
    }
  G().values.push_back({std::string(n), kind, v});
}
const Material::Value* FindGlobal(std::string_view n) {
  for (const auto& e : G().values)
    if (e.name == n) return &e;
  return nullptr;
}
}  // namespace

void Shader::SetGlobalFloat(std::string_view n, float v) { SetGlobal(n, Material::Kind::Float, Vec4(v, 0, 0, 0)); }
void Shader::SetGlobalVector(std::string_view n, const Vec4& v) { SetGlobal(n, Material::Kind::Vector, v); }
void Shader::SetGlobalColor(std::string_view n, const Color& c) {
  SetGlobal(n, Material::Kind::Color, Vec4(c.r, c.g, c.b, c.a));
}
// A name that was never set reads as zero, which callers cannot tell from a stored zero.
Vec4 Shader::GetGlobalVector(std::string_view n) {
  const auto* v = FindGlobal(n);
  return v ? v->v : Vec4(0);
}
float Shader::GetGlobalFloat(std::string_view n) {
  const auto* v = FindGlobal(n);
  return v ? v->v.x : 0.0f;
}
const std::vector<Material::Value>& Shader::globals() { return G().values; }
void Shader::EnableKeyword(std::string_view k) { AddSorted(G().keywords, k); }
void Shader::DisableKeyword(std::string_view k) { RemoveSorted(G().keywords, k); }
bool Shader::IsKeywordEnabled(std::string_view k) { return HasSorted(G().keywords, k); }
const std::vector<std::string>& Shader::globalKeywords() { return G().keywords; }

bool Shader::Exists(std::string_view name) {
  // Names come from scene files: plain names only, never a path out of the shader folder.
  if (name.empty() || name.size() > 64) return false;
  // The cast matters: isalnum is undefined for negative char values, which non-ASCII bytes can be.
  // A name such as ../sky fails at its first dot.
  for (char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  // With an error code, a file system failure makes exists return false instead of throwing.
  std::error_code ec;
  const std::string base = "shaders/" + std::string(name);
  // Image-effect shaders may bring only a fragment stage.
  return std::filesystem::exists(Assets::Path(base + ".frag"), ec);
}

// Assigns into the same static object, so references handed out by globals() and globalKeywords()
// stay valid and see empty lists.
void Shader::ResetStatics() { G() = Globals{}; }

}  // namespace engine
