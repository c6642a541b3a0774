#include "app/options.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace app {
namespace {

constexpr double kMaxSeconds = 366.0 * 24 * 3600;

template <class T> bool ParseNumber(const char* text, T& out) {
  const char* end = text + std::strlen(text);
  auto [p, ec] = std::from_chars(text, end, out);
  return ec == std::errc() && p == end;
}

}  // namespace

std::string Usage() {
  return "usage: varnok [--headless | --automation | --autopilot --level NAME] [--data-dir DIR] [--assets DIR]\n"
         "              [--scene NAME]\n"
         "              [--seconds S | --frames N] [--seed N] [--fps N]\n"
         "              [--screenshot FILE.png] [--width W --height H] [--fullscreen]\n"
         "  (no mode)      opens the game window at the entry scene\n"
         "  --headless     runs without a display on the virtual clock (default 10 s of game)\n"
         "  --automation   reads JSON commands from standard input (docs/automation.md)\n"
         "  --autopilot --level NAME\n"
         "                 the route driver plays a catalogue level (Level1 to Level20) in the window,\n"
         "                 or with --headless, and prints one line such as\n"
         "                 autopilot level=Level7 result=finished stars=3 cargo=92.5 time=143.2;\n"
         "                 exits 0 when the level was finished, 1 when not; --speed N watches it\n"
         "                 N times faster (0.25 to 16)\n"
         "  --replay FILE  plays a recorded run (replays/ in the data folder) back, in the window or with\n"
         "                 --headless, and prints its result line: replay level=Level7 result=finished ...\n";
}

bool ParseOptions(int argc, char** argv, Options& o, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](const char*& v) {
      if (i + 1 >= argc) {
        error = a + " needs a value";
        return false;
      }
      v = argv[++i];
      // An empty file, folder or name is a slip of the shell ("$UNSET"), never what was meant.
      if (*v == '\0') {
        error = a + " needs a value, got an empty one";
        return false;
      }
      return true;
    };
    const char* v = nullptr;
    if (a == "--headless") o.headless = true;
    else if (a == "--automation") o.automation = true;
    else if (a == "--autopilot") o.autopilot = true;
    else if (a == "--level") {
      if (!value(v)) return false;
      o.level = v;
    } else if (a == "--replay") {
      if (!value(v)) return false;
      o.replay = v;
    } else if (a == "--speed") {
      // Written so that nan, which compares false with everything, fails it too.
      if (!value(v) || !ParseNumber(v, o.autopilotSpeed) || !(o.autopilotSpeed >= 0.25f && o.autopilotSpeed <= 16)) {
        error = "--speed takes a number from 0.25 to 16";
        return false;
      }
    } else if (a == "--quiet-log") o.quietLog = true;
    else if (a == "--fullscreen") o.fullscreen = true;
    else if (a == "--help" || a == "-h") o.help = true;
    else if (a == "--data-dir") {
      if (!value(v)) return false;
      o.dataDir = v;
    } else if (a == "--assets") {
      if (!value(v)) return false;
      o.assetsDir = v;
    } else if (a == "--scene") {
      if (!value(v)) return false;
      o.scene = v;
    } else if (a == "--screenshot") {
      if (!value(v)) return false;
      o.screenshot = v;
    } else if (a == "--seconds") {
      // The whole text must be the number: "10abc" is a typo, not ten seconds; inf and nan
      // are no length of a run, and a run beyond a year of game time is one too.
      if (!value(v) || !ParseNumber(v, o.seconds) || !std::isfinite(o.seconds) || o.seconds < 0 ||
          o.seconds > kMaxSeconds) {
        error = "--seconds takes a number from 0 to " + std::to_string(static_cast<int64_t>(kMaxSeconds));
        return false;
      }
    } else if (a == "--frames") {
      if (!value(v) || !ParseNumber(v, o.frames) || o.frames < 0) {
        error = "--frames takes a whole number of 0 or more";
        return false;
      }
    } else if (a == "--seed") {
      if (!value(v) || !ParseNumber(v, o.seed)) {
        error = "--seed takes a whole number";
        return false;
      }
    } else if (a == "--fps") {
      if (!value(v) || !ParseNumber(v, o.fps) || o.fps <= 0 || o.fps > 1000) {
        error = "--fps takes a whole number from 1 to 1000";
        return false;
      }
    } else if (a == "--width") {
      if (!value(v) || !ParseNumber(v, o.width) || o.width < 64) {
        error = "--width takes a whole number of 64 or more";
        return false;
      }
    } else if (a == "--height") {
      if (!value(v) || !ParseNumber(v, o.height) || o.height < 64) {
        error = "--height takes a whole number of 64 or more";
        return false;
      }
    } else {
      error = "unknown option " + a;
      return false;
    }
  }
  if (o.seconds >= 0 && o.frames >= 0) {
    error = "give --seconds or --frames, not both";
    return false;
  }
  if (o.autopilot == o.level.empty()) {
    error = o.autopilot ? "--autopilot needs --level NAME" : "--level goes with --autopilot";
    return false;
  }
  if (!o.replay.empty() && (o.autopilot || o.automation)) {
    error = "give --replay alone, not with --autopilot or --automation";
    return false;
  }
  if (o.autopilotSpeed != 1 && !o.autopilot) {
    error = "--speed goes with --autopilot";
    return false;
  }
  if (o.autopilot && o.automation) {
    error = "give --autopilot or --automation, not both";
    return false;
  }
  return true;
}

}  // namespace app
