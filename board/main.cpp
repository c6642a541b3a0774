// varnok-board: the online leaderboard service, or (--verify) one replay checked as the service
// checks uploads, with how long it took.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "board/service.h"
#include "board/verifier.h"
#include "engine/core/log.h"

namespace {

const char* kUsage =
    "usage: varnok-board --db CONNINFO [--listen HOST:PORT] [--assets DIR] [--workers N] [--queue N]\n"
    "                    [--player-limit N] [--address-limit N] [--max-body BYTES]\n"
    "       varnok-board --verify FILE [--repeat N] [--assets DIR]\n"
    "The database may also come from VARNOK_BOARD_DB (kept out of the process list that way).\n";

// The whole text must be a number in lo..hi. strtoll leaves `end` at the first character it did
// not use, so "12x" fails on the x and "" fails because `end` never moved. A number too big for
// long long comes back as the largest one and fails the upper bound. `out` is written even when
// the answer is false.
bool Int(const char* text, long long lo, long long hi, long long& out) {
  char* end = nullptr;
  out = std::strtoll(text, &end, 10);
  return end && *end == 0 && end != text && out >= lo && out <= hi;
}

// Exit codes: 0 accepted, 1 refused, 2 when the file cannot be read. Each repeat overwrites the
// verdict, so the one printed is the last.
int Verify(const std::string& path, int repeat, const std::string& assets) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  // Tests the file's stream, not `ss`: a file that did not open fails here, while an empty one
  // goes on to the verifier.
  if (!f) {
    std::printf("verify: cannot read %s\n", path.c_str());
    return 2;
  }
  const std::string bytes = ss.str();
  board::Verdict v;
  const auto began = std::chrono::steady_clock::now();
  for (int i = 0; i < repeat; ++i) v = board::VerifyReplay(bytes, assets);
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  std::printf("verify: %s %s%s%s\n", v.accepted ? "accepted" : "refused", v.accepted ? "" : v.reason.c_str(),
              v.accepted ? "" : ": ", v.accepted ? v.played.c_str() : v.message.c_str());
  std::printf("verify: %d in %.3f s, %.2f per second\n", repeat, s, repeat / s);
  return v.accepted ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  engine::Log::SetStderr(false);
  board::ServiceOptions o;
  // Read before the options, so --db wins over the environment.
  if (const char* db = std::getenv("VARNOK_BOARD_DB")) o.conninfo = db;
  std::string verify;
  long long repeat = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
    long long n = 0;
    // Called once by each option that takes a value. It ends the program on a bad one, so the code
    // after it may use `next` without a null check; on success it steps over the value, and the
    // loop's own step reaches the next option.
    auto need = [&](bool ok) {
      if (!ok) {
        std::fprintf(stderr, "varnok-board: bad value for %s\n%s", a.c_str(), kUsage);
        std::exit(2);
      }
      ++i;
    };
    if (a == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--db") {
      need(next != nullptr);
      o.conninfo = next;
    } else if (a == "--listen") {
      const std::string v = next ? next : "";
      const size_t colon = v.rfind(':');
      need(colon != std::string::npos && colon > 0 && Int(v.c_str() + colon + 1, 0, 65535, n));
      o.host = v.substr(0, colon);
      o.port = static_cast<int>(n);
    } else if (a == "--assets") {
      need(next != nullptr);
      o.assetsDir = next;
    } else if (a == "--verify") {
      need(next != nullptr);
      verify = next;
    } else if (a == "--repeat") {
      need(next && Int(next, 1, 100000, repeat));
    } else if (a == "--workers") {
      need(next && Int(next, 1, 256, n));
      o.workers = static_cast<int>(n);
    } else if (a == "--queue") {
      need(next && Int(next, 0, 100000, n));
      o.queue = static_cast<int>(n);
    } else if (a == "--player-limit") {
      need(next && Int(next, 1, 1000000, n));
      o.playerPerMinute = static_cast<int>(n);
    } else if (a == "--address-limit") {
      need(next && Int(next, 1, 1000000, n));
      o.addressPerMinute = static_cast<int>(n);
    } else if (a == "--max-body") {
      need(next && Int(next, 1024, 1ll << 30, n));
      o.maxBody = static_cast<size_t>(n);
    } else {
      std::fprintf(stderr, "varnok-board: unknown option %s\n%s", a.c_str(), kUsage);
      return 2;
    }
  }
  // Decided after the whole command line is read, so --repeat and --assets also count when they
  // follow --verify. This way needs no database.
  if (!verify.empty()) return Verify(verify, static_cast<int>(repeat), o.assetsDir);
  if (o.conninfo.empty()) {
    std::fprintf(stderr, "varnok-board: no database given\n%s", kUsage);
    return 2;
  }
  return board::RunService(o);
}
