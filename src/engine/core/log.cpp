#include "engine/core/log.h"

#include <cstdio>
#include <fstream>
#include <iostream>

namespace engine {
namespace {

struct LogState {
  bool toStderr = true;
  std::ofstream file;
  std::vector<std::string> pending;   // for Drain()
  std::vector<std::string> captured;  // for tests
};

LogState& State() {
  static LogState state;
  return state;
}

// A log that grows without bound in a long headless soak would be a leak; keep the newest lines.
constexpr size_t kMaxKeptLines = 20000;

void Keep(std::vector<std::string>& lines, std::string_view line) {
  if (lines.size() >= kMaxKeptLines) lines.erase(lines.begin(), lines.begin() + kMaxKeptLines / 2);
  lines.emplace_back(line);
}

}  // namespace

namespace {
void Put(std::string_view line, bool toStderr) {
  LogState& s = State();
  if (toStderr && s.toStderr) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
  }
  if (s.file.is_open()) {
    s.file << line << '\n';
    s.file.flush();
  }
  Keep(s.pending, line);
  Keep(s.captured, line);
}
}  // namespace

void Log::Write(std::string_view line) { Put(line, true); }
void Log::WriteDetail(std::string_view line) { Put(line, false); }

void Log::OpenFile(const std::string& path) {
  LogState& s = State();
  if (s.file.is_open()) s.file.close();
  s.file.open(path, std::ios::app);
  if (!s.file.is_open()) Write("log: cannot open " + path + ", logging to standard error only");
}

void Log::CloseFile() { State().file.close(); }
void Log::SetStderr(bool on) { State().toStderr = on; }

std::vector<std::string> Log::Drain() {
  std::vector<std::string> out;
  out.swap(State().pending);
  return out;
}

const std::vector<std::string>& Log::Captured() { return State().captured; }
void Log::ClearCaptured() { State().captured.clear(); }

bool Log::Contains(std::string_view fragment) {
  for (const auto& l : State().captured)
    if (l.find(fragment) != std::string::npos) return true;
  return false;
}

}  // namespace engine
