// The version text as the build gives it.
#include <gtest/gtest.h>

#include <regex>

#include "engine/core/application.h"
#include "engine/platform/version.h"

namespace {

TEST(PlatformFacts, VersionTextIsTheBuildsVersionAndTheApplicationReportsTheSame) {
  const std::string v = engine::platform::VersionText();
  EXPECT_TRUE(std::regex_match(v, std::regex(R"(\d+\.\d+\.\d+.*)"))) << v;
  EXPECT_EQ(v, engine::Application::version());
}

}  // namespace
