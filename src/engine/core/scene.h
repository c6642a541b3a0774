#pragma once
// Scenes, the build list that numbers them, background loads, and the asset folder.
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object.h"

namespace engine {

class World;

class Scene {
 public:
  Scene(World& world, std::string name, int buildIndex)
      : world_(world), name_(std::move(name)), buildIndex_(buildIndex) {}
  const std::string& name() const { return name_; }
  int buildIndex() const { return buildIndex_; }
  bool live() const { return live_; }  // false while a background load is still building it
  // What the load that made this scene was given; null when it was given nothing.
  const nlohmann::json& argument() const { return argument_; }
  const std::vector<std::unique_ptr<Object>>& roots() const { return roots_; }
  Object* FindRoot(std::string_view name) const;

 private:
  friend class World;
  friend class Object;
  friend class Transform;
  friend class SceneLoader;
  World& world_;
  std::string name_;
  int buildIndex_;
  bool live_ = false;
  nlohmann::json argument_;
  std::vector<std::unique_ptr<Object>> roots_;
};

// assets/build.json: {"scenes": ["Entry", "MainMenu", ...]}; the position is the build index.
class BuildList {
 public:
  bool Load(const std::string& assetsDir);
  int IndexOf(std::string_view name) const;
  std::string NameOf(int index) const;  // empty when out of range
  int count() const { return static_cast<int>(names_.size()); }

 private:
  std::vector<std::string> names_;
};

// Progress of a background scene load, 0 to 1. The switch happens by itself when it is done.
class AsyncOperation {
 public:
  float progress() const { return progress_; }
  bool isDone() const { return done_; }
  bool failed() const { return failed_; }
  const std::string& sceneName() const { return sceneName_; }

 private:
  friend class World;
  std::string sceneName_;
  float progress_ = 0;
  bool done_ = false;
  bool failed_ = false;
};

// Where assets live: --assets, $VARNOK_ASSETS, assets/ next to the executable, or the source tree.
class Assets {
 public:
  static std::string DefaultRoot();
  static void SetRoot(std::string root);
  static const std::string& Root();
  static std::string Path(std::string_view relative);
  // Whether a name from a data file stays inside the asset folders (relative, no ".." step, no NUL).
  // Every loader checks names with it before it touches the disk.
  static bool IsAssetName(std::string_view name);
  // A name from data made fit for one log line: NULs and control bytes shown, overlong names cut.
  static std::string PrintableName(std::string_view name);
  // Reads a text file under the asset root; false (and `error`) when it cannot be read.
  static bool ReadText(std::string_view relative, std::string& out, std::string* error = nullptr);
  // The one way the game reads a file whole (assets, the data folder, the command line): false (and
  // `error`, naming the file and why) unless it is a plain file of at most `maxBytes`. A FIFO, a
  // device or a folder is refused without blocking; `missing` tells "not there" from "refused", so a
  // caller that ignores a missing file can still log a refusal.
  static bool ReadFile(const std::string& path, size_t maxBytes, std::string& out, std::string* error = nullptr,
                       bool* missing = nullptr);
  // The same checks for a file read piece by piece (streamed sound): an open stream positioned at
  // the start, or null and `error`. The caller closes it.
  static std::FILE* OpenFile(const std::string& path, size_t maxBytes, std::string& error, bool* missing = nullptr);
  // No data file of the game comes near this.
  static constexpr size_t kMaxDataFileBytes = size_t{64} << 20;
  // Names that data files give (objects, components, axes, assets): longer ones are refused at load.
  static constexpr size_t kMaxNameBytes = 256;
};

// Named layers: assets/layers.json {"layers": ["Default", ...]} (index = layer number).
class Layers {
 public:
  static int NameToLayer(std::string_view name);  // -1 when unknown
  static std::string LayerToName(int layer);
  static void Load(const std::string& assetsDir);
};

}  // namespace engine
