/*
 * Takes uploaded replays over HTTP, has them verified and answers with the player's rank, and
 * serves the boards, replays and ghosts. An upload's handler checks the request, puts it on the
 * bounded queue and blocks on a future; a worker thread pops it, verifies and stores the run, and
 * fulfils the promise. Reads skip the queue and go to the store on the server's own threads.
 * Shutdown order matters: the server stops first, then the queue, then the workers are joined,
 * while the store they use still exists.
 */
#include "board/service.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <regex>
#include <thread>

#include "board/store.h"
#include "board/verifier.h"
#include "game/records/board_rules.h"

namespace board {

namespace {

using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

// One wording for rate limits, a full queue and a failing store, so the database's error text
// stays out of the answers.
constexpr const char* kBusy = "busy, try later";

// At most `limit` events per key in any minute. Keys idle for a minute are forgotten, so a flood
// of made-up ids cannot fill memory.
class RateLimit {
 public:
  explicit RateLimit(int limit) : limit_(limit) {}
  // A sliding window: times are kept oldest first and dropped once a minute old. With a limit of
  // 6, a seventh call is refused until the first is 60 seconds past. Refused calls are not
  // recorded, so retrying does not lengthen the wait.
  bool Allow(const std::string& key) {
    const auto now = Clock::now();
    std::lock_guard<std::mutex> lock(mutex_);
    // Must come before the reference into seen_ is taken, because the sweep may erase that very
    // entry.
    if (seen_.size() > 10000 || now - swept_ > std::chrono::minutes(1)) Sweep(now);
    auto& times = seen_[key];
    while (!times.empty() && now - times.front() >= std::chrono::minutes(1)) times.pop_front();
    if (static_cast<int>(times.size()) >= limit_) return false;
    times.push_back(now);
    return true;
  }

 private:
  // The caller holds mutex_. The newest time is at the back, so a key goes only when its latest
  // event is a minute old.
  void Sweep(Clock::time_point now) {
    for (auto it = seen_.begin(); it != seen_.end();)
      it = (it->second.empty() || now - it->second.back() >= std::chrono::minutes(1)) ? seen_.erase(it) : std::next(it);
    swept_ = now;
  }
  int limit_;
  std::mutex mutex_;
  std::map<std::string, std::deque<Clock::time_point>> seen_;
  Clock::time_point swept_ = Clock::now();
};

// Shared by the waiting handler and the worker. The promise carries the HTTP status and the JSON
// body.
struct Upload {
  std::string player, name, replay;
  std::promise<std::pair<int, Json>> answer;
};

class Queue {
 public:
  explicit Queue(size_t capacity) : capacity_(capacity) {}
  // False when full: the caller answers busy.
  bool Push(std::shared_ptr<Upload> u) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Only waiting uploads count; a popped one has left. With a capacity of 8 and one worker,
      // nine uploads can be under way.
      if (stopped_ || items_.size() >= capacity_) return false;
      items_.push_back(std::move(u));
    }
    ready_.notify_one();
    return true;
  }
  // Blocks until there is work. After Stop the uploads still waiting are handed out first; null
  // comes only when the queue is stopped and empty, and ends the worker's loop.
  std::shared_ptr<Upload> Pop() {
    std::unique_lock<std::mutex> lock(mutex_);
    ready_.wait(lock, [&] { return stopped_ || !items_.empty(); });
    if (items_.empty()) return nullptr;
    auto u = std::move(items_.front());
    items_.pop_front();
    return u;
  }
  void Stop() {
    {
      // Set under the lock, or a worker between testing the condition and falling asleep would
      // miss the wake-up.
      std::lock_guard<std::mutex> lock(mutex_);
      stopped_ = true;
    }
    ready_.notify_all();
  }

 private:
  size_t capacity_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::shared_ptr<Upload>> items_;
  bool stopped_ = false;
};

// A signal handler gets no context of its own, so it finds the server here. Null except around
// listening.
httplib::Server* gServer = nullptr;
void OnStop(int) {
  if (gServer) gServer->stop();
}

void Answer(httplib::Response& res, int status, const Json& body) {
  res.status = status;
  res.set_content(body.dump(), "application/json");
}

Json Problem(const char* status, const std::string& message) { return Json{{"status", status}, {"message", message}}; }

// The whole name must match: "Level_1" passes, "a-b" and a name of 33 characters do not. The
// pattern is compiled once, at the first call.
bool ValidLevel(const std::string& level) {
  static const std::regex pattern("[A-Za-z0-9_]{1,32}");
  return std::regex_match(level, pattern);
}

Json RunJson(const Verdict& v) { return Json{{"level", v.level}, {"stars", v.stars}, {"time", v.time}, {"cargo", v.cargo}}; }

// One upload through verification and into the store.
std::pair<int, Json> Process(Store& store, const ServiceOptions& options, Upload& u) {
  const auto began = Clock::now();
  const Verdict v = VerifyReplay(u.replay, options.assetsDir);
  // The verification alone, without the wait in the queue or the database.
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - began).count();
  if (!v.accepted) {
    std::printf("board: refused a run of %s (%s): %s\n", v.level.empty() ? "?" : v.level.c_str(), v.reason.c_str(),
                v.message.c_str());
    std::fflush(stdout);
    return {422, Json{{"status", "refused"}, {"reason", v.reason}, {"message", v.message}}};
  }
  bool improved = false;
  std::string error;
  const auto rank = store.Submit(u.player, u.name, v, u.replay, improved, error);
  // The run was verified but has no rank to report, so the client is told to come back later.
  if (!rank) {
    std::printf("board: could not store a run of %s: %s\n", v.level.c_str(), error.c_str());
    std::fflush(stdout);
    return {503, Problem("busy", kBusy)};
  }
  std::printf("board: accepted a run of %s, time %.1f, verified in %.0f ms, rank %d\n", v.level.c_str(), v.time, ms,
              rank->rank);
  std::fflush(stdout);
  // "run" is this upload and "best" the stored one; they differ when the upload did not beat the
  // earlier run.
  Json out{{"status", "accepted"}, {"run", RunJson(v)}, {"improved", improved}, {"rank", rank->rank},
           {"best", Json{{"id", rank->run}, {"stars", rank->stars}, {"time", rank->time}}}};
  return {200, out};
}

}  // namespace

int RunService(const ServiceOptions& options) {
  Store store;
  std::string error;
  // A worker holds at most one connection at a time, which leaves four for the reads; further
  // readers wait for a free one.
  if (!store.Open(options.conninfo, options.workers + 4, error)) {
    std::fprintf(stderr, "varnok-board: cannot open the database: %s\n", error.c_str());
    return 1;
  }
  // Clamped before the cast, since a negative number would become a huge capacity.
  Queue queue(static_cast<size_t>(std::max(0, options.queue)));
  RateLimit perPlayer(options.playerPerMinute), perAddress(options.addressPerMinute);
  std::vector<std::thread> workers;
  for (int i = 0; i < std::max(1, options.workers); ++i)
    workers.emplace_back([&] {
      while (auto u = queue.Pop()) {
        // A handler is blocked on this answer, and an exception leaving a thread would end the
        // process, so a failure becomes an answer too.
        try {
          u->answer.set_value(Process(store, options, *u));
        } catch (const std::exception& e) {
          u->answer.set_value({500, Problem("error", "the run could not be checked")});
        }
      }
    });

  httplib::Server server;
  // Uploads wait for their verification on a server thread: enough threads that the waiting ones
  // (at most the workers and the queue) never leave a board read without one.
  const size_t threads = static_cast<size_t>(std::max(1, options.workers) + std::max(0, options.queue) + 16);
  server.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
  server.set_payload_max_length(options.maxBody);

  server.Post("/runs", [&](const httplib::Request& req, httplib::Response& res) {
    // The cheapest test comes first, before the body is parsed. The player's limit waits until the
    // id has proved valid, so malformed ids never become keys.
    if (!perAddress.Allow(req.remote_addr)) return Answer(res, 429, Problem("busy", kBusy));
    // With `false` a syntax error gives a discarded value instead of an exception.
    const Json body = Json::parse(req.body, nullptr, false);
    if (body.is_discarded() || !body.is_object()) return Answer(res, 400, Problem("invalid", "the body is not a JSON object"));
    const std::string player = body.value("player", ""), name = body.value("name", ""), replay = body.value("replay", "");
    if (!ValidPlayerId(player)) return Answer(res, 400, Problem("invalid", "the player id is not one a game makes"));
    if (!ValidDisplayName(name))
      return Answer(res, 400, Problem("invalid", "a name is 3 to 16 letters, digits and spaces"));
    if (!perPlayer.Allow(player)) return Answer(res, 429, Problem("busy", kBusy));
    auto u = std::make_shared<Upload>();
    if (!Base64Decode(replay, u->replay) || u->replay.empty())
      return Answer(res, 400, Problem("invalid", "the replay is not base64"));
    u->player = player;
    u->name = name;
    // Taken before Push, after which a worker may already be at work on the same upload.
    auto answer = u->answer.get_future();
    if (!queue.Push(u)) {
      res.set_header("Retry-After", "10");
      return Answer(res, 503, Problem("busy", kBusy));
    }
    const auto [status, json] = answer.get();
    Answer(res, status, json);
  });

  server.Get(R"(/board/([^/]+))", [&](const httplib::Request& req, httplib::Response& res) {
    const std::string level = req.matches[1];
    if (!ValidLevel(level)) return Answer(res, 400, Problem("invalid", "no such level name"));
    std::string err;
    const auto rows = store.Top(level, 10, err);
    // No rows can mean an empty board or a failed query; only the error text tells them apart. An
    // empty board is a normal answer with an empty list.
    if (!err.empty()) return Answer(res, 503, Problem("busy", kBusy));
    Json top = Json::array();
    for (const BoardRow& r : rows)
      top.push_back({{"rank", r.rank}, {"run", r.run}, {"name", r.name}, {"stars", r.stars}, {"time", r.time},
                     {"cargo", r.cargo}, {"truck", r.truck}});
    Json out{{"status", "ok"}, {"level", level}, {"top", top}, {"you", nullptr}};
    const std::string player = req.get_param_value("player");
    if (!player.empty()) {
      if (!ValidPlayerId(player)) return Answer(res, 400, Problem("invalid", "the player id is not one a game makes"));
      if (const auto own = store.RankOf(player, level, err))
        out["you"] = {{"rank", own->rank}, {"run", own->run}, {"stars", own->stars}, {"time", own->time}};
    }
    Answer(res, 200, out);
  });

  // A run's replay and the path the verification recorded, as bytes.
  auto serveRun = [&](const char* route, auto read) {
    // `read` points to a member of Store and is captured by value, because serveRun has long
    // returned when a request comes.
    server.Get(route, [&, read](const httplib::Request& req, httplib::Response& res) {
      std::string err;
      const auto bytes = (store.*read)(std::stoll(req.matches[1]), err);
      // A run stored before paths were kept has none to give.
      if (!bytes || bytes->empty())
        return Answer(res, err.empty() ? 404 : 503, Problem(err.empty() ? "missing" : "busy", err.empty() ? "no such run" : kBusy));
      res.status = 200;
      res.set_content(*bytes, "application/octet-stream");
    });
  };
  // At most 18 digits, so the id always fits a long long and stoll cannot overflow.
  serveRun(R"(/runs/(\d{1,18})/replay)", &Store::Replay);
  serveRun(R"(/runs/(\d{1,18})/ghost)", &Store::Ghost);

  server.Get("/health", [&](const httplib::Request&, httplib::Response& res) { Answer(res, 200, Json{{"status", "ok"}}); });

  int port = options.port;
  if (port == 0) {
    port = server.bind_to_any_port(options.host);
  } else if (!server.bind_to_port(options.host, port)) {
    port = -1;
  }
  if (port <= 0) {
    std::fprintf(stderr, "varnok-board: cannot listen on %s:%d\n", options.host.c_str(), options.port);
    // The workers are already waiting in Pop, and destroying a thread that was not joined would
    // end the process.
    queue.Stop();
    for (auto& w : workers) w.join();
    return 1;
  }
  gServer = &server;
  std::signal(SIGTERM, OnStop);
  std::signal(SIGINT, OnStop);
  // A client that hangs up in the middle of an answer must not kill the service.
  std::signal(SIGPIPE, SIG_IGN);
  // Prints the port really bound, which matters when 0 was asked for, and flushes so that a
  // program reading a pipe sees it at once.
  std::printf("varnok-board listening on http://%s:%d\n", options.host.c_str(), port);
  std::fflush(stdout);
  // Returns after a stop. The workers must still run until then, because handlers in progress wait
  // for their answers.
  server.listen_after_bind();
  gServer = nullptr;
  queue.Stop();
  for (auto& w : workers) w.join();
  return 0;
}

}  // namespace board
