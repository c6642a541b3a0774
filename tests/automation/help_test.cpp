// `help` and the automation documents say the same: every command `help` lists is documented in
// a table of docs/automation*.md, every documented command is in `help`, and each built-in's help
// names the fields its row documents.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "app/automation_driver.h"
#include "engine/core/reflection.h"
#include "support/world_fixture.h"

namespace {

namespace fs = std::filesystem;
using engine::Json;

struct Row {
  std::string file;
  std::set<std::string> fields;  // the names in backticks of the fields column
};

// Rows of the docs' command tables ("| command | fields | ..."), and documents given to one
// command ("# The `ads` automation command").
std::map<std::string, Row> DocumentedCommands() {
  std::map<std::string, Row> rows;
  const fs::path docs = fs::path(std::getenv("VARNOK_ASSETS")).parent_path() / "docs";
  const std::regex row(R"(^\| `([a-z.]+)` \|([^|]*)\|)");
  const std::regex title(R"(^# The `([a-z.]+)` automation command)");
  const std::regex name("`([A-Za-z_]+)`");
  for (const auto& entry : fs::directory_iterator(docs)) {
    const std::string file = entry.path().filename().string();
    if (file.rfind("automation", 0) != 0 || entry.path().extension() != ".md") continue;
    std::ifstream in(entry.path());
    bool commandTable = false;
    for (std::string line; std::getline(in, line);) {
      std::smatch m;
      if (std::regex_search(line, m, title)) rows[m[1]] = Row{file, {}};
      if (line.rfind("| command |", 0) == 0) commandTable = true;
      else if (line.rfind("|", 0) != 0) commandTable = false;
      if (!commandTable || !std::regex_search(line, m, row)) continue;
      Row r{file, {}};
      const std::string fields = m[2];
      for (auto it = std::sregex_iterator(fields.begin(), fields.end(), name); it != std::sregex_iterator(); ++it)
        r.fields.insert((*it)[1]);
      rows[m[1]] = r;
    }
  }
  return rows;
}

class Help : public testsupport::WorldFixture {};

TEST_F(Help, ListsExactlyTheDocumentedCommandsEachWithARealLineOfHelp) {
  bool quit = false;
  const Json help = app::HandleCommand(world(), Json{{"cmd", "help"}}, quit);
  ASSERT_EQ(help["ok"], true);
  const auto docs = DocumentedCommands();
  ASSERT_GT(docs.size(), 10u) << "the tables of docs/automation*.md were read";
  for (const auto& [name, text] : help["commands"].items()) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(docs.count(name)) << "in help but in no docs/automation*.md";
    const std::string line = text.get<std::string>();
    EXPECT_EQ(line.find("see docs"), std::string::npos) << "a real line of help, not a pointer elsewhere";
    if (docs.at(name).file == "automation.md") {
      EXPECT_EQ(line.rfind(name + " {", 0), 0u) << "a built-in's help starts with its command and fields: " << line;
    }
  }
  for (const auto& [name, row] : docs) {
    SCOPED_TRACE(name + " in " + row.file);
    ASSERT_TRUE(help["commands"].contains(name)) << "documented but not in help";
    if (row.file != "automation.md") continue;
    // The built-ins' help names each documented field in its braces.
    const std::string line = help["commands"][name];
    const std::string braces = line.substr(line.find('{'), line.find('}') - line.find('{') + 1);
    for (const std::string& f : row.fields) EXPECT_NE(braces.find(f), std::string::npos) << "field " << f << ": " << line;
  }
}

}  // namespace
