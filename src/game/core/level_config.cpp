#include "game/core/level_config.h"

#include <charconv>
#include <string>

#include "game/session/level_session.h"

VARNOK_COMPONENT(LevelConfig, engine::Behaviour) {
  t.Field("m_p1", &LevelConfig::m_p1).Field("m_p2", &LevelConfig::m_p2);
}

int LevelConfig::ParseArgument(std::string_view text) {
  // Surrounding blanks and a leading sign are accepted, as people write numbers; anything else
  // that is not digits, or a number too big for an int, is no number at all.
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return 0;
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return 0;
  return value;
}

void LevelConfig::OnCreate() {
  const bool first = ParseArgument(LevelManager_GS::LevelManager_Argument) == 1;
  if (m_p1) m_p1->SetActive(first);
  if (m_p2) m_p2->SetActive(!first);
}
