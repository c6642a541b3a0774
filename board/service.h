#pragma once
// The leaderboard over HTTP: uploads are verified on worker threads fed by a bounded queue, boards
// are read straight from the store.
#include <string>

namespace board {

struct ServiceOptions {
  std::string host = "127.0.0.1";
  int port = 8390;  // 0: any free port
  std::string conninfo;
  std::string assetsDir;
  int workers = 1;
  int queue = 8;                 // uploads waiting beyond those being verified
  int playerPerMinute = 6;       // uploads one player id may make in a minute
  int addressPerMinute = 120;    // uploads one address may make in a minute
  size_t maxBody = 4u << 20;     // bytes of an upload
};

// Serves until stopped by a signal; the first line on standard output is
// "varnok-board listening on http://HOST:PORT". Returns the exit code.
int RunService(const ServiceOptions& options);

}  // namespace board
