#pragma once
// Opens a web or store address in the system's browser. Only http, https and the store schemes
// (market:, itms-apps:) are opened; the address goes to xdg-open as one argument, never through
// a shell, so nothing in it can run as a command.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::platform {

// True when the address was handed to the launcher. Refusals are logged with the reason.
bool OpenUrl(std::string_view url);
// Whether OpenUrl would hand this address on.
bool IsOpenableUrl(std::string_view url, std::string* reason = nullptr);

// Starts a program with these arguments (argv[0] first) without waiting for it; true when it
// was started. The default forks and execs; tests inject their own.
using Launcher = std::function<bool(const std::vector<std::string>& argv)>;
void InjectLauncher(Launcher launcher);
bool LaunchDetached(const std::vector<std::string>& argv);
// The opener program; "xdg-open" (looked up on PATH) unless a test points it elsewhere.
void SetOpenerProgram(std::string program);

}  // namespace engine::platform
