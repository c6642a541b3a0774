// The text table: look-ups in the stored language, what stands in when a language or an entry is
// missing, the shipped texts themselves, and the glyphs the font atlas must hold for them.
#include <gtest/gtest.h>

#include <set>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/ui/font_atlas.h"
#include "game/localization/text_library.h"
#include "game/session/save_data.h"
#include "support/world_fixture.h"

namespace {

class TextLibraryTest : public testsupport::WorldFixture {
 protected:
  // Stores the code and then asks for the text, so the look-up goes through the saved language
  // just as in the game. The code stays stored after the call, and later look-ups in the same test
  // use it unless they set another.
  static std::string In(std::string_view code, std::string_view id) {
    SaveDataCore::SetString(SaveKeys::kLanguageName, code);
    return TextLibrary::Instance().Text(id);
  }
};

// The languages that have texts. Every other code in kLanguageCodes is expected to be present but
// empty, so a language that gains texts must be added here.
bool Carries(std::string_view code) { return code == "en" || code == "zh" || code == "ru" || code == "uk"; }

TEST_F(TextLibraryTest, TextGivesTheEntryInTheStoredLanguage) {
  struct Case {
    const char* code;
    const char* id;
    std::string text;
  };
  // The texts are compared exactly, blanks included. Entries 17, 57, 58 and 99 are separate ids
  // that share one English text.
  const Case cases[] = {
      {"en", "74_1", "YOU CAN EARN "},  // the caller appends the profit straight after the blank
      {"ru", "74_1", "МОЖЕТЕ ЗАРАБОТАТЬ "},
      {"zh", "74_1", "你可以赚 "},
      {"uk", "71_1", "НЕОБХІДНО "},
      {"en", "75", "₵"},
      {"zh", "75", "₵"},
      {"ru", "75", "₵"},
      {"uk", "75", "₵"},
      {"en", "12", "English"},
      {"zh", "12", "中文"},
      {"ru", "12", "Русский"},
      {"uk", "12", "Українська"},
      {"zh", "Version", "版"},
      {"ru", "Version", "ВЕРСИЯ"},
      {"uk", "Version", "ВЕРСІЯ"},
      {"ru", "18_2", "ПРОЙДЕН"},
      {"uk", "18_2", "ПРОЙДЕНО"},
      {"zh", "49", "帮助"},
      {"en", "17", "BUTTONS"},
      {"en", "57", "BUTTONS"},
      {"en", "58", "BUTTONS"},
      {"en", "99", "BUTTONS"},
      {"en", "51", "You can change the control type in settings"},
  };
  for (const Case& c : cases) EXPECT_EQ(In(c.code, c.id), c.text) << c.code << c.id;
}

TEST_F(TextLibraryTest, ALanguageChangeShowsInTheNextCallWithoutAnyReset) {
  // Held to show at the end that the same object answered throughout: the language is looked up on
  // each call, not fixed when the library is made.
  TextLibrary& library = TextLibrary::Instance();
  EXPECT_EQ(In("en", "1"), "PLAY");
  EXPECT_EQ(In("ru", "1"), "ИГРАТЬ");
  EXPECT_EQ(In("uk", "1"), "ГРАТИ");
  EXPECT_EQ(&TextLibrary::Instance(), &library);
}

TEST_F(TextLibraryTest, LanguagesWithoutTextsGiveTheEmptyTextForEveryEntry) {
  // With an empty table the loops below would check nothing and the test would pass, so that is
  // ruled out first.
  ASSERT_FALSE(TextLibrary::Ids().empty());
  for (std::string_view code : TextLibrary::kLanguageCodes) {
    if (Carries(code)) continue;
    for (const std::string& id : TextLibrary::Ids()) EXPECT_EQ(In(code, id), "") << code << id;
  }
}

TEST_F(TextLibraryTest, AnUnknownLanguageFallsBackToEnglishAndAnUnknownEntryToTheEmptyText) {
  // Must stay ahead of the first In() call, which writes the language name.
  EXPECT_EQ(TextLibrary::Instance().Text("4"), "SELECT") << "\"LanguageName\" never written";
  struct Case {
    const char* code;
    const char* id;
    std::string text;
  };
  // Codes are case-sensitive, so "EN" is an unknown language that happens to reach the right text
  // through the fallback. With "xx" and "38" the fallback goes to English, finds no such entry
  // there either and ends at the empty text.
  const Case cases[] = {
      {"", "78", "YOUR COINS"}, {"xx", "78", "YOUR COINS"}, {"EN", "1", "PLAY"}, {"en", "38", ""},
      {"ru", "nope", ""},       {"xx", "38", ""},           {"en", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(In(c.code, c.id), c.text) << "\"" << c.code << "\" \"" << c.id << "\"";
  // The message names the code and the id run together, "en" and "38", which is also the form the
  // one-argument Find() takes.
  EXPECT_TRUE(engine::Log::Contains("text library: no text \"en38\""));
}

TEST_F(TextLibraryTest, NamesOfCodeAndIdResolveLikeTheirParts) {
  ASSERT_NE(TextLibrary::Find("en74_1"), nullptr);
  EXPECT_EQ(*TextLibrary::Find("en74_1"), "YOU CAN EARN ");
  // Compares pointers, not texts: both forms must lead to the same stored string.
  EXPECT_EQ(TextLibrary::Find("uk74_2"), TextLibrary::Find("uk", "74_2"));
  EXPECT_EQ(*TextLibrary::Find("zhTitle"), "Varnok");
  EXPECT_EQ(TextLibrary::Find("ar1"), TextLibrary::Find("ar", "1"));
  // An entry in a language without texts is found and empty, while an unknown language, a code
  // without an id and an unknown id give nullptr. Callers can tell the two apart only by the
  // pointer.
  EXPECT_EQ(*TextLibrary::Find("ar1"), "");
  EXPECT_EQ(TextLibrary::Find("xx1"), nullptr);
  EXPECT_EQ(TextLibrary::Find("en"), nullptr);
  EXPECT_EQ(TextLibrary::Find("en", "999"), nullptr);
}

// Every entry the game has, in table order, with its English text exactly as the screens need it.
TEST_F(TextLibraryTest, TheShippedTableHoldsEveryEntryWithTextsInEnglishChineseRussianAndUkrainian) {
  // The order is part of the check, and it is not numeric: "99" stands between "78" and "80", and
  // "132" follows "181". A new entry in the table needs its row here at the same position.
  const std::pair<const char*, std::string> english[] = {
      {"Title", "Varnok"},
      {"Version", "VERSION"},
      {"1", "PLAY"},
      {"2", "EXIT"},
      {"3", "SELECT TRUCK"},
      {"4", "SELECT"},
      {"5", "Difficulty"},
      {"6", "EASY"},
      {"7", "HARD"},
      {"8", "SELECT LEVEL"},
      {"9", "SETTINGS"},
      {"10", "LANGUAGE"},
      {"11", "Control"},
      {"12", "English"},
      {"13", "Steering Wheel"},
      {"14", "Tilt"},
      {"15", "AUTO GEARBOX"},
      {"16", "AUTO REVERSE"},
      {"17", "BUTTONS"},
      {"18_1", "LEVEL"},
      {"18_2", "COMPLETED"},
      {"19", "ALL CARGO LOST"},
      {"20", "TIME IS OVER"},
      {"21", "RESUME"},
      {"22", "RESTART"},
      {"23", "SETTING"},
      {"24", "Done"},
      {"25", "NEXT"},
      {"26", "LEVEL FAILED"},
      {"27", "Loading"},
      {"28", "Graphics"},
      {"29", "MUSIC"},
      {"30", "SHADOW QUALITY"},
      {"31", "AUTO"},
      {"32", "HIGH"},
      {"33", "OFF"},
      {"34", "SHADOW DISTANCE"},
      {"35", "FRAME RATE LIMIT"},
      {"36", "TEXTURE QUALITY"},
      {"37", "SOUND EFFECTS"},
      {"39", "LOCKED"},
      {"40", "MORE GAMES"},
      {"41", "NEW CAR UNLOCKED"},
      {"42", "UNLOCK TRUCK"},
      {"43", "UNLOCK LEVELS"},
      {"49", "Tips:"},
      {"51", "You can change the control type in settings"},
      {"52", "You can turn off the music in settings"},
      {"53", "Turn on manual gearbox in settings to have better car control"},
      {"54", "Deliver the cargo to the next point for the limited time and don't lose it"},
      {"55", "If the road is blocked or damaged you can find another way"},
      {"56", "Avoid collision with obstacles to avoid losing cargo"},
      {"57", "BUTTONS"},
      {"58", "BUTTONS"},
      {"60", "SENSITIVITY"},
      {"61", "TREE DISTANCE"},
      {"62", "YOU CAN CHANGE DIFFICULTY LATER IN SETTING"},
      {"63", "Your rank"},
      {"64", "Your best time"},
      {"65", "Your current time"},
      {"66", "Loading leaderboard"},
      {"67", "NO INTERNET"},
      {"68", "LEADERBOARDS"},
      {"69", "DAY / NIGHT MODE"},
      {"71_1", "YOU NEED"},
      {"71_2", "TO UNLOCK THIS CAR"},
      {"72", "KM/H"},
      {"73", "CONTINUE"},
      {"74_1", "YOU CAN EARN "},
      {"74_2", "PER MISSION"},
      {"75", "₵"},
      {"76", "Watch video ads to get"},
      {"77", "Your mission reward"},
      {"78", "YOUR COINS"},
      {"99", "BUTTONS"},
      {"80", "KEYS"},
      {"81", "PAUSE"},
      {"82", "MAIN MENU"},
      {"83", "CARGO"},
      {"84", "BRAKE"},
      {"85", "GAS"},
      {"86", "CAM"},
      {"87", "RPM"},
      {"88", "MANUAL"},
      {"89", "YOUR TRUCK IS IN THE WATER"},
      {"90", "< BACK"},
      {"91", "BACK"},
      {"92", "OFF-ROAD CARGO"},
      {"93", "Ghost"},
      {"94", "ON"},
      {"95", "Restore defaults"},
      {"96", "Default bindings restored"},
      {"97", "press a key or a gamepad button"},
      {"100", "Throttle"},
      {"101", "Brake / reverse"},
      {"102", "Steer left"},
      {"103", "Steer right"},
      {"104", "Handbrake"},
      {"105", "Clutch"},
      {"106", "Shift up"},
      {"107", "Shift down"},
      {"108", "Start engine"},
      {"110", "Space"},
      {"111", "Enter"},
      {"112", "Esc"},
      {"113", "Tab"},
      {"114", "Backspace"},
      {"115", "Delete"},
      {"116", "Insert"},
      {"117", "Home"},
      {"118", "End"},
      {"119", "Page Up"},
      {"120", "Page Down"},
      {"121", "Up Arrow"},
      {"122", "Down Arrow"},
      {"123", "Left Arrow"},
      {"124", "Right Arrow"},
      {"125", "Left Shift"},
      {"126", "Right Shift"},
      {"127", "Left Ctrl"},
      {"128", "Right Ctrl"},
      {"129", "Left Alt"},
      {"130", "Right Alt"},
      {"131", "Num {key}"},
      {"140", "Back"},
      {"141", "Guide"},
      {"142", "Start"},
      {"143", "Left Stick"},
      {"144", "Right Stick"},
      {"145", "D-pad Up"},
      {"146", "D-pad Down"},
      {"147", "D-pad Left"},
      {"148", "D-pad Right"},
      {"150", "{key} is already used for {action}"},
      {"151", "{key} pauses the game"},
      {"160", "No finished runs of {level} yet"},
      {"161", "No levels"},
      {"162", "This replay cannot be played"},
      {"163", "{place}.   {time}   {stars}/3 stars   cargo {cargo}%   truck {truck}   {date}"},
      {"164", "Offline: your own best runs"},
      {"165", "Your rank: {rank}"},
      {"166", "{place}.   {name}   {time}   {stars}/3 stars   cargo {cargo}%   truck {truck}"},
      {"167", "No runs of {level} on the board yet"},
      {"168", "Your name"},
      {"169", "Name saved: {name}"},
      {"172", "A name needs 3 to 16 characters"},
      {"173", "Only Latin letters, digits and spaces"},
      {"174", "A name needs a letter or a digit"},
      {"241", "Choose a run to race"},
      {"242", "This run cannot be raced"},
      {"243", "RACE"},
      {"170", "kW"},
      {"171", "m"},
      {"180", "Start"},
      {"181", "Volume"},
      {"132", "Keyboard"},
      {"133", "Gamepad"},
      {"190", "RESET TRUCK"},
      {"191", "THE TRUCK CANNOT GO ON"},
      {"192", "COSTS 10 SECONDS"},
      {"193", "DIFFICULTY"},
      {"210", "Test advertisement"},
      {"211", "Test advertisement: rewarded video"},
      {"212", "Reward in {seconds}"},
      {"213", "Ends in {seconds}"},
      {"214", "Reward granted"},
      {"215", "Finished"},
      {"216", "Close (no reward)"},
      {"217", "Close"},
      {"218", "Learn more"},
      {"219", "Opened"},
      {"220", "No web browser to open the page with"},
  };
  const auto& ids = TextLibrary::Ids();
  // Stops the test on a mismatch, because the loop runs over the ids and uses the same index into
  // this list.
  ASSERT_EQ(ids.size(), std::size(english));
  for (size_t i = 0; i < ids.size(); ++i) {
    EXPECT_EQ(ids[i], english[i].first) << "entry " << i;
    EXPECT_EQ(*TextLibrary::Find("en", english[i].first), english[i].second) << english[i].first;
    for (std::string_view code : TextLibrary::kLanguageCodes) {
      const std::string* text = TextLibrary::Find(code, ids[i]);
      ASSERT_NE(text, nullptr) << code << ids[i];
      // Works both ways: a text missing from one of the four languages fails, and so does a text
      // appearing in a language that should have none.
      EXPECT_EQ(text->empty(), !Carries(code)) << code << ids[i];
    }
  }
  // Comes last, after the look-ups above have made the library read its table and report what it
  // found wrong.
  EXPECT_FALSE(engine::Log::Contains("text library:")) << "the shipped table reads cleanly";
}

// An entry that takes values names their places; a translation that lost or renamed one would show
// a bare "{key}" or drop the value.
TEST_F(TextLibraryTest, EveryLanguageOfAnEntryNamesTheSamePlacesForItsValues) {
  // Collects the marks with their braces, so "{key} is already used for {action}" gives "{key}"
  // and "{action}". A multiset ignores order, which translations may change, but still notices a
  // mark that is used twice in one language and once in another.
  auto places = [](const std::string& text) {
    std::multiset<std::string> out;
    // The search goes on one character after the last opening brace. For "{key} pauses the game"
    // it finds 0 and 4, takes five characters and then ends. An opening brace with no closing one
    // after it adds nothing.
    for (size_t open = text.find('{'); open != std::string::npos; open = text.find('{', open + 1))
      if (const size_t close = text.find('}', open); close != std::string::npos)
        out.insert(text.substr(open, close - open + 1));
    return out;
  };
  int withPlaces = 0;
  for (const std::string& id : TextLibrary::Ids()) {
    // English sets the standard; the other three are compared with it, not with each other.
    const auto english = places(*TextLibrary::Find("en", id));
    withPlaces += !english.empty();
    for (const char* code : {"zh", "ru", "uk"}) EXPECT_EQ(places(*TextLibrary::Find(code, id)), english) << code << id;
  }
  // If no entry had places, every comparison above would be between empty sets and prove nothing;
  // this floor keeps the test meaningful.
  EXPECT_GE(withPlaces, 4);
}

TEST(FillIn, PutsEachValueInItsPlaceOnce) {
  struct Case {
    const char* text;
    const char* want;
  };
  // A mark used twice is filled both times, and a mark with no value given stays in the text as it
  // is.
  for (const Case& c : {Case{"{key} is already used for {action}", "W is already used for Throttle"},
                        Case{"«{action}»: {key}, {key}", "«Throttle»: W, W"}, Case{"no places", "no places"},
                        Case{"{other} stays", "{other} stays"}}) {
    EXPECT_EQ(FillIn(c.text, {{"key", "W"}, {"action", "Throttle"}}), c.want) << c.text;
  }
  // A value that has been put in is not searched again. Filling in repeatedly until no mark is
  // left would never end here, since the value brings its own mark back.
  EXPECT_EQ(FillIn("{key}", {{"key", "{key}"}}), "{key}") << "a value holding its own mark is put in once";
}

// Tips follow their heading as plain sentences: no doubled apostrophes, no padding blanks.
TEST_F(TextLibraryTest, EveryTipIsAPlainSentenceInEveryLanguageThatHasIt) {
  for (const char* id : {"51", "52", "53", "54", "55", "56"}) {
    for (const char* code : {"en", "zh", "ru", "uk"}) {
      const std::string& tip = *TextLibrary::Find(code, id);
      // Counts bytes, not characters: a Chinese character takes three bytes in UTF-8, so more than
      // six bytes means at least three of them. Stopping here also keeps front() and back() from
      // being called on an empty string.
      ASSERT_GT(tip.size(), 6u) << code << id;
      EXPECT_EQ(tip.find("''"), std::string::npos) << code << id << ": " << tip;
      EXPECT_NE(tip.front(), ' ') << code << id;
      EXPECT_NE(tip.back(), ' ') << code << id;
    }
  }
}

TEST_F(TextLibraryTest, ADamagedTableKeepsItsWholeEntriesAndReadsTheRestAsEmpty) {
  const std::string root = testsupport::MakeTempDir("varnok-texts");
  // One fault per entry: a number where a text belongs, a missing id, an id used twice and missing
  // translations. The stream is a temporary, so the file is written and closed at the end of this
  // statement, before the library reads it.
  std::ofstream(std::filesystem::path(root) / "texts.json") << R"({"entries": [
           {"id": "1", "en": "PLAY", "zh": "开始", "ru": 7},
           {"en": "no id"},
           {"id": "1", "en": "SECOND"},
           {"id": "2", "en": "EXIT"}]})";
  // Remembered so that the shipped assets can be put back at the end; the root is shared by all
  // tests in the process.
  const std::string shipped = engine::Assets::Root();
  engine::Assets::SetRoot(root);
  // Drops the table already read. Without it the library would go on answering from the shipped
  // texts, and it has to follow SetRoot() so that the next read uses the new directory.
  TextLibrary::ResetStatics();
  EXPECT_EQ(In("en", "1"), "PLAY") << "the first of two entries with one id stands";
  EXPECT_EQ(In("zh", "1"), "开始");
  EXPECT_EQ(In("ru", "1"), "") << "a text of the wrong kind";
  EXPECT_EQ(In("uk", "2"), "") << "a missing text";
  EXPECT_EQ(In("en", "2"), "EXIT");
  // Entry 1 keeps its place despite its bad Russian text; the entry without an id and the second
  // "1" are left out, which leaves two of the four.
  EXPECT_EQ(TextLibrary::Ids(), (std::vector<std::string>{"1", "2"}));
  EXPECT_TRUE(engine::Log::Contains("texts.json entry \"1\" has no \"ru\" text"));
  // Entries are counted from one in this message: the one without an id is the second in the file.
  EXPECT_TRUE(engine::Log::Contains("texts.json entry 2 has no id"));
  EXPECT_TRUE(engine::Log::Contains("holds the entry \"1\" twice"));

  // Overwrites the file with JSON that breaks off inside the list, so that nothing of it can be
  // parsed.
  std::ofstream(std::filesystem::path(root) / "texts.json", std::ios::trunc) << "{\"entries\": [";
  TextLibrary::ResetStatics();
  EXPECT_EQ(In("en", "1"), "") << "an unreadable table leaves every text empty";
  EXPECT_TRUE(engine::Log::Contains("every text is empty"));

  // The root goes back before the reset, so the next look-up reads the shipped table again and
  // later tests do not see the damaged one.
  engine::Assets::SetRoot(shipped);
  TextLibrary::ResetStatics();
  std::filesystem::remove_all(root);
}

// Captions are drawn from one atlas baked at start; a character of the table it lacks would show
// as a box, so the atlas is built from the table's own file, in the body face and in the display
// face of headings alike.
TEST_F(TextLibraryTest, TheFontAtlasHoldsEveryCharacterOfEveryText) {
  // Without a built atlas every glyph check below would fail, so the test stops here with one
  // clear message.
  ASSERT_TRUE(engine::ui::FontAtlas::EnsureFull()) << "the shipped fonts.json must build";
  ASSERT_TRUE(engine::ui::FontAtlas::HasFace(engine::ui::FontFace::Display));
  // Both faces are checked against all texts, since a glyph present in one says nothing about the
  // other.
  for (const auto face : {engine::ui::FontFace::Body, engine::ui::FontFace::Display}) {
    for (const std::string& id : TextLibrary::Ids()) {
      for (std::string_view code : TextLibrary::kLanguageCodes) {
        const std::string& text = *TextLibrary::Find(code, id);
        // The loop has no step of its own: NextCodepoint() moves i past the character it reads,
        // which may be several bytes long. Adding an increment would land inside the next
        // character or skip one.
        for (size_t i = 0; i < text.size();) {
          const uint32_t c = engine::ui::NextCodepoint(text, i);
          if (c == ' ') continue;
          EXPECT_TRUE(engine::ui::FontAtlas::HasGlyph(c, face))
              << "U+" << std::hex << c << " in " << code << id << " in face " << static_cast<int>(face);
        }
      }
    }
  }
}

}  // namespace
