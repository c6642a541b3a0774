// The command line as a newcomer meets it: every option the program accepts has its line in
// --help, and the README's Options section names the same options, no more and no fewer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "support/game_process.h"

namespace fs = std::filesystem;

namespace {

std::set<std::string> Matches(const std::string& text, const std::regex& re, int group = 1) {
  std::set<std::string> out;
  for (std::sregex_iterator it(text.begin(), text.end(), re), end; it != end; ++it) out.insert((*it)[group].str());
  return out;
}

std::string Joined(const std::set<std::string>& s) {
  std::string out;
  for (const auto& x : s) out += x + " ";
  return out;
}

class Help : public testsupport::ExecutableTest {
 protected:
  Help() : ExecutableTest("varnok-help") {}
};

TEST_F(Help, ListsEveryAcceptedOptionAsTheReadmeDoes) {
  const fs::path root = fs::path(std::getenv("VARNOK_ASSETS")).parent_path();
  // What the parser takes: each `a == "--name"` of app/options.cpp.
  const std::set<std::string> accepted =
      Matches(testsupport::ReadText((root / "app" / "options.cpp").string()), std::regex(R"re(a == "(-{1,2}[a-z][a-z-]*)")re"));
  ASSERT_GE(accepted.size(), 15u) << "the parser's options were not found: " << Joined(accepted);

  for (const char* flag : {"--help", "-h"}) {
    SCOPED_TRACE(flag);
    const std::string out = dir_ + "/help.txt";
    const std::string cmd = "'" + testsupport::VarnokExecutable() + "' " + flag + " > '" + out + "' 2>&1";
    ASSERT_EQ(testsupport::ExitCode(std::system(cmd.c_str())), 0);
    // An option's own line starts with it, after two spaces ("  -h, --help", "  --width W").
    std::set<std::string> listed;
    std::istringstream lines(testsupport::ReadText(out));
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("  -", 0) != 0) continue;
      const std::string head = line.substr(0, line.find("  ", 2));
      for (const auto& o : Matches(head, std::regex(R"((^|[ ,])(-{1,2}[a-z][a-z-]*))"), 2)) listed.insert(o);
    }
    EXPECT_EQ(listed, accepted) << "--help lists: " << Joined(listed) << "\nthe parser takes: " << Joined(accepted);
  }

  const std::string readme = testsupport::ReadText((root / "README.md").string());
  const size_t from = readme.find("\n## Options\n");
  ASSERT_NE(from, std::string::npos) << "README.md has no Options section";
  const size_t to = readme.find("\n## ", from + 1);
  const std::string section = readme.substr(from, to == std::string::npos ? std::string::npos : to - from);
  const std::set<std::string> documented = Matches(section, std::regex(R"re(`(-{1,2}[a-z][a-z-]*)[ `])re"));
  EXPECT_EQ(documented, accepted) << "the README names: " << Joined(documented)
                                  << "\nthe parser takes: " << Joined(accepted);
}

}  // namespace
