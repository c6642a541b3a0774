#include "engine/core/scene.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "engine/core/log.h"
#include "engine/core/reflection.h"

namespace fs = std::filesystem;

namespace engine {

// Destroyed roots that are still in the list are passed over; among equal names the first one
// wins.
Object* Scene::FindRoot(std::string_view name) const {
  for (const auto& r : roots_)
    if (!r->destroyed() && r->name() == name) return r.get();
  return nullptr;
}

// ---- build list -------------------------------------------------------------------------------

bool BuildList::Load(const std::string& assetsDir) {
  names_.clear();
  std::string text, error;
  if (!Assets::ReadText("build.json", text, &error)) {
    Log::Write("build list: " + error);
    return false;
  }
  const Json doc = ParseDataJson(text);
  if (!doc.is_object() || !doc.contains("scenes") || !doc["scenes"].is_array()) {
    Log::Write("build list: build.json must be {\"scenes\": [names...]}");
    return false;
  }
  for (size_t i = 0; i < doc["scenes"].size(); ++i) {
    const Json& n = doc["scenes"][i];
    if (n.is_string()) {
      names_.push_back(n.get<std::string>());
    } else {
      // The slot stays (empty, loading nothing) so the scenes after it keep their build index.
      Log::Write("build list: build.json scenes[" + std::to_string(i) + "] is not a scene name: " + n.dump());
      names_.emplace_back();
    }
  }
  return true;
}

int BuildList::IndexOf(std::string_view name) const {
  for (size_t i = 0; i < names_.size(); ++i)
    if (names_[i] == name) return static_cast<int>(i);
  return -1;
}

std::string BuildList::NameOf(int index) const {
  if (index < 0 || index >= count()) return {};
  return names_[static_cast<size_t>(index)];
}

// ---- assets -----------------------------------------------------------------------------------

namespace {
std::string& RootStorage() {
  static std::string root;
  return root;
}

std::string ExecutableDir() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.parent_path().string();
}
}  // namespace

std::string Assets::DefaultRoot() {
  // A variable that is set but empty counts as unset.
  if (const char* env = std::getenv("VARNOK_ASSETS"); env && *env) return env;
  const std::string exeDir = ExecutableDir();
  // The folder must hold build.json, so some other folder named assets beside the executable is
  // not taken for the root.
  if (!exeDir.empty() && fs::exists(fs::path(exeDir) / "assets" / "build.json")) return exeDir + "/assets";
#ifdef VARNOK_SOURCE_ASSETS
  return VARNOK_SOURCE_ASSETS;
#else
  return "assets";
#endif
}

void Assets::SetRoot(std::string root) { RootStorage() = std::move(root); }

const std::string& Assets::Root() {
  // Decided once and then kept: later changes to the environment have no effect, while SetRoot
  // still replaces it.
  if (RootStorage().empty()) RootStorage() = DefaultRoot();
  return RootStorage();
}

std::string Assets::Path(std::string_view relative) {
  // Names come from data files: one too long for the file system is simply not there.
  std::error_code ec;
  fs::path p = fs::path(Root()) / fs::path(relative);
  // The asset root goes first, so a file there hides a generated one of the same name.
  if (fs::exists(p, ec)) return p.string();
    // Content generated at build time (synthesised audio, baked meshes) lives in the build folder.
#ifdef VARNOK_GENERATED_ASSETS
  fs::path generated = fs::path(VARNOK_GENERATED_ASSETS) / fs::path(relative);
  if (fs::exists(generated, ec)) return generated.string();
#endif
  if (const char* env = std::getenv("VARNOK_GENERATED_ASSETS"); env && *env) {
    fs::path generated = fs::path(env) / fs::path(relative);
    if (fs::exists(generated, ec)) return generated.string();
  }
  // Nothing was found: the path under the root is returned anyway, so callers must still test that
  // it exists, as ReadText does.
  return p.string();
}

std::string Assets::PrintableName(std::string_view name) {
  std::string out;
  for (const char c : name.substr(0, 200)) {
    if (c == '\0') out += "\\0";
    else if (static_cast<unsigned char>(c) < 0x20) out += '?';
    else out += c;
  }
  if (name.size() > 200) out += "...";
  return out;
}

bool Assets::IsAssetName(std::string_view name) {
  if (name.empty()) return false;
  // The system reads a name only up to a NUL: "a.png\0/../x" would open something else than checked.
  if (name.find('\0') != std::string_view::npos) return false;
  const fs::path p(name);
  // An absolute name would replace the asset root when joined to it.
  if (p.is_absolute() || p.has_root_name() || p.has_root_directory()) return false;
  for (const auto& part : p)
    if (part == "..") return false;
  return true;
}

bool Assets::ReadText(std::string_view relative, std::string& out, std::string* error) {
  // Asset names come from data files; keep them inside the asset folders.
  if (!IsAssetName(relative)) {
    if (error) *error = "asset path " + PrintableName(relative) +
                        (relative.find('\0') != std::string_view::npos ? " holds a NUL" : " leaves the asset folder");
    return false;
  }
  const std::string path = Path(relative);
  bool missing = false;
  std::string why;
  if (ReadFile(path, kMaxDataFileBytes, out, &why, &missing)) return true;
  if (error) *error = missing ? "no such asset " + std::string(relative) : why;
  return false;
}

namespace {

// Opens `path` for reading only if it is a plain file of at most `maxBytes`; -1 and `error` if not.
// O_NONBLOCK keeps the open itself from waiting for a FIFO's writer; the checks are made on what was
// opened, so nothing can be swapped in between the look and the read.
int OpenPlainFile(const std::string& path, size_t maxBytes, struct stat& st, std::string& error, bool* missing) {
  if (missing) *missing = false;
  if (path.empty()) {
    if (missing) *missing = true;  // no name is no file
    error = "cannot read a file with no name";
    return -1;
  }
  if (path.find('\0') != std::string::npos) {
    error = "cannot read " + Assets::PrintableName(path) + ": the name holds a NUL";
    return -1;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    const int e = errno;
    if (missing) *missing = e == ENOENT || e == ENOTDIR || e == ENAMETOOLONG;
    error = "cannot read " + path + ": " + std::strerror(e);
    return -1;
  }
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error = path + " is not a plain file";
    ::close(fd);
    return -1;
  }
  if (static_cast<uintmax_t>(st.st_size) > maxBytes) {
    error = path + " is larger than " + std::to_string(maxBytes) + " bytes";
    ::close(fd);
    return -1;
  }
  // Plain files never block; reads go back to ordinary semantics.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

}  // namespace

bool Assets::ReadFile(const std::string& path, size_t maxBytes, std::string& out, std::string* error, bool* missing) {
  out.clear();
  std::string why;
  struct stat st {};
  const int fd = OpenPlainFile(path, maxBytes, st, why, missing);
  if (fd < 0) {
    if (error) *error = why;
    return false;
  }
  // The size was checked on the open file; one that grows past the limit while it is read is
  // refused as well, never taken cut short.
  std::string bytes(static_cast<size_t>(st.st_size), '\0');
  size_t have = 0;
  bool failed = false, tooLarge = false;
  for (;;) {
    if (have == bytes.size()) {
      if (bytes.size() >= maxBytes) {
        char extra;
        ssize_t more;
        while ((more = ::read(fd, &extra, 1)) < 0 && errno == EINTR) {
        }
        tooLarge = more > 0;
        failed = more < 0;
        break;
      }
      bytes.resize(std::min(maxBytes, std::max<size_t>(bytes.size() * 2, 4096)));
    }
    const ssize_t got = ::read(fd, bytes.data() + have, bytes.size() - have);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) failed = true;
    if (got <= 0) break;
    have += static_cast<size_t>(got);
  }
  ::close(fd);
  if (tooLarge) {
    if (error) *error = path + " is larger than " + std::to_string(maxBytes) + " bytes";
    return false;
  }
  if (failed) {
    if (error) *error = "cannot read " + path;
    return false;
  }
  bytes.resize(have);
  out = std::move(bytes);
  return true;
}

std::FILE* Assets::OpenFile(const std::string& path, size_t maxBytes, std::string& error, bool* missing) {
  struct stat st {};
  const int fd = OpenPlainFile(path, maxBytes, st, error, missing);
  if (fd < 0) return nullptr;
  std::FILE* f = ::fdopen(fd, "rb");
  if (!f) {
    ::close(fd);
    error = "cannot read " + path;
  }
  return f;
}

// ---- layers -----------------------------------------------------------------------------------

namespace {
std::vector<std::string>& LayerNames() {
  static std::vector<std::string> names{"Default", "TransparentFX", "Ignore Raycast", "Water", "UI", "Wheel"};
  return names;
}
}  // namespace

void Layers::Load(const std::string&) {
  std::string text, error;
  bool missing = false;
  if (!Assets::ReadFile(Assets::Path("layers.json"), Assets::kMaxDataFileBytes, text, &error, &missing)) {
    // No file is the usual case; one that cannot be taken is said.
    if (!missing) Log::Write("layers: " + error + "; using the built-in names");
    return;
  }
  const Json doc = ParseDataJson(text);
  if (!doc.is_object() || !doc.contains("layers") || !doc["layers"].is_array()) {
    Log::Write("layers: layers.json must be {\"layers\": [names...]}; using the built-in names");
    return;
  }
  std::vector<std::string> names;
  for (const auto& n : doc["layers"]) names.push_back(n.is_string() ? n.get<std::string>() : "");
  if (names.size() > 32) names.resize(32);
  LayerNames() = std::move(names);
}

int Layers::NameToLayer(std::string_view name) {
  const auto& names = LayerNames();
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return static_cast<int>(i);
  return -1;
}

std::string Layers::LayerToName(int layer) {
  const auto& names = LayerNames();
  if (layer < 0 || layer >= static_cast<int>(names.size())) return {};
  return names[static_cast<size_t>(layer)];
}

}  // namespace engine
