// The text field, driven as a player drives it: a tap or Submit gives it the keyboard, typed text
// and Backspace arrive through the input queue, Return keeps the text and Escape puts it back.
#include "engine/ui/input_field.h"
#include "engine/core/automation.h"
#include "engine/core/time.h"
#include "engine/ui/text.h"
#include "ui_scene.h"

namespace uitest {
namespace {

using engine::Input;
using engine::KeyCode;
using engine::ui::InputField;

class InputFieldTest : public UiSceneTest {
 protected:
  // The field "Name" (five characters at most) above a button "Other".
  void Load(const std::string& initial = "") {
    const std::string field = R"({"name": "Name", "components": [
        {"type": "RectTransform", "sizeDelta": [400, 60], "anchoredPosition": [0, 150]},
        {"type": "Image"},
        {"type": "InputField", "textComponent": "Canvas/Name/Text", "placeholder": "Canvas/Name/Placeholder",
         "characterLimit": 5, "caretBlinkRate": 0, "text": ")" +
                              initial + R"("}],
      "children": [
        {"name": "Text", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1]},
                                        {"type": "Text"}]},
        {"name": "Placeholder", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1]},
                                               {"type": "Text", "text": "Your name"}]}]})";
    const std::string es =
        R"({"name": "EventSystem", "components": [{"type": "EventSystem", "firstSelected": "Canvas/Name"}]})";
    LoadScene("field", CanvasScene(field + "," + ButtonJson("Other", 0, -150), es));
    Frame();
    f().AddSubmitListener([this](const std::string& text) { submitted.push_back(text); });
    f().AddCancelListener([this] { ++cancels; });
    UiProbe::events.clear();
  }
  InputField& f() { return Get<InputField>("Canvas/Name"); }
  std::string Shown() { return Get<engine::ui::Text>("Canvas/Name/Text").text; }
  bool PlaceholderShown() { return Find("Canvas/Name/Placeholder").activeSelf(); }
  void Tap(engine::Vec2 p) {
    Down(0, p);
    Frame();
    Up(0, p);
    Frame();
  }
  void Key(KeyCode key) {
    Input::QueueKey(key, true);
    Frame();
    Input::QueueKey(key, false);
    Frame();
  }
  void Type(const std::string& text) {
    Input::QueueText(text);
    Frame();
  }

  std::vector<std::string> submitted;
  int cancels = 0;
};

TEST_F(InputFieldTest, ATapGivesItTheKeyboardAndTypingKeepsValidCharactersUpToTheLimit) {
  Load();
  EXPECT_TRUE(PlaceholderShown()) << "an empty field shows its caption";
  Type("ignored");
  EXPECT_EQ(f().text, "") << "no field has the keyboard yet";
  Tap(Centre("Canvas/Name"));
  ASSERT_TRUE(f().isTyping());
  EXPECT_TRUE(Input::textInputActive()) << "the platform's text input (a phone's keyboard) is on";
  EXPECT_FALSE(PlaceholderShown());
  EXPECT_EQ(Shown(), "|") << "the caret";

  struct Step {
    const char* typed;  // nullptr: Backspace
    bool heldRepeat;    // the Backspace comes as a held key's repeat rather than a key press
    const char* text;
  };
  const Step steps[] = {
      {"ét\x01\xFFz", false, "étz"},  // control characters and broken UTF-8 dropped
      {nullptr, false, "ét"},         // a Backspace
      {nullptr, true, "é"},           // a held one repeating
      {nullptr, false, ""},           // one Backspace takes the whole two-byte character
      {nullptr, false, ""},           // nothing left to erase
      {"Жabcdef", false, "Жabcd"},    // five characters, however many bytes
      {"x", false, "Жabcd"},
  };
  for (const Step& s : steps) {
    if (s.typed) Type(s.typed);
    else if (s.heldRepeat) {
      Input::QueueTextErase();
      Frame();
    } else Key(KeyCode::Backspace);
    EXPECT_EQ(f().text, s.text) << (s.typed ? s.typed : "backspace");
  }
  EXPECT_EQ(Shown(), f().text + "|");
  // Letters that navigate (a, d, w, s) and the arrows stay in the field while it types.
  Key(KeyCode::DownArrow);
  Key(KeyCode::S);
  EXPECT_TRUE(f().isSelected());
  EXPECT_TRUE(f().isTyping());
  EXPECT_TRUE(submitted.empty());
}

TEST_F(InputFieldTest, ReturnSubmitsTheTextAndEscapePutsBackWhatItHad) {
  Load("Ann");
  EXPECT_EQ(Shown(), "Ann");
  EXPECT_FALSE(PlaceholderShown());

  Tap(Centre("Canvas/Name"));
  Key(KeyCode::Backspace);
  Type("dy");
  Key(KeyCode::Escape);
  EXPECT_EQ(f().text, "Ann");
  EXPECT_EQ(cancels, 1);
  EXPECT_FALSE(f().isTyping());
  EXPECT_FALSE(Input::textInputActive());
  EXPECT_EQ(Shown(), "Ann") << "no caret once typing ends";

  Tap(Centre("Canvas/Name"));
  Type("e");
  Key(KeyCode::Return);
  EXPECT_EQ(submitted, std::vector<std::string>{"Anne"});
  EXPECT_FALSE(f().isTyping());
  EXPECT_FALSE(Input::textInputActive());
  EXPECT_EQ(cancels, 1);

  // A tap elsewhere puts the keyboard away and keeps what was typed.
  Tap(Centre("Canvas/Name"));
  Key(KeyCode::Backspace);
  Tap(Centre("Canvas/Other"));
  EXPECT_EQ(submitted, (std::vector<std::string>{"Anne", "Ann"}));
  EXPECT_FALSE(f().isTyping());
  EXPECT_EQ(UiProbe::events, (std::vector<std::string>{"select Other", "press Other", "release Other", "click Other"}));
}

TEST_F(InputFieldTest, TheKeyboardAloneReachesItTypesAndMovesOn) {
  Load("Bo");
  // Return on a screen whose first selection is the field gives it the keyboard; that same
  // Return does not also submit.
  Key(KeyCode::Return);
  ASSERT_TRUE(f().isTyping());
  EXPECT_TRUE(submitted.empty());
  // Text typed in the same frame as a Backspace lands first, as the keys were pressed.
  Input::QueueText("b");
  Input::QueueKey(KeyCode::Backspace, true);
  Frame();
  Input::QueueKey(KeyCode::Backspace, false);
  Frame();
  EXPECT_EQ(f().text, "Bo");
  Type("b");
  Key(KeyCode::KeypadEnter);
  EXPECT_EQ(submitted, std::vector<std::string>{"Bob"});
  // Not typing, the arrows move on as from any element.
  Key(KeyCode::DownArrow);
  EXPECT_TRUE(Get<engine::ui::Button>("Canvas/Other").isSelected());
  EXPECT_FALSE(f().isSelected());
}

TEST_F(InputFieldTest, TheTypeCommandTypesIntoTheFieldWithTheKeyboard) {
  Load();
  const auto* type = engine::AutomationCommands::Find("type");
  ASSERT_NE(type, nullptr);
  EXPECT_TRUE((*type)(world(), {{"cmd", "type"}}).contains("error"));
  EXPECT_FALSE((*type)(world(), {{"cmd", "type"}, {"text", "zz"}}).value("typing", true));
  Tap(Centre("Canvas/Name"));
  const engine::Json answer = (*type)(world(), {{"cmd", "type"}, {"text", "Kai"}});
  EXPECT_TRUE(answer.value("typing", false)) << answer.dump();
  EXPECT_EQ(f().text, "") << "typing lands with the next frame";
  Frame();
  EXPECT_EQ(f().text, "Kai");
}

TEST_F(InputFieldTest, AFieldThatGoesAwayWhileTypingPutsTheKeyboardAway) {
  Load();
  Tap(Centre("Canvas/Name"));
  ASSERT_TRUE(Input::textInputActive());
  Find("Canvas/Name").SetActive(false);
  Frame();
  EXPECT_FALSE(Input::textInputActive());
  EXPECT_TRUE(submitted.empty());
  EXPECT_EQ(cancels, 0);
}

}  // namespace
}  // namespace uitest
