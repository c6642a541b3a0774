/*
 * Stores finished runs as rows of one table and reads them back as RunRecord values. Add turns a
 * record into a JSON row and hands it to the table, while the reading methods turn the rows they
 * get back into records. They all share the table returned by Table(), whose sort keys decide what
 * counts as best.
 */
#include "game/records/run_records.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/reflection.h"
#include "engine/prefs/record_table.h"

namespace {

using Json = nlohmann::json;
using Column = engine::RecordColumn;
using Type = engine::RecordColumn::Type;

// The columns in the order of the table's first build; only `level` and `seconds` were there from
// the start, so a file made then reads the others as their defaults.
engine::RecordTable& Table() {
  // Built on the first call and shared by every later one, so no other static's initialisation
  // order matters.
  static engine::RecordTable table("records",
                                   {{"level", Type::Text, true},
                                    {"truck", Type::Int},
                                    {"seconds", Type::Real, true},
                                    {"cargo", Type::Real},
                                    {"stars", Type::Int},
                                    {"continues", Type::Int},
                                    {"date", Type::Text},
                                    {"replay", Type::Text}},
                                   // Most stars first, then fewest seconds, then the earlier date.
                                   {{"stars", true}, {"seconds", false}, {"date", false}});
  return table;
}

// The id is left out because the table hands it back from Add. The keys must match the column
// names above and those FromRow reads.
Json ToRow(const RunRecord& r) {
  return {{"level", r.level}, {"truck", r.truck},         {"seconds", r.seconds}, {"cargo", static_cast<double>(r.cargo)},
          {"stars", r.stars}, {"continues", r.continues}, {"date", r.date},       {"replay", r.replay}};
}

RunRecord FromRow(const Json& j) {
  RunRecord r;
  // value() gives the default only for an absent key, so a row without "truck" yields truck 0.
  r.id = j.value("id", int64_t{0});
  r.level = j.value("level", std::string());
  r.truck = static_cast<int>(j.value("truck", int64_t{0}));
  r.seconds = j.value("seconds", 0.0);
  r.cargo = static_cast<float>(j.value("cargo", 0.0));
  r.stars = static_cast<int>(j.value("stars", int64_t{0}));
  r.continues = static_cast<int>(j.value("continues", int64_t{0}));
  r.date = j.value("date", std::string());
  r.replay = j.value("replay", std::string());
  return r;
}

std::vector<RunRecord> FromRows(const std::vector<Json>& rows) {
  std::vector<RunRecord> out;
  out.reserve(rows.size());
  for (const Json& j : rows) out.push_back(FromRow(j));
  return out;
}

}  // namespace

bool RunRecords::Add(RunRecord& r) {
  int64_t id = 0;
  std::string why;
  if (!Table().Add(ToRow(r), id, why)) {
    // Sandboxed (a replay plays): nothing is kept, and that is no fault.
    if (!why.empty()) engine::Log::Write("records: could not keep the run of " + r.level + ": " + why);
    return false;
  }
  // Set only on success; after a failure the caller's record keeps the id it came with.
  r.id = id;
  return true;
}

std::vector<RunRecord> RunRecords::Best(std::string_view level, int limit) {
  // A negative limit is raised to 0, so -5 asks for 0 rows.
  return FromRows(Table().Where("level", std::string(level), std::max(0, limit)));
}

std::vector<RunRecord> RunRecords::All() { return FromRows(Table().All()); }

std::optional<RunRecord> RunRecords::BestOf(std::string_view level) {
  // Stars outrank time here: 3 stars in 150 s beats 2 stars in 90 s, so this need not be the
  // fastest run.
  auto best = Best(level, 1);
  if (best.empty()) return std::nullopt;
  return best.front();
}

int64_t RunRecords::Count() { return Table().Count(); }

std::vector<std::string> RunRecords::Levels() {
  std::vector<std::string> out;
  // Values that are not text are skipped, as get<std::string> would throw on them.
  for (const Json& v : Table().Distinct("level"))
    if (v.is_string()) out.push_back(v.get<std::string>());
  return out;
}

void RunRecords::ResetStatics() { Table().ResetMemory(); }

VARNOK_STATICS(RunRecords) { s.Reset(&RunRecords::ResetStatics); }
