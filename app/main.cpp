// The varnok executable: the game window, a headless run on the virtual clock, or the JSON-lines
// automation driver that tests and bots use.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "app/automation_driver.h"
#include "app/autopilot.h"
#include "app/options.h"
#include "app/physics_dump_option.h"
#include "app/replay.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/platform/build_settings.h"
#include "engine/platform/remote_settings.h"
#include "engine/prefs/prefs.h"
#include "engine/render/game_window.h"
#include "engine/render/image_io.h"
#include "engine/render/window.h"
#include "engine/ui/ui_system.h"

namespace fs = std::filesystem;

namespace {

// The world the signal handlers stop, and the signal that stopped it (0: none).
engine::World* volatile gRunning = nullptr;
volatile std::sig_atomic_t gStopSignal = 0;
int gNoInput = -1;  // /dev/null, put in place of standard input once a stop signal came
#ifdef __EMSCRIPTEN__
engine::World* gPageWorld = nullptr;  // the world the page's automation hook drives
#endif

// SIGTERM, SIGINT and SIGHUP end the run the way quitting does: the frame under way finishes,
// then the world shuts down and the preferences are written. Only a flag is set here; start-up
// reads it between its steps and the frame loops between frames. Standard input is swapped for
// an empty one, so the automation driver never waits for a command line after the stop, however
// close the signal comes to the read.
void OnStopSignal(int sig) {
  gStopSignal = sig;
  if (gNoInput >= 0) dup2(gNoInput, STDIN_FILENO);
  if (engine::World* w = gRunning) w->RequestQuit();
}

void InstallStopSignals() {
  gNoInput = open("/dev/null", O_RDONLY | O_CLOEXEC);
  struct sigaction sa {};
  sa.sa_handler = OnStopSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no restart: a read of commands that is waiting returns, and the session ends
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &sa, nullptr);
  // A reader of standard output that went away is an error on the next write, which ends the
  // automation session in order, instead of a signal that kills the process with unsaved values.
  std::signal(SIGPIPE, SIG_IGN);
}

std::string DefaultDataDir() {
#ifdef __EMSCRIPTEN__
  return "/data";  // the page mounts its persistent storage there before the game starts
#endif
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/varnok";
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/varnok";
  return ".varnok-data";
}

// Frames run on the virtual clock as headless, but each is drawn and shown; a screenshot saves the
// frame drawn last, read back before it is shown.
int RunAutomationInWindow(engine::World& world, const app::Options& opt) {
  engine::render::GameWindow window(world);
  engine::render::WindowOptions w;
  w.width = opt.width;
  w.height = opt.height;
  if (!window.Open(w)) return 1;
  window.SetVSync(false);
  bool drawn = false;  // a frame is drawn and not yet shown
  app::FrameHost host;
  host.step = [&] {
    if (drawn) window.Present();
    window.Step(-1);
    drawn = true;
  };
  host.screenshot = [&](const std::string& file, std::string& error, int& width, int& height) {
    if (!drawn) {
      error = "no frame drawn yet: run a frame first";
      return false;
    }
    engine::render::Image image;
    if (!window.ReadFrame(image)) {
      error = "the frame cannot be read back";
      return false;
    }
    if (!engine::render::WritePng(file, image, error)) return false;
    width = image.width;
    height = image.height;
    return true;
  };
  app::SetFrameHost(host);
#ifdef __EMSCRIPTEN__
  // The page sends commands through varnokAutomation(); the world and window stay as they are
  // between its calls, so main never returns.
  emscripten_exit_with_live_runtime();
#endif
  const int code = app::RunAutomation(world, std::cin, std::cout);
  app::SetFrameHost({});
  if (drawn) window.Present();
  window.Close();
  return code;
}

}  // namespace

#ifdef __EMSCRIPTEN__
// The page's automation hook: one command line in, its answer line out, as the driver answers on
// standard output.
extern "C" EMSCRIPTEN_KEEPALIVE const char* varnok_automation(const char* line) {
  static std::string answer;
  if (!gPageWorld) {
    answer = R"({"ok":false,"error":"the game is not running"})";
  } else {
    bool quit = false;
    answer = app::AnswerLine(*gPageWorld, line ? line : "", quit);
  }
  return answer.c_str();
}
#endif

int main(int argc, char** argv) {
  // First of all: a stop that comes while the game starts up must end it too, not be lost.
  InstallStopSignals();
  app::Options opt;
  std::string error;
  if (!app::ParseOptions(argc, argv, opt, error)) {
    std::fprintf(stderr, "varnok: %s\n%s", error.c_str(), app::Usage().c_str());
    return 2;
  }
  if (opt.help) {
    std::fputs(app::Usage().c_str(), stdout);
    return 0;
  }

  const std::string dataDir = opt.dataDir.empty() ? DefaultDataDir() : opt.dataDir;
  std::error_code ec;
  fs::create_directories(dataDir, ec);
  engine::Application::SetPersistentDataPath(dataDir);
  engine::Log::OpenFile(dataDir + "/varnok.log");
  if (opt.automation) engine::Log::SetStderr(!opt.quietLog);
  engine::Prefs::Open(dataDir);
  // Watching a replay changes nothing the player keeps.
  if (!opt.replay.empty()) engine::Prefs::BeginSandbox();

  // The automation driver shows its frames in a window when there is a display and no --headless,
  // so a bot can take screenshots; without a display it runs headless as before.
  const bool automationWindow = opt.automation && !opt.headless && engine::render::DisplayAvailable();
  const bool windowed = !opt.headless && !opt.automation;
  if (windowed && !engine::render::DisplayAvailable()) {
    std::fprintf(stderr, "varnok: no display found; use --headless (or run under xvfb-run)\n");
    return 3;
  }

  engine::WorldConfig config;
  config.headless = !windowed && !automationWindow;
  config.assetsDir = opt.assetsDir;
  config.dataDir = dataDir;
  config.seed = opt.seed;
  if (opt.fps > 0) config.virtualFrameSeconds = 1.0f / static_cast<float>(opt.fps);
  int code = 0;
  if (!gStopSignal) {
    engine::World world(config);
    gRunning = &world;
#ifdef __EMSCRIPTEN__
    gPageWorld = &world;
#endif
    // A headless run shows nothing; the automation driver reads texts and rectangles, not pixels.
    if (auto* ui = world.GetSystem<engine::ui::UiSystem>()) ui->SetDrawsWhenHeadless(false);
    if (gStopSignal) world.RequestQuit();  // came while the world was being built
    // A development build is a per-build setting; a debug compile always counts as one.
    engine::Application::isDevelopmentBuild =
        engine::BuildSettings::GetBool("development_build", false) || engine::Application::isDevelopmentBuild;
    engine::Log::Write("varnok " + engine::Application::version() + (config.headless ? " headless" : "") +
                       ", data in " + dataDir);
    // Set before the start scene runs: it starts the measurement and advertising services otherwise.
    engine::Application::isReplayWatch = !opt.replay.empty();
    // The game asks the remote settings at start-up in every mode; the test worlds never do.
    engine::RemoteSettings::Start();
    const bool loaded = world.quitRequested() ||
                        (opt.scene.empty()
                             ? (world.buildList().count() > 0 && world.LoadSceneNow(world.buildList().NameOf(0)))
                             : world.LoadSceneNow(opt.scene));
    if (loaded && !gStopSignal) app::WatchForPhysicsDump(world, opt);
    if (gStopSignal) {
      // Stopped before the session began: nothing to run.
    } else if (!loaded && !opt.automation) {
      std::fprintf(stderr, "varnok: could not load the scene %s (see the log above)\n",
                   opt.scene.empty() ? "at build index 0" : opt.scene.c_str());
      code = 1;
    } else if (opt.automation && automationWindow) {
      code = RunAutomationInWindow(world, opt);
    } else if (!opt.replay.empty()) {
      code = app::RunReplay(world, opt, windowed);
    } else if (opt.autopilot) {
      code = app::RunAutopilot(world, opt, windowed);
    } else if (opt.automation) {
      code = app::RunAutomation(world, std::cin, std::cout);
    } else if (windowed) {
      engine::render::WindowOptions w = app::WindowSetup(opt);
      if (!opt.screenshot.empty() && opt.frames <= 0) w.frames = 3;  // a screenshot alone is taken on the third frame
      w.frameDelta = app::ReplayFrameDelta;  // a replay started from the leaderboard
      code = engine::render::RunWindowed(world, w);
    } else {
      // A scene has no end of its own: --seconds says how long, else a short demo run of ten.
      int64_t frames = opt.frames;
      if (frames < 0 && opt.seconds >= 0) frames = static_cast<int64_t>(opt.seconds / config.virtualFrameSeconds + 0.5);
      if (frames < 0) frames = app::HeadlessFrames(opt, config.virtualFrameSeconds, 10.0);
      world.RunFrames(frames);
      engine::Log::Write("headless run ended after " + std::to_string(engine::Time::frameCount) + " frames, " +
                         std::to_string(engine::Time::time) + " s of game time");
    }
    gRunning = nullptr;
#ifdef __EMSCRIPTEN__
    // A run that ends (the headless route driver) leaves the page alive: its hook must not reach
    // the world that is about to go.
    gPageWorld = nullptr;
#endif
    std::string dumpError;
    if (!gStopSignal && !app::PhysicsDumpDone(dumpError)) {
      std::fprintf(stderr, "varnok: --dump-physics: %s\n", dumpError.c_str());
      if (code == 0) code = 4;
    }
  }
  if (gStopSignal) {
    engine::Log::Write("stopped by signal " + std::to_string(static_cast<int>(gStopSignal)) +
                       "; shutting down in order");
    code = 128 + gStopSignal;
  }
  engine::Prefs::Close();
  engine::Log::CloseFile();
  return code;
}
