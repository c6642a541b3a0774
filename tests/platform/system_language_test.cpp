// The device language as the game sees it: locale strings to language names, and which of the
// locale variables speaks for the user.
#include <gtest/gtest.h>

#include <map>

#include "engine/platform/system_language.h"
#include "support/world_fixture.h"

namespace {

using engine::platform::LanguageNameForLocale;

// The table varies letter case, separator, encoding and @ modifier, none of which may change the
// language. The region matters for Chinese: CN and SG give simplified, TW and HK traditional, and
// a bare zh plain Chinese.
TEST(SystemLanguage, LocalesMapToTheNamesTheGameCompares) {
  const std::pair<const char*, const char*> cases[] = {
      {"en_US.UTF-8", "English"},
      {"EN_gb", "English"},
      {"ru_RU.UTF-8", "Russian"},
      {"uk_UA.UTF-8", "Ukrainian"},
      {"zh_CN.UTF-8", "ChineseSimplified"},
      {"zh_SG", "ChineseSimplified"},
      {"zh_TW.Big5", "ChineseTraditional"},
      {"zh_HK.UTF-8", "ChineseTraditional"},
      {"zh-TW", "ChineseTraditional"},
      {"zh", "Chinese"},
      {"de_DE@euro", "German"},
      {"ja_JP.eucJP", "Japanese"},
      {"pt-BR", "Portuguese"},
      {"sr_RS@latin", "Serbian"},
      {"nb_NO.UTF-8", "Norwegian"},
      {"C", "Unknown"},
      {"C.UTF-8", "Unknown"},
      {"POSIX", "Unknown"},
      {"", "Unknown"},
      {"xx_YY", "Unknown"},
  };
  for (const auto& [locale, name] : cases) EXPECT_EQ(LanguageNameForLocale(locale), name) << locale;
}

TEST(SystemLanguage, LanguageListComesFirstThenLcAllThenLcMessagesThenLang) {
  using Env = std::map<std::string, std::string>;
  // An empty LANGUAGE counts as unset, so LC_ALL decides. With ":ru" the first list entry is
  // empty, and the search moves on to LC_MESSAGES instead of taking ru.
  const std::pair<Env, const char*> cases[] = {
      {{{"LANGUAGE", "uk:ru:en"}, {"LC_ALL", "de_DE"}, {"LANG", "fr_FR"}}, "uk"},
      {{{"LANGUAGE", ""}, {"LC_ALL", "de_DE"}, {"LC_MESSAGES", "it_IT"}, {"LANG", "fr_FR"}}, "de_DE"},
      {{{"LANGUAGE", ":ru"}, {"LC_MESSAGES", "it_IT"}, {"LANG", "fr_FR"}}, "it_IT"},
      {{{"LANG", "ru_RU.UTF-8"}}, "ru_RU.UTF-8"},
      {{}, ""},
  };
  for (const auto& [env, expected] : cases) {
    // The init-capture gives the structured binding a name the lambda can hold, as capturing one
    // directly is not allowed before C++20. A missing variable reads as an empty string, the same
    // as one set to nothing.
    auto lookup = [&env = env](const char* name) {
      auto it = env.find(name);
      return it == env.end() ? std::string() : it->second;
    };
    EXPECT_EQ(engine::platform::MessagesLocale(lookup), expected);
  }
}

class SystemLanguageInWorld : public testsupport::WorldFixture {};

TEST_F(SystemLanguageInWorld, InjectedEnvironmentDecidesUntilStateIsReset) {
  engine::platform::InjectEnvironment(
      [](const char* name) { return std::string(name) == "LANG" ? "zh_CN.UTF-8" : ""; });
  EXPECT_EQ(engine::platform::SystemLanguageName(), "ChineseSimplified");
  // A second injection must take effect at once, so the earlier answer may not be remembered. With
  // every variable empty the language is Unknown, whatever the machine running the test has set.
  engine::platform::InjectEnvironment([](const char*) { return std::string(); });
  EXPECT_EQ(engine::platform::SystemLanguageName(), "Unknown");
  // The reset drops the injected lookup, and later queries read the real process environment.
  engine::Statics::ResetAll();
  const char* lang = std::getenv("LANGUAGE");
  // This part runs only if LANGUAGE is unset or empty, so a value set by the user is not
  // overwritten. LANGUAGE is used because it outranks the other variables, making the answer
  // Russian whatever LC_ALL or LANG holds.
  if (!lang || !*lang) {
    setenv("LANGUAGE", "ru_RU", 1);
    EXPECT_EQ(engine::platform::SystemLanguageName(), "Russian");
    unsetenv("LANGUAGE");
  }
}

}  // namespace
