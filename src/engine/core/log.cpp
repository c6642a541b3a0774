#include "engine/core/log.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>

namespace engine {
namespace {

// Two files of at most this many bytes: the log of many sessions, never a folder that fills up.
constexpr uint64_t kDefaultFileLimit = 2u << 20;

struct LogState {
  std::mutex mutex;
  bool toStderr = true;
  std::ofstream file;
  std::string path;
  uint64_t fileBytes = 0;
  uint64_t fileLimit = kDefaultFileLimit;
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
  // At 20000 lines the oldest 10000 go together, so the vector is shifted once in 10000 lines
  // instead of at each one.
  if (lines.size() >= kMaxKeptLines) lines.erase(lines.begin(), lines.begin() + kMaxKeptLines / 2);
  lines.emplace_back(line);
}

// The full file becomes the older one (replacing what was older still) and a new one begins.
void Rotate(LogState& s) {
  s.file.close();
  std::error_code ec;
  std::filesystem::rename(s.path, s.path + ".1", ec);
  // Where it cannot be set aside it starts over in place, rather than grow without end.
  s.file.open(s.path, std::ios::trunc);
  s.fileBytes = 0;
}

void Put(std::string_view line, bool toStderr) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  if (toStderr && s.toStderr) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
  }
  if (s.file.is_open()) {
    // One line never outgrows a file on its own.
    const std::string_view kept = line.substr(0, s.fileLimit > 1 ? s.fileLimit - 1 : 0);
    if (s.fileBytes + kept.size() + 1 > s.fileLimit) Rotate(s);
    s.file << kept << '\n';
    s.file.flush();
    s.fileBytes += kept.size() + 1;
  }
  Keep(s.pending, line);
  Keep(s.captured, line);
}

}  // namespace

void Log::Write(std::string_view line) { Put(line, true); }
void Log::WriteDetail(std::string_view line) { Put(line, false); }

void Log::OpenFile(const std::string& path) {
  LogState& s = State();
  {
    std::lock_guard lock(s.mutex);
    if (s.file.is_open()) s.file.close();
    s.path = path;
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(path, ec);
    s.fileBytes = ec ? 0 : size;
    s.file.open(path, std::ios::app);
    if (s.file.is_open() && s.fileBytes >= s.fileLimit) Rotate(s);
  }
  if (!s.file.is_open()) Write("log: cannot open " + path + ", logging to standard error only");
}

void Log::CloseFile() {
  std::lock_guard lock(State().mutex);
  State().file.close();
}

void Log::SetFileLimit(uint64_t bytes) {
  std::lock_guard lock(State().mutex);
  State().fileLimit = bytes > 0 ? bytes : kDefaultFileLimit;
}
void Log::SetStderr(bool on) { State().toStderr = on; }

std::vector<std::string> Log::Drain() {
  std::vector<std::string> out;
  // The swap hands the lines over uncopied and leaves the list empty.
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
