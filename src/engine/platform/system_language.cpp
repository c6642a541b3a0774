/*
 * Turns the process's locale variables into an English language name. MessagesLocale() picks the
 * locale string, and LanguageNameForLocale() splits it and finds the name in a table. Variables
 * are read through a function object, which is getenv's wrapper unless another was injected; the
 * injected one is the only state kept between calls.
 */
#include "engine/platform/system_language.h"

#include <cctype>
#include <cstdlib>
#include <utility>

#include "engine/core/reflection.h"

namespace engine::platform {
namespace {

// Codes are lower case because the parsed language is lowered before an exact comparison. Several
// codes may share a name, as "iw" and "he" do.
struct CodeName {
  const char* code;
  const char* name;
};

// ISO 639 codes (and the legacy ones glibc still accepts) to the names the game compares.
constexpr CodeName kLanguages[] = {
    {"af", "Afrikaans"}, {"am", "Amharic"},    {"ar", "Arabic"},     {"az", "Azerbaijani"}, {"be", "Belarusian"},
    {"bg", "Bulgarian"}, {"bn", "Bengali"},    {"bs", "Bosnian"},    {"ca", "Catalan"},     {"cs", "Czech"},
    {"cy", "Welsh"},     {"da", "Danish"},     {"de", "German"},     {"el", "Greek"},       {"en", "English"},
    {"eo", "Esperanto"}, {"es", "Spanish"},    {"et", "Estonian"},   {"eu", "Basque"},      {"fa", "Persian"},
    {"fi", "Finnish"},   {"fil", "Filipino"},  {"fo", "Faroese"},    {"fr", "French"},      {"ga", "Irish"},
    {"gl", "Galician"},  {"he", "Hebrew"},     {"hi", "Hindi"},      {"hr", "Croatian"},    {"hu", "Hungarian"},
    {"hy", "Armenian"},  {"id", "Indonesian"}, {"in", "Indonesian"}, {"is", "Icelandic"},   {"it", "Italian"},
    {"iw", "Hebrew"},    {"ja", "Japanese"},   {"ka", "Georgian"},   {"kk", "Kazakh"},      {"km", "Khmer"},
    {"ko", "Korean"},    {"lo", "Lao"},        {"lt", "Lithuanian"}, {"lv", "Latvian"},     {"mk", "Macedonian"},
    {"mn", "Mongolian"}, {"ms", "Malay"},      {"my", "Burmese"},    {"nb", "Norwegian"},   {"ne", "Nepali"},
    {"nl", "Dutch"},     {"nn", "Norwegian"},  {"no", "Norwegian"},  {"pl", "Polish"},      {"pt", "Portuguese"},
    {"ro", "Romanian"},  {"ru", "Russian"},    {"si", "Sinhala"},    {"sk", "Slovak"},      {"sl", "Slovenian"},
    {"sq", "Albanian"},  {"sr", "Serbian"},    {"sv", "Swedish"},    {"sw", "Swahili"},     {"ta", "Tamil"},
    {"th", "Thai"},      {"tl", "Tagalog"},    {"tr", "Turkish"},    {"uk", "Ukrainian"},   {"ur", "Urdu"},
    {"uz", "Uzbek"},     {"vi", "Vietnamese"}, {"zh", "Chinese"},
};

// An empty function here means that nothing is injected.
EnvironmentLookup& Injected() {
  static EnvironmentLookup env;
  return env;
}

std::string RealEnvironment(const char* name) {
  const char* v = std::getenv(name);
  // An unset variable becomes an empty string, as building a std::string from null is undefined.
  return v ? v : "";
}

}  // namespace

// "pt-BR.UTF-8" gives language "pt" and territory "BR"; parsing stops at the dot, and the table
// gives "Portuguese". An empty string gives "Unknown".
std::string LanguageNameForLocale(std::string_view locale) {
  // language[_territory][.codeset][@modifier], with "-" accepted for "_" as in "pt-BR".
  size_t i = 0;
  std::string language, territory;
  // The casts matter: isalpha() and tolower() are undefined for negative char values, which
  // non-ASCII bytes can be.
  while (i < locale.size() && std::isalpha(static_cast<unsigned char>(locale[i])))
    language += static_cast<char>(std::tolower(static_cast<unsigned char>(locale[i++])));
  if (i < locale.size() && (locale[i] == '_' || locale[i] == '-')) {
    ++i;
    while (i < locale.size() && std::isalnum(static_cast<unsigned char>(locale[i])))
      territory += static_cast<char>(std::toupper(static_cast<unsigned char>(locale[i++])));
  }
  // Chinese is the one language whose territory changes the name; "zh_MO" or a bare "zh" gives
  // plain "Chinese".
  if (language == "zh") {
    if (territory == "CN" || territory == "SG") return "ChineseSimplified";
    if (territory == "TW" || territory == "HK") return "ChineseTraditional";
    return "Chinese";
  }
  for (const CodeName& l : kLanguages)
    if (language == l.code) return l.name;
  return "Unknown";  // also "C" and "POSIX", which name no language
}

std::string MessagesLocale(const EnvironmentLookup& env) {
  // LANGUAGE is a priority list ("uk:ru:en"); its first entry is the user's language.
  const std::string list = env("LANGUAGE");
  // Without a colon find() returns npos and the whole text is taken. A list such as ":ru" has an
  // empty first entry, so the variables below decide.
  const std::string first = list.substr(0, list.find(':'));
  if (!first.empty()) return first;
  // Order is precedence: the first non-empty value wins, and a variable set to nothing is passed
  // over.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    std::string v = env(name);
    if (!v.empty()) return v;
  }
  return "";
}

std::string SystemLanguageName() {
  // One arm is a temporary, so the conditional yields a temporary in both cases; binding it to a
  // const reference keeps it alive until the function returns.
  const EnvironmentLookup& env = Injected() ? Injected() : EnvironmentLookup(RealEnvironment);
  return LanguageNameForLocale(MessagesLocale(env));
}

void InjectEnvironment(EnvironmentLookup env) { Injected() = std::move(env); }

namespace {
void ResetSystemLanguage() { InjectEnvironment({}); }
}  // namespace

// Tests that inject a locale get the real environment back with the other class-level state.
VARNOK_STATICS(SystemLanguage) { s.Reset(&ResetSystemLanguage); }

}  // namespace engine::platform
