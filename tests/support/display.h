#pragma once
// Tests that draw need a display. Without one they are skipped on a developer's machine, but under
// CI=true a missing display is a broken machine: a run that drew nothing must not read as passed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace testsupport {

inline bool DisplayRequired() {
  const char* ci = std::getenv("CI");
  return ci && std::strcmp(ci, "true") == 0;
}

}  // namespace testsupport

// In a test body or a fixture's SetUp: skips, or under CI=true fails, when `available` is false.
#define VARNOK_NEED_DISPLAY(available)                                                                   \
  do {                                                                                                   \
    if (!(available)) {                                                                                  \
      if (::testsupport::DisplayRequired())                                                              \
        GTEST_FAIL() << "no display to open a window on, and CI=true: tests that draw must run "        \
                        "(start them under xvfb-run)";                                                   \
      GTEST_SKIP() << "no display to open a window on";                                                  \
    }                                                                                                    \
  } while (0)
