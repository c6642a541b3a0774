// Every suite finds the project's assets and the built executable, whether ctest or a person runs
// it; values already in the environment win.
#include <cstdlib>

namespace {
const bool kEnvironmentSet = [] {
  setenv("VARNOK_ASSETS", VARNOK_TEST_ASSETS, 0);
  setenv("VARNOK_BIN", VARNOK_TEST_BIN, 0);
  return true;
}();
}  // namespace
