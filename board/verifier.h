#pragma once
// Plays an uploaded replay headless in this process, as `varnok --replay --headless` plays it, and
// says whether the run ended as it claims.
#include <string>

namespace board {

struct Verdict {
  bool accepted = false;
  // Why not, in a few words the game shows: "version", "damaged", "unknown level",
  // "not finished", "result differs".
  std::string reason;
  std::string message;  // one line for people
  std::string claimed, played;  // the result lines compared
  std::string level;
  int stars = 0, truck = 0;
  double time = 0, cargo = 0;
  std::string build;
  // The truck's path over the playback, as a finish writes it beside its replay (encoded).
  std::string ghost;
};

// The engine's state is the process's: one replay plays at a time, whichever thread asks.
Verdict VerifyReplay(const std::string& bytes, const std::string& assetsDir);

}  // namespace board
