#pragma once
// Values changed without a new build: the two remote tuning values, and the key-value text file
// on the publisher's web host ("key;value" lines).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/static_fields.h"

class RemoteData {
 public:
  static float GetLevelTime(float defaultValue);
  static float GetContinueTime(float defaultValue);
};

// Downloads the key-value file once a component of it starts, and answers look-ups by key with
// the caller's fallback until the first download is in.
class WwwCsvRead : public engine::Behaviour {
 public:
  // Data: absent until downloaded; DataArray: Data split into lines; Link: empty for the build
  // setting "kv_file_host" + "Kaltrin.csv"; PublicDataArray: not used.
#define VARNOK_WWW_CSV_READ_STATICS(F, K)               \
  K(std::optional<std::string>, Data)                   \
  K(std::optional<std::vector<std::string>>, DataArray) \
  F(std::string, Link)                                  \
  F(bool, TrytoLoad, false)                             \
  K(std::vector<std::string>, PublicDataArray)
  VARNOK_STATIC_FIELDS(VARNOK_WWW_CSV_READ_STATICS)

  static std::string GetString(std::string_view key, std::string_view OriginalData);
  // A value that is not a number gives the fallback, with a log line.
  static int GetInt(std::string_view key, int fallback);
  static float GetFloat(std::string_view key, float fallback);
  // Makes sure a download is under way (creating an object "WWW Data" to run it when needed).
  static void TryToLoad();

  // Splits downloaded text at every CR LF and every LF.
  static std::vector<std::string> SplitLines(std::string_view text);

  void OnStart() override;
  void StartDownload();
  VARNOK_STATICS_MEMBERS();

 private:
  engine::Routine Download(std::string address);
};
