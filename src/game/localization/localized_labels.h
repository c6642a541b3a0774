#pragma once
// The captions of the game's screens: each a small component on a text label that writes its
// text-library entry in the stored language. They differ only in the entry, in when they run
// (once when created, once when started, or every frame tick) and in a few extras.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/behaviour.h"

namespace engine::ui {
class Text;
}

class LocalizedLabel : public engine::Behaviour {
 public:
  enum class Runs { Created, Starts, Tick };

  engine::Ref<engine::ui::Text> text;  // the label of its own object, looked up on every run

  LocalizedLabel(std::string_view entry, Runs runs) : entry_(entry), runs_(runs) {}
  std::string_view entry() const { return entry_; }

  void OnCreate() override {
    if (runs_ == Runs::Created) Run();
  }
  void OnStart() override {
    if (runs_ == Runs::Starts) Run();
  }
  void OnTick() override {
    if (runs_ == Runs::Tick) Run();
  }

  // Writes the caption for the stored language. A code that is none of the twelve leaves the
  // label as it is; a language without texts blanks it (there is no fallback to English).
  void Run();

 protected:
  // Work before the language is read (the loading dots, the bare version).
  virtual void Prepare(engine::ui::Text&) {}
  // False: this run does nothing further (the shadow-quality captions of the other value).
  virtual bool Applies() const { return true; }
  // The caption for `code` into `out`, from the entry's text in that language.
  virtual void Compose(std::string_view code, std::string& out) const;

 private:
  std::string_view entry_;
  Runs runs_;
  // Reused every run, so a caption that runs each frame costs no allocation once it is shown.
  std::string composed_;
};

// "LEVEL #7 COMPLETED": the level number between the entry's two halves.
class LevelCompleted_Text : public LocalizedLabel {
 public:
  LevelCompleted_Text() : LocalizedLabel("18", Runs::Created) {}

 protected:
  void Compose(std::string_view code, std::string& out) const override;
};

// "Loading" with one to six dots, cycling every 100 frame ticks.
class Loading_Text : public LocalizedLabel {
 public:
  std::string dots;
  int timer = 0;
  Loading_Text() : LocalizedLabel("27", Runs::Tick) {}

 protected:
  void Prepare(engine::ui::Text&) override;
  void Compose(std::string_view code, std::string& out) const override;
};

// The version caption: the entry's text, a blank and the application's version.
class VersionAutoText : public LocalizedLabel {
 public:
  VersionAutoText() : LocalizedLabel("Version", Runs::Starts) {}

 protected:
  void Prepare(engine::ui::Text& label) override;
  void Compose(std::string_view code, std::string& out) const override;
};

// The shadow-quality value caption: "OFF" shows only for 0, "AUTO" only for 1.
class Off_forquality_Text : public LocalizedLabel {
 public:
  Off_forquality_Text() : LocalizedLabel("33", Runs::Tick) {}

 protected:
  bool Applies() const override;
};

class LOW_forquality_Text : public LocalizedLabel {
 public:
  LOW_forquality_Text() : LocalizedLabel("31", Runs::Tick) {}

 protected:
  bool Applies() const override;
};

// A caption for any entry of the library that no member above shows (the coin balance's
// heading on the main menu), following the language on every frame tick.
class EntryCaption : public LocalizedLabel {
 public:
  std::string entry;  // the entry id, "78"
  EntryCaption() : LocalizedLabel("", Runs::Tick) {}

 protected:
  void Compose(std::string_view code, std::string& out) const override;
};

// A font size per language code (0 or below keeps the label's own), set when it starts.
class TextSizeChanger : public engine::Behaviour {
 public:
  engine::Ref<engine::ui::Text> text;
  int en = 0, sp = 0, de = 0, fr = 0, pt = 0, it = 0, zh = 0, ja = 0, ko = 0, ru = 0, uk = 0, ar = 0;

  void OnStart() override;
};

// The registered names of every single-entry caption and its entry, in table order; tests and
// tools walk it.
struct LabelEntry {
  const char* component;
  const char* entry;
};
const std::vector<LabelEntry>& LocalizedLabelTable();
