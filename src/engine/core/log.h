#pragma once
// The engine's debug log: plain lines, no levels. Every line goes to standard error, to varnok.log
// in the data folder once one is opened, and to any capture a test or the automation driver holds.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Log {
 public:
  static void Write(std::string_view line);
  // A line for the log file (and Drain, Captured) only, never standard error: the detail behind a
  // line the player does see, such as what the sound libraries said about a missing device.
  static void WriteDetail(std::string_view line);

  // Opens (appends to) the log file; lines written before this are not copied into it. A file
  // that reaches the limit becomes PATH.1 (the one before goes) and a new file begins.
  static void OpenFile(const std::string& path);
  // Bytes a log file may hold (2 MiB; 0 restores that): tests set a small one.
  static void SetFileLimit(uint64_t bytes);
  static void CloseFile();
  static void SetStderr(bool on);

  // Every line since the last Drain() call, oldest first. Used by the automation driver's `log`.
  static std::vector<std::string> Drain();
  // All lines since the last ClearCaptured(); tests use it to assert on messages.
  static const std::vector<std::string>& Captured();
  static void ClearCaptured();
  static bool Contains(std::string_view fragment);
};

}  // namespace engine
