/*
 * Checks display names and player ids byte by byte, builds the result line from a replay's ending,
 * and turns bytes into padded base64 and back. The functions work only on their arguments and keep
 * no state. The uploader takes its name and id checks and its replay encoding from here.
 */
#include "game/records/board_rules.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

NameProblem DisplayNameProblem(std::string_view name) {
  bool any = false;
  for (const char c : name) {
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    const bool digit = c >= '0' && c <= '9';
    if (!letter && !digit && c != ' ') return NameProblem::Characters;
    any = any || c != ' ';
  }
  // An empty name never enters the loop, so it is reported as Blank, not Length.
  if (!any) return NameProblem::Blank;
  // Every byte is known to be a letter, digit or space here, so size() counts characters.
  return name.size() < kMinNameLength || name.size() > kMaxNameLength ? NameProblem::Length : NameProblem::None;
}

bool ValidDisplayName(std::string_view name) { return DisplayNameProblem(name) == NameProblem::None; }

bool ValidPlayerId(std::string_view id) {
  if (id.size() != 32) return false;
  for (const char c : id)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

std::string ClaimedLine(const ReplayFile& file) {
  if (!file.result.finished) return "replay level=" + file.level + " result=failed reason=stopped stars=0 cargo=0.0 time=0.0";
  char figures[96];
  std::snprintf(figures, sizeof figures, "stars=%d cargo=%.1f time=%.1f", file.result.stars, file.result.cargo,
                file.result.time);
  return "replay level=" + file.level + " result=finished " + figures;
}

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// The value 0 to 63 of a base64 character, or -1; "=" also gives -1, so the decoder handles
// padding before calling this.
int Sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}
}  // namespace

std::string Base64Encode(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const size_t n = std::min<size_t>(3, bytes.size() - i);
    uint32_t v = 0;
    for (size_t k = 0; k < 3; ++k) v = (v << 8) | (k < n ? static_cast<uint8_t>(bytes[i + k]) : 0);
    // n input bytes give n + 1 characters and "=" fills the rest: "A" alone is 0x410000, sextets
    // 16 and 16, so "QQ==".
    for (size_t k = 0; k < 4; ++k) out.push_back(k <= n ? kAlphabet[(v >> (18 - 6 * k)) & 63] : '=');
  }
  return out;
}

bool Base64Decode(std::string_view text, std::string& out) {
  out.clear();
  if (text.size() % 4 != 0) return false;
  out.reserve(text.size() / 4 * 3);
  for (size_t i = 0; i < text.size(); i += 4) {
    uint32_t v = 0;
    int pad = 0;
    for (size_t k = 0; k < 4; ++k) {
      const char c = text[i + k];
      // Padding counts only in the last two places of the final group.
      if (c == '=' && i + 4 == text.size() && k >= 2) {
        ++pad;
        v <<= 6;
        continue;
      }
      const int s = Sextet(c);
      // A character after padding is refused, as in "QQ=A"; out may then already hold earlier
      // groups.
      if (s < 0 || pad) return false;
      v = (v << 6) | static_cast<uint32_t>(s);
    }
    out.push_back(static_cast<char>(v >> 16));
    if (pad < 2) out.push_back(static_cast<char>((v >> 8) & 255));
    if (pad < 1) out.push_back(static_cast<char>(v & 255));
  }
  return true;
}
