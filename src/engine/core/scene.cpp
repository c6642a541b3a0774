/*
 * Finds scene roots by name, numbers scenes and layers by their position in a JSON list, and turns
 * asset names into files on disk. Both lists are read through Assets::ReadText, which checks the
 * name, looks it up with Path under the asset root and then the generated folders, and leaves the
 * checks on file kind and size to ReadFile. The asset root and the layer names are shared by the
 * whole process. The root is chosen at its first use, so SetRoot has to come before the first load
 * to affect it.
 */
#include "engine/core/scene.h"

#include <unistd.h>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/log.h"
#include "engine/core/reflection.h"

namespace fs = std::filesystem;

namespace engine {

// Destroyed roots that are still in the list are passed over; among equal names the first one
// wins.
Object* Scene::FindRoot(std::string_view name) const {
  for (const auto& r : roots_)
    if (!r->destroyed() && r->name() == name) return r.get();
  return nullptr;
}

// ---- build list -------------------------------------------------------------------------------

bool BuildList::Load(const std::string& assetsDir) {
  // Clearing first means a failed load leaves an empty list, not the names of an earlier one.
  names_.clear();
  std::string text, error;
  if (!Assets::ReadText("build.json", text, &error)) {
    Log::Write("build list: " + error);
    return false;
  }
  // With exceptions off, bad JSON comes back as a discarded value, which is_object() below turns
  // down. The contains() test has to precede doc["scenes"], since a const lookup needs the key to
  // exist.
  const Json doc = Json::parse(text, nullptr, false);
  if (!doc.is_object() || !doc.contains("scenes") || !doc["scenes"].is_array()) {
    Log::Write("build list: build.json must be {\"scenes\": [names...]}");
    return false;
  }
  for (size_t i = 0; i < doc["scenes"].size(); ++i) {
    const Json& n = doc["scenes"][i];
    if (n.is_string()) {
      names_.push_back(n.get<std::string>());
    } else {
      // The slot stays (empty, loading nothing) so the scenes after it keep their build index.
      Log::Write("build list: build.json scenes[" + std::to_string(i) + "] is not a scene name: " + n.dump());
      names_.emplace_back();
    }
  }
  return true;
}

int BuildList::IndexOf(std::string_view name) const {
  for (size_t i = 0; i < names_.size(); ++i)
    if (names_[i] == name) return static_cast<int>(i);
  return -1;
}

std::string BuildList::NameOf(int index) const {
  if (index < 0 || index >= count()) return {};
  return names_[static_cast<size_t>(index)];
}

// ---- assets -----------------------------------------------------------------------------------

namespace {
std::string& RootStorage() {
  static std::string root;
  return root;
}

std::string ExecutableDir() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.parent_path().string();
}
}  // namespace

std::string Assets::DefaultRoot() {
  // A variable that is set but empty counts as unset.
  if (const char* env = std::getenv("VARNOK_ASSETS"); env && *env) return env;
  const std::string exeDir = ExecutableDir();
  // The folder must hold build.json, so some other folder named assets beside the executable is
  // not taken for the root.
  if (!exeDir.empty() && fs::exists(fs::path(exeDir) / "assets" / "build.json")) return exeDir + "/assets";
#ifdef VARNOK_SOURCE_ASSETS
  return VARNOK_SOURCE_ASSETS;
#else
  return "assets";
#endif
}

void Assets::SetRoot(std::string root) { RootStorage() = std::move(root); }

const std::string& Assets::Root() {
  // Decided once and then kept: later changes to the environment have no effect, while SetRoot
  // still replaces it.
  if (RootStorage().empty()) RootStorage() = DefaultRoot();
  return RootStorage();
}

std::string Assets::Path(std::string_view relative) {
  // Names come from data files: one too long for the file system is simply not there.
  std::error_code ec;
  fs::path p = fs::path(Root()) / fs::path(relative);
  // The asset root goes first, so a file there hides a generated one of the same name.
  if (fs::exists(p, ec)) return p.string();
    // Content generated at build time (synthesised audio, baked meshes) lives in the build folder.
#ifdef VARNOK_GENERATED_ASSETS
  fs::path generated = fs::path(VARNOK_GENERATED_ASSETS) / fs::path(relative);
  if (fs::exists(generated, ec)) return generated.string();
#endif
  if (const char* env = std::getenv("VARNOK_GENERATED_ASSETS"); env && *env) {
    fs::path generated = fs::path(env) / fs::path(relative);
    if (fs::exists(generated, ec)) return generated.string();
  }
  // Nothing was found: the path under the root is returned anyway, so callers must still test that
  // it exists, as ReadText does.
  return p.string();
}

bool Assets::IsAssetName(std::string_view name) {
  if (name.empty()) return false;
  const fs::path p(name);
  // An absolute name would replace the asset root when joined to it.
  if (p.is_absolute() || p.has_root_name() || p.has_root_directory()) return false;
  // Whole path steps are compared: "a..b.json" passes, "maps/../x.json" does not.
  for (const auto& part : p)
    if (part == "..") return false;
  return true;
}

bool Assets::ReadText(std::string_view relative, std::string& out, std::string* error) {
  // Asset names come from data files; keep them inside the asset folders.
  if (!IsAssetName(relative)) {
    if (error) *error = "asset path " + std::string(relative) + " leaves the asset folder";
    return false;
  }
  const std::string path = Path(relative);
  std::error_code ec;
  if (!fs::exists(path, ec)) {
    if (error) *error = "no such asset " + std::string(relative);
    return false;
  }
  return ReadFile(path, kMaxDataFileBytes, out, error);
}

bool Assets::ReadFile(const std::string& path, size_t maxBytes, std::string& out, std::string* error) {
  // Only a plain file of a sane size: a device (/dev/zero) would fill memory, a FIFO would block.
  std::error_code ec;
  const fs::file_status st = fs::status(path, ec);
  if (ec || !fs::is_regular_file(st)) {
    if (error) *error = ec || !fs::exists(st) ? "cannot read " + path : path + " is not a plain file";
    return false;
  }
  const uintmax_t size = fs::file_size(path, ec);
  if (ec || size > maxBytes) {
    if (error) *error = ec ? "cannot read " + path : path + " is larger than " + std::to_string(maxBytes) + " bytes";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot read " + path;
    return false;
  }
  out.assign(static_cast<size_t>(size), '\0');
  in.read(out.data(), static_cast<std::streamsize>(size));
  // The file may have shrunk since its size was taken. If 100 bytes were expected and 60 came, the
  // text is cut to 60 and the read still succeeds, because a short read does not set bad().
  out.resize(static_cast<size_t>(std::max<std::streamsize>(0, in.gcount())));
  return !in.bad();
}

// ---- layers -----------------------------------------------------------------------------------

namespace {
std::vector<std::string>& LayerNames() {
  static std::vector<std::string> names{"Default", "TransparentFX", "Ignore Raycast", "Water", "UI", "Wheel"};
  return names;
}
}  // namespace

void Layers::Load(const std::string&) {
  std::string text;
  if (!Assets::ReadText("layers.json", text)) return;  // the built-in names stand
  const Json doc = Json::parse(text, nullptr, false);
  if (!doc.is_object() || !doc.contains("layers") || !doc["layers"].is_array()) {
    Log::Write("layers: layers.json must be {\"layers\": [names...]}; using the built-in names");
    return;
  }
  std::vector<std::string> names;
  // An entry that is not text becomes an empty name, so the layers after it keep their numbers.
  for (const auto& n : doc["layers"]) names.push_back(n.is_string() ? n.get<std::string>() : "");
  // Layer numbers run from 0 to 31, the same range the scene loader accepts.
  if (names.size() > 32) names.resize(32);
  LayerNames() = std::move(names);
}

int Layers::NameToLayer(std::string_view name) {
  const auto& names = LayerNames();
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return static_cast<int>(i);
  return -1;
}

std::string Layers::LayerToName(int layer) {
  const auto& names = LayerNames();
  if (layer < 0 || layer >= static_cast<int>(names.size())) return {};
  return names[static_cast<size_t>(layer)];
}

}  // namespace engine
