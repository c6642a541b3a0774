#pragma once
// The remote settings service: one JSON object of keys and values fetched from the build setting
// "remote_settings_url" at start-up. The last good copy is kept in the data folder, so an offline
// start answers from it; a malformed answer is ignored and the values in hand stay.
#include <string>
#include <string_view>

namespace engine {

class RemoteSettings {
 public:
  // Loads the kept copy (once) and starts one fetch. Called at start-up; later calls while a fetch
  // runs do nothing. The executable calls it at start-up; test worlds never do, so nothing reaches
  // the network unless a test points the address at its own server.
  static void Start();

  // Look-ups answer from memory; a missing key or a value of another type gives `defaultValue`.
  static float GetFloat(std::string_view key, float defaultValue);
  static bool GetBool(std::string_view key, bool defaultValue);
  static std::string GetString(std::string_view key, std::string_view defaultValue);
  static bool HasKey(std::string_view key);

  enum class Source { None, Cache, Remote };
  // Where the values in memory came from.
  static Source source();
  static bool fetching();
  // The kept copy: remote_settings.json in the data folder.
  static std::string CachePath();

  static void ResetStatics();
};

}  // namespace engine
