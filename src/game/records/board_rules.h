#pragma once
// What the game and the leaderboard service both hold a run to: the names and player ids either
// side accepts, and the result line a recorded run claims, in the form `--replay` prints it.
#include <string>
#include <string_view>

#include "game/records/replay_file.h"

// A run as the online board lists it.
struct BoardEntry {
  int rank = 0;
  long long run = 0;
  std::string name;
  int stars = 0, truck = 0;
  double time = 0, cargo = 0;
};

// 3 to 16 letters (A-Z, a-z), digits and spaces, not only spaces.
constexpr int kMinNameLength = 3;
constexpr int kMaxNameLength = 16;
bool ValidDisplayName(std::string_view name);
// Why a name is refused, for the player: the characters first (a Cyrillic name is told about its
// letters, not its byte count), then a name of nothing but spaces (or nothing), then the length.
enum class NameProblem { None, Characters, Length, Blank };
NameProblem DisplayNameProblem(std::string_view name);
// The anonymous id a game makes once: 32 lower-case hexadecimal digits.
bool ValidPlayerId(std::string_view id);
// "replay level=Level7 result=finished stars=3 cargo=92.5 time=143.2", from the file's own ending.
std::string ClaimedLine(const ReplayFile& file);

std::string Base64Encode(std::string_view bytes);
// False on anything that is not plain padded base64.
bool Base64Decode(std::string_view text, std::string& out);
