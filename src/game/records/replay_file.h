#pragma once
// A replay file: how a run started (level, truck, the settings that steer the simulation, the
// clock and the random stream), the input of every frame, and how it ended. Small and versioned:
// an 8-byte mark, the format version, then the header and the frames, compressed together.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/reflection.h"
#include "engine/input/input_record.h"

struct ReplayPref {
  std::string key;
  std::string type;  // "int", "float", "string"
  std::string value;
};

struct ReplayResult {
  bool finished = false;
  int stars = 0;
  float cargo = 0;
  float time = 0;
  int64_t frames = 0;  // frames from the start to where the run ended
  int continues = 0;
  engine::Vec3 position{0, 0, 0};  // the truck's body where the run ended
  engine::Quat rotation{1, 0, 0, 0};
};

struct ReplayFile {
  static constexpr uint32_t kVersion = 1;
  // A run of an hour packs into a few megabytes; anything far past that is not a replay of ours.
  static constexpr size_t kMaxFileBytes = size_t{32} << 20;
  // How the run's level came: through the catalogue and the loading scene, or reloaded by Restart.
  static constexpr const char* kFromCatalogue = "catalogue";
  static constexpr const char* kFromRestart = "restart";

  std::string level;  // catalogue name, "Level7"
  std::string startKind = kFromCatalogue;
  std::string argument, group, scene;
  int number = 0;
  int truck = 0;
  std::string date;   // UTC, when the run ended
  std::string build;  // the game's version that recorded it
  std::vector<ReplayPref> prefs;
  std::vector<std::string> inputs;  // the input map's names, in order (the frames refer to them by place)
  engine::Json bindings = engine::Json::object();  // the player's own keys and buttons at the time
  engine::RunStart start;
  std::string frames;  // encoded input frames
  ReplayResult result;

  // The bytes of the file.
  std::string Encode() const;
  // False with one line saying why: cut short, another version, not a replay, damaged.
  static bool Decode(const std::string& bytes, ReplayFile& out, std::string& error);
  bool Write(const std::string& path, std::string& error) const;
  static bool Read(const std::string& path, ReplayFile& out, std::string& error);
};

// The store keys whose values change how a level plays: they go with the run and are put back
// (in a sandbox) when it is played.
const std::vector<std::string>& ReplayedPrefKeys();
