#include "game/localization/text_library.h"

#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/core/log.h"
#include "engine/core/reflection.h"
#include "engine/core/scene.h"
#include "engine/core/static_fields.h"
#include "game/session/save_data.h"

std::string FillIn(std::string text, std::initializer_list<std::pair<std::string_view, std::string_view>> fields) {
  for (const auto& [name, value] : fields) {
    const std::string mark = "{" + std::string(name) + "}";
    // Searching on past each value put in: a value that holds its own mark cannot loop.
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size()))
      text.replace(at, mark.size(), value);
  }
  return text;
}

namespace {

constexpr size_t kCodeCount = TextLibrary::kLanguageCodes.size();

struct Table {
  bool filled = false;
  std::vector<std::string> ids;
  std::vector<std::array<std::string, kCodeCount>> texts;  // by entry, then by code
  std::map<std::string, size_t, std::less<>> byId;
  std::set<std::string, std::less<>> reported;  // missing names already logged once
  std::unique_ptr<TextLibrary> instance;
  bool operator==(const Table&) const = default;
};

Table& T() {
  static Table t;
  return t;
}

void Log(const std::string& line) { engine::Log::Write("text library: " + line); }

int CodeIndex(std::string_view code) {
  for (size_t i = 0; i < kCodeCount; ++i)
    if (TextLibrary::kLanguageCodes[i] == code) return static_cast<int>(i);
  return -1;
}

// A damaged table must not take the menus down with it: what cannot be read is logged once and
// reads as the empty text, and every entry that is whole still serves.
void Fill(Table& t) {
  t.filled = true;
  const std::string file(TextLibrary::kFile);
  std::string text, error;
  if (!engine::Assets::ReadText(file, text, &error)) {
    Log("cannot read " + file + " (" + error + "); every text is empty");
    return;
  }
  const nlohmann::json doc = engine::ParseDataJson(text);
  if (doc.is_discarded() || !doc.is_object() || !doc.contains("entries") || !doc["entries"].is_array()) {
    Log(file + " needs {\"entries\": [{\"id\": ..., \"en\": ..., ...}]}; every text is empty");
    return;
  }
  size_t place = 0;
  for (const nlohmann::json& e : doc["entries"]) {
    ++place;
    const auto id = e.is_object() ? e.find("id") : e.end();
    if (!e.is_object() || id == e.end() || !id->is_string() || id->get_ref<const std::string&>().empty()) {
      Log(file + " entry " + std::to_string(place) + " has no id; left out");
      continue;
    }
    const std::string& name = id->get_ref<const std::string&>();
    if (t.byId.count(name)) {
      Log(file + " holds the entry \"" + name + "\" twice; the first one stands");
      continue;
    }
    std::array<std::string, kCodeCount> texts;
    for (size_t c = 0; c < kCodeCount; ++c) {
      const std::string code(TextLibrary::kLanguageCodes[c]);
      const auto it = e.find(code);
      if (it != e.end() && it->is_string()) texts[c] = it->get<std::string>();
      else Log(file + " entry \"" + name + "\" has no \"" + code + "\" text; it reads as empty");
    }
    t.byId.emplace(name, t.ids.size());
    t.ids.push_back(name);
    t.texts.push_back(std::move(texts));
  }
}

Table& Filled() {
  Table& t = T();
  if (!t.filled) Fill(t);
  return t;
}

}  // namespace

TextLibrary& TextLibrary::Instance() {
  std::unique_ptr<TextLibrary>& instance = T().instance;
  if (!instance) instance = std::make_unique<TextLibrary>();
  return *instance;
}

const std::string* TextLibrary::Find(std::string_view code, std::string_view id) {
  const int c = CodeIndex(code);
  if (c < 0) return nullptr;
  const Table& t = Filled();
  const auto it = t.byId.find(id);
  return it == t.byId.end() ? nullptr : &t.texts[it->second][static_cast<size_t>(c)];
}

const std::string* TextLibrary::Find(std::string_view name) {
  for (std::string_view code : kLanguageCodes)
    if (name.substr(0, code.size()) == code) return Find(code, name.substr(code.size()));
  return nullptr;
}

const std::vector<std::string>& TextLibrary::Ids() { return Filled().ids; }

std::string TextLibrary::Text(std::string_view ID) const {
  const std::string code = SaveDataCore::GetString(SaveKeys::kLanguageName, "");
  const std::string name = code + std::string(ID);
  if (const std::string* text = Find(name)) return *text;
  // The captions show their English editor text when no language is set; the lines this builds
  // sit beside them, so they speak English too rather than go blank.
  if (CodeIndex(code) < 0)
    if (const std::string* english = Find("en", ID)) return *english;
  Table& t = Filled();
  if (t.reported.insert(name).second) Log("no text \"" + name + "\"; the empty text stands in");
  return {};
}

void TextLibrary::ResetStatics() { T() = Table{}; }

VARNOK_STATICS(TextLibrary) { engine::DescribeStateStruct(s, &T, &TextLibrary::ResetStatics); }
