#pragma once
// The tip line of the loading screen: a heading and one gameplay tip drawn at random, in the
// stored language, written once when the screen comes up.
#include <string>

#include "engine/core/behaviour.h"

namespace engine::ui {
class Text;
}

class Tips_Text : public engine::Behaviour {
 public:
  static constexpr int tipsquantity = 7;  // the draw's upper bound, exclusive
  static constexpr const char* newline = " ";
  static constexpr const char* kHeadingEntry = "49";

  engine::Ref<engine::ui::Text> text;  // the label of this object
  std::string tipstext;              // the heading in the current language
  int currenttip = 0;                // 2..6

  void OnStart() override;
  // The label's text for a drawn tip in a language; false when either is unknown (the label
  // then keeps what it shows).
  static bool Compose(const std::string& code, int tip, std::string& out);
  // The text-library entry of a tip number ("51" for 2 ... "55" for 6); empty for any other.
  static std::string EntryOf(int tip);
};
