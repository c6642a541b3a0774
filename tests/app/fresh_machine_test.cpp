// scripts/test on a fresh machine: xvfb-run is not there until scripts/deps installs it, and the
// window tests must then run under it rather than skip themselves. The machine is a PATH of the
// system's programs without xvfb-run, with apt, dpkg and the build tools stood in for; the
// stand-in ctest runs one real window test of this build, so what it prints is the suite's own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/game_process.h"
#include "support/world_fixture.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kWindowTest = "Window.AQuitFromTheDesktopEndsTheRun";

void Script(const fs::path& p, const std::string& body) {
  fs::remove(p);
  std::ofstream(p) << "#!/bin/bash\n" << body;
  fs::permissions(p, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
}

class FreshMachine : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* assets = std::getenv("VARNOK_ASSETS");
    ASSERT_NE(assets, nullptr);
    root_ = fs::path(assets).parent_path();
    suite_ = testsupport::BuiltProgram("tests/test_render");
    if (!fs::exists(suite_)) GTEST_SKIP() << "no window test suite at " << suite_;
    if (!fs::exists("/usr/bin/xvfb-run")) GTEST_SKIP() << "this machine has no xvfb-run to stand for the installed one";
    dir_ = testsupport::MakeTempDir("varnok-fresh-machine");
    bin_ = fs::path(dir_) / "bin";
    fs::create_directories(bin_);
    for (const char* from : {"/usr/local/bin", "/usr/bin", "/bin", "/usr/sbin", "/sbin"}) {
      std::error_code ec;
      for (const auto& e : fs::directory_iterator(from, ec)) {
        const std::string name = e.path().filename();
        if (name == "xvfb-run" || fs::exists(fs::symlink_status(bin_ / name))) continue;
        fs::create_symlink(e.path(), bin_ / name, ec);
      }
    }
    const std::string log = dir_ + "/calls.log";
    // Every package reads as installed but xvfb, until apt-get has brought its xvfb-run.
    Script(bin_ / "dpkg-query", "pkg=\"${@: -1}\"\n"
                                "if [ \"$pkg\" = xvfb ] && [ ! -e \"" + bin_.string() + "/xvfb-run\" ]; then exit 1; fi\n"
                                "printf 'install ok installed'\n");
    Script(bin_ / "apt-get", "echo \"apt-get $*\" >> '" + log + "'\n"
                             "if [ \"$1\" = install ] && [ \"$FRESH_XVFB_INSTALLABLE\" = 1 ] && [[ \" $* \" == *' xvfb '* ]]; then\n"
                             "  ln -s /usr/bin/xvfb-run '" + bin_.string() + "/xvfb-run'\n"
                             "fi\n");
    Script(bin_ / "sudo", "exec \"$@\"\n");
    Script(bin_ / "cmake", "echo \"cmake $*\" >> '" + log + "'\n");
    Script(bin_ / "ctest", "echo \"ctest DISPLAY=${DISPLAY:-}\" >> '" + log + "'\n"
                           "exec '" + suite_ + "' --gtest_filter=" + kWindowTest + "\n");
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  struct Run {
    int exitCode;
    std::string output, calls;
  };
  Run RunScriptsTest(bool xvfbInstallable, bool ci) {
    const std::string out = dir_ + "/out.txt";
    fs::remove(dir_ + "/calls.log");
    fs::remove(bin_ / "xvfb-run");
    // X is the machine's only way to a window: SDL would otherwise fall back to drawing off screen
    // where Mesa allows it, and the machine without xvfb-run would have a display after all.
    std::string cmd = "cd '" + dir_ + "' && env -i HOME='" + dir_ + "' PATH='" + bin_.string() + "' SDL_VIDEODRIVER=x11" +
                      // The stand-in machine has no browser tool chain: the browser build is scripts/test-web's.
                      " VARNOK_NO_WEB_TESTS=1" +
                      " VARNOK_BIN='" + std::getenv("VARNOK_BIN") + "' VARNOK_ASSETS='" + std::getenv("VARNOK_ASSETS") +
                      "' FRESH_XVFB_INSTALLABLE=" + (xvfbInstallable ? "1" : "0") + (ci ? " CI=true" : "") + " '" +
                      (root_ / "scripts" / "test").string() + "' > '" + out + "' 2>&1";
    // A sanitized build's suite keeps its sanitizer settings on the bare machine too.
    for (const char* var : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
      if (const char* v = std::getenv(var)) cmd.insert(cmd.find(" SDL_VIDEODRIVER="), std::string(" ") + var + "='" + v + "'");
    Run r;
    r.exitCode = testsupport::ExitCode(std::system(cmd.c_str()));
    r.output = testsupport::ReadText(out);
    r.calls = testsupport::ReadText(dir_ + "/calls.log");
    return r;
  }

  fs::path root_, bin_;
  std::string suite_, dir_;
};

TEST_F(FreshMachine, WindowTestsRunUnderTheXvfbThatDepsInstalledAndFailRatherThanSkipUnderCi) {
  struct Case {
    const char* what;
    bool installable, ci;
    int exitCode;
    const char* printed;  // a line the run must print
    const char* absent;   // and one it must not
  };
  const std::string ok = std::string("[       OK ] ") + kWindowTest;
  for (const Case& c : {Case{"xvfb comes with deps, CI=true", true, true, 0, ok.c_str(), "SKIPPED"},
                        Case{"xvfb comes with deps", true, false, 0, ok.c_str(), "SKIPPED"},
                        Case{"no xvfb to be had, CI=true", false, true, 1,
                             "no display to open a window on, and CI=true: tests that draw must run", "[       OK ]"},
                        Case{"no xvfb to be had", false, false, 0, "[  SKIPPED ]", "[  FAILED  ]"}}) {
    SCOPED_TRACE(c.what);
    const Run r = RunScriptsTest(c.installable, c.ci);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.output;
    EXPECT_NE(r.output.find(c.printed), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find(c.absent), std::string::npos) << r.output;
    // Dependencies are looked after before anything is built or run.
    const size_t install = r.calls.find("apt-get install"), built = r.calls.find("cmake"), ran = r.calls.find("ctest");
    EXPECT_NE(install, std::string::npos) << r.calls;
    EXPECT_LT(install, built) << r.calls;
    EXPECT_LT(built, ran) << r.calls;
    const bool displayed = r.calls.find("ctest DISPLAY=:") != std::string::npos;
    EXPECT_EQ(displayed, c.installable) << r.calls;
  }
}

}  // namespace
