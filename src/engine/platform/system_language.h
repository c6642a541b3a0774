#pragma once
// The device's system language as the game compares it: an English name ("English", "Russian",
// "ChineseSimplified", ...) or "Unknown", read from the POSIX locale variables.
#include <functional>
#include <string>
#include <string_view>

namespace engine::platform {

// The language name of one locale string such as "ru_RU.UTF-8", "zh_TW", "pt-BR" or "de".
std::string LanguageNameForLocale(std::string_view locale);

// The locale the user reads messages in: the first entry of LANGUAGE, else LC_ALL, else
// LC_MESSAGES, else LANG; empty when none is set.
using EnvironmentLookup = std::function<std::string(const char* name)>;
std::string MessagesLocale(const EnvironmentLookup& env);

// The system language of this process, from its environment unless a test injected another.
std::string SystemLanguageName();
// Tests: read the locale variables from `env` instead; an empty function restores the real one.
void InjectEnvironment(EnvironmentLookup env);

}  // namespace engine::platform
