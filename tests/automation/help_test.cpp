// `help` and the automation documents say the same: every command `help` lists is documented in
// a table of docs/automation*.md, every documented command is in `help`, and each built-in's help
// names the fields its row documents.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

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

// The names written in backticks in `text`.
std::vector<std::string> Quoted(const std::string& text) {
  std::vector<std::string> out;
  for (size_t a = text.find('`'); a != std::string::npos; a = text.find('`', a + 1)) {
    const size_t b = text.find('`', a + 1);
    if (b == std::string::npos) break;
    out.push_back(text.substr(a + 1, b - a - 1));
    a = b;
  }
  return out;
}

// Rows of the docs' command tables ("| command | fields | ..."), and documents given to one
// command ("# The `ads` automation command").
std::map<std::string, Row> DocumentedCommands() {
  std::map<std::string, Row> rows;
  const fs::path docs = fs::path(std::getenv("VARNOK_ASSETS")).parent_path() / "docs";
  for (const auto& entry : fs::directory_iterator(docs)) {
    const std::string file = entry.path().filename().string();
    if (file.rfind("automation", 0) != 0 || entry.path().extension() != ".md") continue;
    std::ifstream in(entry.path());
    bool commandTable = false;
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("# The `", 0) == 0 && line.find("` automation command") != std::string::npos) {
        rows[Quoted(line).front()] = Row{file, {}};
        continue;
      }
      if (line.rfind("| command |", 0) == 0) commandTable = true;
      else if (line.rfind("|", 0) != 0) commandTable = false;
      if (!commandTable || line.rfind("| `", 0) != 0) continue;
      // "| `name` | fields | ...": the fields are the second cell.
      const size_t second = line.find('|', 1);
      const size_t third = second == std::string::npos ? std::string::npos : line.find('|', second + 1);
      if (third == std::string::npos) continue;
      Row r{file, {}};
      for (const std::string& f : Quoted(line.substr(second + 1, third - second - 1))) r.fields.insert(f);
      rows[Quoted(line.substr(0, second)).front()] = r;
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
    for (const std::string& f : row.fields)
      EXPECT_NE(braces.find(f), std::string::npos) << "field " << f << ": " << line;
  }
}

}  // namespace
