#pragma once
// The persistent preference store: string keys to an int, a float or a string.
//
// Writes change memory at once; Save() writes every changed key to prefs.sqlite3 in the data
// folder in one transaction. The engine saves on scene switch, on focus loss, on quit and at the
// end of a frame in which SaveAtFrameEnd() was asked for. A missing, locked or corrupt file never
// stops the game (see prefs.cpp for what happens).
#include <string>
#include <string_view>

namespace engine {

class Prefs {
 public:
  // Opens DIR/prefs.sqlite3 (creating DIR). Falls back to memory with a log line when it cannot.
  static void Open(const std::string& dataDir);
  // A store that lives in memory only (tests, or when no folder is usable).
  static void OpenInMemory();
  // Saves what is pending and closes the file; the store is then empty and in memory.
  static void Close();
  static bool persistent();  // true when backed by a file

  static int GetInt(std::string_view key, int defaultValue = 0);
  static float GetFloat(std::string_view key, float defaultValue = 0.0f);
  static std::string GetString(std::string_view key, std::string_view defaultValue = "");
  static void SetInt(std::string_view key, int value);
  static void SetFloat(std::string_view key, float value);
  static void SetString(std::string_view key, std::string_view value);
  static bool HasKey(std::string_view key);
  static void DeleteKey(std::string_view key);
  static void DeleteAll();
  // Flushes every changed key in one transaction. Returns false (with a log line) if it could not.
  static bool Save();
  // The same; on false `why` says what failed (the file's own error, or a key it refuses).
  static bool Save(std::string& why);
  // Asks for Save() at the end of the current frame (of the next one when called between frames):
  // a screen applying a change the player sees keeps it safe from a kill without paying a
  // transaction for each of the frame's writes.
  static void SaveAtFrameEnd();
  static bool saveAtFrameEndWanted();
  // Why the store has no file this run (a read-only or unusable data folder...); empty when it has one.
  static std::string memoryOnlyReason();

  // A replay plays on the player's values but must leave them as they were: while sandboxed,
  // writes change memory only, Save() writes nothing, and EndSandbox() (or Close) puts back every
  // value, pending change and deletion as they were at BeginSandbox.
  static void BeginSandbox();
  static void EndSandbox();
  static bool sandboxed();
};

}  // namespace engine
