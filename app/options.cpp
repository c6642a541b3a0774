/*
 * Turns the command line into an Options record or one error message, and derives window settings
 * and a headless frame count from that record. ParseOptions walks the arguments once, storing and
 * range-checking values as it meets them, and checks combinations only after the loop, so options
 * may come in any order. A negative seconds, frames or dumpAt means "not given"; the parser
 * refuses negative input for these three, which keeps that mark unambiguous. WindowSetup and
 * HeadlessFrames read the finished record, so parsing comes first.
 */
#include "app/options.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "engine/render/window.h"

namespace app {
namespace {

// 366 days, or 31622400 seconds: the upper bound shared by --seconds and --at.
constexpr double kMaxSeconds = 366.0 * 24 * 3600;

// Succeeds only when from_chars consumes the text to its end, so leading spaces, a leading plus
// sign and empty text fail. The target can change even on failure: "1.5" read into an integer
// stores 1, then stops at the point and returns false. A number too large for T also fails, but
// leaves the target as it was.
template <class T> bool ParseNumber(const char* text, T& out) {
  const char* end = text + std::strlen(text);
  auto [p, ec] = std::from_chars(text, end, out);
  return ec == std::errc() && p == end;
}

}  // namespace

// Defaults and limits are typed into this text by hand, so a change to the Options defaults or to
// a range check in ParseOptions has to be repeated here.
std::string Usage() {
  // Every option the parser below accepts has its line here; the README's Options section lists
  // the same, and a test holds the three together.
  return "usage: varnok [--headless] [--automation | --autopilot --level NAME | --replay FILE] [options]\n"
         "  (no mode)        opens the game window at the entry scene\n"
         "  --headless       no window: runs on the virtual clock (10 s of game unless --seconds or\n"
         "                   --frames say otherwise), the debug log on standard error; with a mode below,\n"
         "                   keeps that mode off-screen\n"
         "  --automation     reads JSON commands from standard input (docs/automation.md)\n"
         "  --autopilot      the route driver plays the level --level names, in the window or with\n"
         "                   --headless, and prints one line such as\n"
         "                   autopilot level=Level7 result=finished stars=3 cargo=92.5 time=143.2;\n"
         "                   exits 0 when the level was finished, 1 when not\n"
         "  --level NAME     the catalogue level for --autopilot (Level1 to Level20)\n"
         "  --speed N        --autopilot in the window: watch it N times faster (0.25 to 16)\n"
         "  --replay FILE    plays a recorded run (replays/ in the data folder) back, in the window or\n"
         "                   with --headless, and prints its result line: replay level=Level7 ...\n"
         "  --data-dir DIR   the folder for settings, progress, records and the log (default\n"
         "                   $XDG_DATA_HOME/varnok, else ~/.local/share/varnok, else ./.varnok-data)\n"
         "  --assets DIR     the assets folder to read (default $VARNOK_ASSETS, else this build's)\n"
         "  --scene NAME     starts at that scene instead of the entry scene\n"
         "  --seconds S      headless: runs S seconds of game\n"
         "  --frames N       runs N frames (headless, or in the window with --screenshot)\n"
         "  --seed N         the seed of the game's random numbers\n"
         "  --fps N          the virtual clock's frames per game second (default 60)\n"
         "  --screenshot FILE.png\n"
         "                   draws frames in the window (3 unless --frames says) and saves the last\n"
         "  --width W        the window's width (default 1280)\n"
         "  --height H       the window's height (default 720)\n"
         "  --fullscreen     opens the window full screen (F11 toggles it)\n"
         "  --quiet-log      --automation: keeps the debug log off standard error\n"
         "  --dump-physics FILE\n"
         "                   saves the physics world to FILE (docs/physics-dump.md) at the end of the\n"
         "                   first frame at or past --at S seconds of game time (default 0)\n"
         "  --at S           the moment for --dump-physics, in seconds of game time\n"
         "  -h, --help       prints this\n";
}

// Returns false at the first problem, with the reason in error. By then o may already hold earlier
// options, or even the refused value itself, so callers should use it only after true. A repeated
// option overwrites its earlier value.
bool ParseOptions(int argc, char** argv, Options& o, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Fetches the argument after the current option. It captures i by reference, so taking a value
    // also moves the loop past it. The next argument is taken whatever it looks like: in "--scene
    // --headless" the scene is named "--headless".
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
    // Stays null until value() succeeds. The numeric branches therefore call value() first and
    // rely on || stopping there, since ParseNumber would pass a null pointer to strlen.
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
        // Replaces whatever value() wrote, so a missing or empty value is reported with the
        // accepted range as well. The other numeric options do the same.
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
        // The cast makes the message read 31622400; to_string on a double would add six decimals.
        error = "--seconds takes a number from 0 to " + std::to_string(static_cast<int64_t>(kMaxSeconds));
        return false;
      }
    } else if (a == "--frames") {
      if (!value(v) || !ParseNumber(v, o.frames) || o.frames < 0) {
        error = "--frames takes a whole number of 0 or more";
        return false;
      }
    } else if (a == "--seed") {
      // The target is unsigned, so from_chars refuses a minus sign and "-1" is an error instead of
      // wrapping to a huge seed.
      if (!value(v) || !ParseNumber(v, o.seed)) {
        error = "--seed takes a whole number";
        return false;
      }
    } else if (a == "--fps") {
      // Refusing 0 keeps a given rate distinct from the default fps of 0.
      if (!value(v) || !ParseNumber(v, o.fps) || o.fps <= 0 || o.fps > 1000) {
        error = "--fps takes a whole number from 1 to 1000";
        return false;
      }
    } else if (a == "--dump-physics") {
      if (!value(v)) return false;
      o.dumpPhysics = v;
    } else if (a == "--at") {
      if (!value(v) || !ParseNumber(v, o.dumpAt) || !std::isfinite(o.dumpAt) || o.dumpAt < 0 ||
          o.dumpAt > kMaxSeconds) {
        error = "--at takes a number of seconds from 0 to " + std::to_string(static_cast<int64_t>(kMaxSeconds));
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
  // Both default to -1, so 0 or more means given: "--seconds 0 --frames 0" is refused too.
  if (o.seconds >= 0 && o.frames >= 0) {
    error = "give --seconds or --frames, not both";
    return false;
  }
  // The two sides are equal in exactly the two bad cases: autopilot on with no level (true ==
  // true), and a level without autopilot (false == false).
  if (o.autopilot == o.level.empty()) {
    error = o.autopilot ? "--autopilot needs --level NAME" : "--level goes with --autopilot";
    return false;
  }
  if (!o.replay.empty() && (o.autopilot || o.automation)) {
    error = "give --replay alone, not with --autopilot or --automation";
    return false;
  }
  // Compares with the default instead of recording that the option was seen, so "--speed 1" passes
  // without --autopilot while "--speed 2" does not.
  if (o.autopilotSpeed != 1 && !o.autopilot) {
    error = "--speed goes with --autopilot";
    return false;
  }
  // Only this direction is an error: --dump-physics without --at is accepted and leaves dumpAt at
  // -1, which WatchForPhysicsDump turns into 0.
  if (o.dumpAt >= 0 && o.dumpPhysics.empty()) {
    error = "--at goes with --dump-physics FILE";
    return false;
  }
  if (o.autopilot && o.automation) {
    error = "give --autopilot or --automation, not both";
    return false;
  }
  return true;
}

// Copies frames unchanged, including -1. Settings not assigned here keep their WindowOptions
// defaults, and a caller may add its own afterwards, as RunReplay does with frameDelta.
engine::render::WindowOptions WindowSetup(const Options& options) {
  engine::render::WindowOptions w;
  w.fullscreen = options.fullscreen;
  w.width = options.width;
  w.height = options.height;
  w.screenshotPath = options.screenshot;
  w.frames = options.frames;
  return w;
}

int64_t HeadlessFrames(const Options& options, double frameSeconds, double capSeconds) {
  // A given --frames wins even when it is 0 or exceeds the cap. Otherwise the quotient is
  // truncated: 10 s at 0.3 s a frame gives 33 frames. frameSeconds must be above zero, or the
  // quotient has no valid integer value. options.seconds is not consulted, so a caller that
  // honours it passes it as capSeconds.
  return options.frames >= 0 ? options.frames : static_cast<int64_t>(capSeconds / frameSeconds);
}

}  // namespace app
