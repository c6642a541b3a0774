// The per-build settings file carries every identifier, key and address of the outside services
// in the shape its account or service gives it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>

#include <nlohmann/json.hpp>

namespace {

// Reads the settings file from the folder named by an environment variable and matches its values
// against one pattern per key. A missing key or a value that is not text ends the test at once,
// while a wrong shape is reported and the loop goes on, so one run can list several bad values.
TEST(BuildSettingsFile, HoldsEveryOutsideServiceSettingInItsShape) {
  const char* assets = std::getenv("VARNOK_ASSETS");
  ASSERT_NE(assets, nullptr);
  std::ifstream in(std::string(assets) + "/build_settings.json");
  ASSERT_TRUE(in) << "assets/build_settings.json";
  // Parsing without exceptions turns broken JSON into a discarded value, which the object check
  // below then rejects.
  const auto settings = nlohmann::json::parse(in, nullptr, false);
  ASSERT_TRUE(settings.is_object());

  const std::string adUnit = "[0-9a-f]{16}";
  const std::string address = "https?://[^\\s]+";
  const std::pair<const char*, std::string> shapes[] = {
      {"ad_game_id_android", "[0-9]{7}"},
      {"ad_game_id_ios", "[0-9]{7}"},
      {"ad_sdk_key", "[A-Za-z0-9_-]{86}"},
      {"ad_unit_interstitial_android", adUnit},
      {"ad_unit_interstitial_ios", adUnit},
      {"ad_unit_rewarded_android", adUnit},
      {"ad_unit_rewarded_ios", adUnit},
      {"attribution_key", "[A-Za-z0-9]{22}"},
      {"store_app_id", "[0-9]{10}"},
      {"connectivity_check_url", "http://[^\\s/]+/"},  // a plain GET of a site's root page
      {"kv_file_host", address + "/"},
      {"remote_settings_url", address},
      {"store_url_android", address},
      {"store_url_ios", address},
      {"video_site_url", address},
      {"publisher_page_url", address},
  };
  // The pattern has to cover the whole value, so a stray space or newline around an identifier
  // fails too.
  for (const auto& [key, shape] : shapes) {
    ASSERT_TRUE(settings.contains(key) && settings[key].is_string()) << key;
    EXPECT_TRUE(std::regex_match(settings[key].get<std::string>(), std::regex(shape))) << key << " is not " << shape;
  }
  ASSERT_TRUE(settings.contains("analytics_collector_url"));
  const auto collector = settings["analytics_collector_url"].get<std::string>();
  // The collector is optional: its key must exist, but an empty value is accepted.
  EXPECT_TRUE(collector.empty() || std::regex_match(collector, std::regex(address)));
}

}  // namespace
