// Version text and display facts as a headless run sees them.
#include <gtest/gtest.h>

#include <regex>

#include "engine/core/application.h"
#include "engine/core/screen.h"
#include "engine/platform/display.h"
#include "engine/platform/version.h"

namespace {

TEST(PlatformFacts, VersionTextIsTheBuildsVersionAndTheApplicationReportsTheSame) {
  const std::string v = engine::platform::VersionText();
  EXPECT_TRUE(std::regex_match(v, std::regex(R"(\d+\.\d+\.\d+.*)"))) << v;
  EXPECT_EQ(v, engine::Application::version());
}

TEST(PlatformFacts, WithoutADisplayTheScreenKeepsItsDensity) {
  // This suite does not load SDL, as in a headless run: nothing to ask, nothing changed.
  const float before = engine::Screen::dpi;
  EXPECT_FALSE(engine::platform::QueryDisplay().has_value());
  EXPECT_FALSE(engine::platform::RefreshScreenDensity());
  EXPECT_EQ(engine::Screen::dpi, before);
}

}  // namespace
