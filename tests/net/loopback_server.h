#pragma once
// A small HTTP server on 127.0.0.1 with an ephemeral port, run by a test on its own thread, plus
// helpers that pump a headless world until a condition holds (bounded in real time).
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "engine/core/world.h"

namespace testsupport {

class LoopbackServer {
 public:
  LoopbackServer() {
    // One request per connection: a kept-alive idle connection would hold Stop() for seconds.
    server_.set_keep_alive_max_count(1);
    // Handlers that hang wait on this until the server goes down, so stopping never blocks.
    server_.Get("/hang", [this](const httplib::Request&, httplib::Response& res) {
      ++hits_;
      std::unique_lock lock(mutex_);
      released_.wait(lock, [this] { return release_; });
      res.set_content("late", "text/plain");
    });
  }
  ~LoopbackServer() { Stop(); }

  httplib::Server& http() { return server_; }

  // Call after adding routes.
  void Start() {
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    for (int i = 0; i < 2000 && !server_.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  void Stop() {
    {
      std::lock_guard lock(mutex_);
      release_ = true;
    }
    released_.notify_all();
    if (thread_.joinable()) {
      server_.stop();
      thread_.join();
    }
  }

  int port() const { return port_; }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  int hangHits() const { return hits_; }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::atomic<int> hits_{0};
  std::mutex mutex_;
  std::condition_variable released_;
  bool release_ = false;
};

// Frames the world (sleeping a little between them, so real time passes for the network) until
// `done` holds or `realSeconds` have passed. Returns whether it held.
inline bool PumpUntil(engine::World& world, const std::function<bool()>& done, double realSeconds = 5.0) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(realSeconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    world.Frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// An address on which nothing listens: a loopback port that was just bound and released.
inline std::string ClosedPortUrl(const std::string& path = "/") {
  int port = 0;
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
    port = ntohs(addr.sin_port);
  if (fd >= 0) ::close(fd);
  return "http://127.0.0.1:" + std::to_string(port) + path;
}

}  // namespace testsupport
