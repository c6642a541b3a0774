#pragma once
// Every translatable caption of the menus, settings, garage and result screens: one text per entry
// and language code, read once from assets/texts.json on first use and never changed afterwards.
#include <array>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// `text` with each "{name}" of `fields` replaced by its value: entries that take a value name its
// place, so each language puts it where its word order wants it.
std::string FillIn(std::string text, std::initializer_list<std::pair<std::string_view, std::string_view>> fields);

class TextLibrary {
 public:
  // The order is fixed: the language numbers of the settings screen count through it from 1.
  static constexpr std::array<std::string_view, 12> kLanguageCodes = {"en", "sp", "de", "fr", "pt", "it",
                                                                      "zh", "ja", "ko", "ru", "uk", "ar"};
  // Under the asset root; the font atlas reads the same file for the glyphs it must hold.
  static constexpr std::string_view kFile = "texts.json";

  // The one shared library, made on first use. It holds no state of its own.
  static TextLibrary& Instance();

  // The text of entry `ID` ("4", "74_1", "Title") in the language stored under "LanguageName",
  // read afresh on every call. A code that is none of the twelve (never chosen, or damaged in the
  // store) gives the English text; an id the table lacks gives the empty text.
  std::string Text(std::string_view ID) const;

  // The text named by a language code followed directly by an id ("en74_1", "ruVersion"), or
  // nullptr when the table has no such name.
  static const std::string* Find(std::string_view name);
  // The same with the code and the id apart, for captions that choose the code themselves.
  static const std::string* Find(std::string_view code, std::string_view id);
  // Every entry id, in table order.
  static const std::vector<std::string>& Ids();

  static void ResetStatics();
};
