/*
 * Writes the game's captions in the stored language. Each caption component goes through
 * LocalizedLabel::Run, which finds the label, calls Prepare, asks Applies, reads the language code
 * and has Compose build the text. The plain captions come from one macro list that yields both
 * their classes and the table LocalizedLabelTable returns. Captions with extras override some of
 * those three hooks. TextSizeChanger stands apart and only sets a font size.
 */
#include "game/localization/localized_labels.h"

#include "engine/core/reflection.h"
#include "engine/platform/version.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/text.h"
#include "game/localization/text_library.h"
#include "game/session/level_session.h"
#include "game/session/save_data.h"

namespace {

bool IsLanguageCode(std::string_view code) {
  for (std::string_view c : TextLibrary::kLanguageCodes)
    if (c == code) return true;
  return false;
}

void AppendEntry(std::string_view code, std::string_view id, std::string& out) {
  // Appends rather than assigns, so a caption can be built from several pieces; an entry that is
  // not found adds nothing.
  if (const std::string* t = TextLibrary::Find(code, id)) out += *t;
}

}  // namespace

VARNOK_COMPONENT(LocalizedLabel, engine::Behaviour) { t.Field("text", &LocalizedLabel::text); }

void LocalizedLabel::Run() {
  text = GetComponent<engine::ui::Text>();
  // Leaves before Prepare, so the loading dots do not advance while there is no label.
  if (!text) return;
  // Comes before the two checks below, so its effect remains even when the run stops there.
  Prepare(*text);
  if (!Applies()) return;
  const std::string code = engine::Prefs::GetString(SaveKeys::kLanguageName, "");
  if (!IsLanguageCode(code)) return;
  // Compose only appends, so without this a caption that runs every tick would grow each frame.
  composed_.clear();
  Compose(code, composed_);
  // Compares with what the label shows now, not with the last composed text, so a text set from
  // elsewhere is replaced on the next run.
  if (text->text != composed_) text->text = composed_;
}

void LocalizedLabel::Compose(std::string_view code, std::string& out) const { AppendEntry(code, entry_, out); }

// ---- the single-entry captions ----

#define VARNOK_CAPTION(Name, Entry, When)                         \
  class Name : public LocalizedLabel {                            \
   public:                                                        \
    Name() : LocalizedLabel(Entry, LocalizedLabel::Runs::When) {} \
  };                                                              \
  VARNOK_COMPONENT(Name, LocalizedLabel) {}

// One row per caption: class name, library entry, and the Runs value that says when it runs. A new
// row gives the class, its registration and its table entry together. The entry must be a string
// literal, because the component keeps only a view of it.
#define VARNOK_CAPTIONS(X)             \
  X(AllCargoLost_Text, "19", Created)  \
  X(AutoRevers_Text, "16", Tick)       \
  X(AutoTransmission_Text, "15", Tick) \
  X(Buttons_Text, "17", Tick)          \
  X(Continue_Text, "73", Starts)       \
  X(Control_Text, "11", Tick)          \
  X(DayNight_Text, "69", Created)      \
  X(Difficult_Text, "5", Tick)         \
  X(Done_Text, "24", Tick)             \
  X(Easy_Text, "6", Created)           \
  X(Exit_Text, "2", Created)           \
  X(FrameRateLimit_Text, "35", Tick)   \
  X(Graphics_Text, "28", Tick)         \
  X(Hard_Text, "7", Created)           \
  X(KM_H_Text, "72", Starts)           \
  X(Language_Text, "10", Tick)         \
  X(LanguageNames_Text, "12", Tick)    \
  X(LeaderBoards_Text, "68", Tick)     \
  X(LevelFailed_Text, "26", Created)   \
  X(Locked_Text, "39", Starts)         \
  X(MoreGames_Text, "40", Starts)      \
  X(Music_Text, "29", Tick)            \
  X(NewCarUnlocked_Text, "41", Tick)   \
  X(Next_Text, "25", Created)          \
  X(NoInternet_Text, "67", Created)    \
  X(Options_Text, "9", Tick)           \
  X(Play_Text, "1", Created)           \
  X(Restart_Text, "22", Created)       \
  X(Resume_Text, "21", Created)        \
  X(SELECT_LEVEL_Text, "8", Created)   \
  X(SelectTruck_Text, "3", Created)    \
  X(Sensitivity_Text, "60", Created)   \
  X(Setting_Text, "23", Created)       \
  X(ShadowDistance_Text, "34", Tick)   \
  X(ShadowQuality_Text, "30", Tick)    \
  X(SoundEffects_Text, "37", Tick)     \
  X(SteeringWheel_Text, "13", Tick)    \
  X(TextureQuality_Text, "36", Tick)   \
  X(Tilt_Text, "14", Tick)             \
  X(TimeIsOver_Text, "20", Created)    \
  X(Title_Text, "Title", Created)      \
  X(TreeDistance_Text, "61", Tick)     \
  X(UnlockLevels_Text, "43", Starts)   \
  X(UnlockTrucks_Text, "42", Created)

// Expands each row into a class and its registration.
VARNOK_CAPTIONS(VARNOK_CAPTION)

const std::vector<LabelEntry>& LocalizedLabelTable() {
#define VARNOK_CAPTION_ROW(Name, Entry, When) LabelEntry{#Name, Entry},
  // Built on the first call and kept, so the returned reference stays valid. It holds the macro
  // rows only, not the captions with extras below.
  static const std::vector<LabelEntry> table = {VARNOK_CAPTIONS(VARNOK_CAPTION_ROW)};
#undef VARNOK_CAPTION_ROW
  return table;
}

// ---- the captions with extras ----

VARNOK_COMPONENT(LevelCompleted_Text, LocalizedLabel) {}

void LevelCompleted_Text::Compose(std::string_view code, std::string& out) const {
  // Looks up the two halves under their own ids; the "18" given to the constructor is not used for
  // the text.
  AppendEntry(code, "18_1", out);
  out += " #";
  out += std::to_string(LevelManager_GS::LevelManager_LevelNum);
  out += ' ';
  AppendEntry(code, "18_2", out);
}

VARNOK_COMPONENT(Loading_Text, LocalizedLabel) {
  t.Field("dots", &Loading_Text::dots);
  t.Field("timer", &Loading_Text::timer);
}

void Loading_Text::Prepare(engine::ui::Text&) {
  // Counts runs from 0 and changes the dots at set counts: one dot for runs 0 to 18, two from 19,
  // three from 39, four from 59, five from 79. Run 99 shows six and resets the timer, so the next
  // run starts again at one.
  const int taken = timer++;
  switch (taken) {
    case 0: dots = "."; break;
    case 19: dots = ".."; break;
    case 39: dots = "..."; break;
    case 59: dots = "...."; break;
    case 79: dots = "....."; break;
    case 99:
      dots = "......";
      timer = 0;
      break;
    default: break;
  }
}

void Loading_Text::Compose(std::string_view code, std::string& out) const {
  AppendEntry(code, "27", out);
  out += dots;
}

VARNOK_COMPONENT(VersionAutoText, LocalizedLabel) {}

// The bare version stays on the label when the stored code is unknown; otherwise Compose's text
// replaces it within the same run.
void VersionAutoText::Prepare(engine::ui::Text& label) { label.text = engine::platform::VersionText(); }

void VersionAutoText::Compose(std::string_view code, std::string& out) const {
  AppendEntry(code, "Version", out);
  out += ' ';
  out += engine::platform::VersionText();
}

VARNOK_COMPONENT(EntryCaption, LocalizedLabel) { t.Field("entry", &EntryCaption::entry); }

// Reads the public field instead of the base's entry, which is empty for this class, so a changed
// id shows on the next tick.
void EntryCaption::Compose(std::string_view code, std::string& out) const { AppendEntry(code, entry, out); }

VARNOK_COMPONENT(Off_forquality_Text, LocalizedLabel) {}
VARNOK_COMPONENT(LOW_forquality_Text, LocalizedLabel) {}

// A missing setting counts as 0, so this caption applies then. When neither value matches, both
// captions leave their label as it is rather than blanking it.
bool Off_forquality_Text::Applies() const { return engine::Prefs::GetInt(SaveKeys::kShadowQualityNum, 0) == 0; }
bool LOW_forquality_Text::Applies() const { return engine::Prefs::GetInt(SaveKeys::kShadowQualityNum, 0) == 1; }

VARNOK_COMPONENT(TextSizeChanger, engine::Behaviour) {
  t.Field("en", &TextSizeChanger::en);
  t.Field("sp", &TextSizeChanger::sp);
  t.Field("de", &TextSizeChanger::de);
  t.Field("fr", &TextSizeChanger::fr);
  t.Field("pt", &TextSizeChanger::pt);
  t.Field("it", &TextSizeChanger::it);
  t.Field("zh", &TextSizeChanger::zh);
  t.Field("ja", &TextSizeChanger::ja);
  t.Field("ko", &TextSizeChanger::ko);
  t.Field("ru", &TextSizeChanger::ru);
  t.Field("uk", &TextSizeChanger::uk);
  t.Field("ar", &TextSizeChanger::ar);
}

void TextSizeChanger::OnStart() {
  text = GetComponent<engine::ui::Text>();
  if (!text) return;
  const std::string code = engine::Prefs::GetString(SaveKeys::kLanguageName, "");
  // Must keep the order of TextLibrary::kLanguageCodes, as the loop pairs the two by index: "ru",
  // the tenth code, takes sizes[9].
  const int sizes[] = {en, sp, de, fr, pt, it, zh, ja, ko, ru, uk, ar};
  for (size_t i = 0; i < TextLibrary::kLanguageCodes.size(); ++i)
    if (TextLibrary::kLanguageCodes[i] == code && sizes[i] > 0) text->fontSize = sizes[i];
}
