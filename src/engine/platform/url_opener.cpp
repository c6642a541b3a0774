#include "engine/platform/url_opener.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <sstream>

#include "engine/core/log.h"
#include "engine/core/reflection.h"

namespace engine::platform {
namespace {

Launcher& InjectedLauncher() {
  static Launcher l;
  return l;
}

std::string& Program() {
  static std::string p = "xdg-open";
  return p;
}

// PATH is searched here, before forking: between fork and exec only async-signal-safe calls
// are allowed, and execvp's own search is not one of them.
std::string Resolve(const std::string& program) {
  if (program.find('/') != std::string::npos) return program;
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path && *path ? path : "/usr/local/bin:/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    const std::string candidate = (dir.empty() ? "." : dir) + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

bool IsOpenableUrl(std::string_view url, std::string* reason) {
  auto refuse = [&](std::string why) {
    if (reason) *reason = std::move(why);
    return false;
  };
  for (char c : url)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return refuse("the address contains control characters");
  // scheme = letter *( letter / digit / "+" / "-" / "." ), then ":"
  size_t i = 0;
  if (url.empty() || !std::isalpha(static_cast<unsigned char>(url[0]))) return refuse("the address has no scheme");
  while (i < url.size() &&
         (std::isalnum(static_cast<unsigned char>(url[i])) || url[i] == '+' || url[i] == '-' || url[i] == '.'))
    ++i;
  if (i == url.size() || url[i] != ':') return refuse("the address has no scheme");
  const std::string scheme = Lower(url.substr(0, i));
  if (scheme != "http" && scheme != "https" && scheme != "market" && scheme != "itms-apps")
    return refuse("the scheme \"" + scheme + "\" is not opened; only http, https, market and itms-apps are");
  return true;
}

bool OpenUrl(std::string_view url) {
  std::string reason;
  if (!IsOpenableUrl(url, &reason)) {
    Log::Write("OpenUrl: refused: " + reason);
    return false;
  }
  const std::vector<std::string> argv = {Program(), std::string(url)};
  if (InjectedLauncher()) return InjectedLauncher()(argv);
  return LaunchDetached(argv);
}

bool LaunchDetached(const std::vector<std::string>& args) {
  if (args.empty()) return false;
  const std::string path = Resolve(args[0]);
  if (path.empty()) {
    Log::Write("OpenUrl: " + args[0] + " was not found on PATH");
    return false;
  }
  // Everything the children need is prepared before the fork.
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const int devnull = open("/dev/null", O_RDWR | O_CLOEXEC);
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    if (devnull >= 0) close(devnull);
    Log::Write(std::string("OpenUrl: cannot start ") + args[0] + ": " + std::strerror(errno));
    return false;
  }
  const pid_t child = fork();
  if (child == 0) {
    // The child forks the opener and leaves at once, so the opener is adopted by init and
    // never lingers as a zombie of ours, and we never wait for the browser.
    const pid_t opener = fork();
    if (opener == 0) {
      setsid();
      if (devnull >= 0) {
        // Our standard output may be the automation channel; the opener must not write into it.
        dup2(devnull, STDIN_FILENO);
        dup2(devnull, STDOUT_FILENO);
      }
      execv(path.c_str(), argv.data());
      const int err = errno;
      (void)!write(report[1], &err, sizeof err);
      _exit(127);
    }
    _exit(opener < 0 ? 1 : 0);
  }
  close(report[1]);
  if (devnull >= 0) close(devnull);
  if (child < 0) {
    close(report[0]);
    Log::Write(std::string("OpenUrl: cannot start ") + args[0] + ": " + std::strerror(errno));
    return false;
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    close(report[0]);
    Log::Write("OpenUrl: cannot start " + args[0] + ": no process for it");
    return false;
  }
  // The pipe closes on a successful exec; an exec that failed sends its errno first.
  int err = 0;
  ssize_t n;
  while ((n = read(report[0], &err, sizeof err)) < 0 && errno == EINTR) {}
  close(report[0]);
  if (n == static_cast<ssize_t>(sizeof err)) {
    Log::Write(std::string("OpenUrl: cannot start ") + args[0] + ": " + std::strerror(err));
    return false;
  }
  return true;
}

void InjectLauncher(Launcher launcher) { InjectedLauncher() = std::move(launcher); }
void SetOpenerProgram(std::string program) { Program() = std::move(program); }

namespace {
void ResetUrlOpener() {
  InjectLauncher({});
  SetOpenerProgram("xdg-open");
}
}  // namespace

VARNOK_STATICS(UrlOpener) { s.Reset(&ResetUrlOpener); }

}  // namespace engine::platform
