#pragma once
// Asynchronous web requests. A worker thread of the current world runs them; finished requests are
// handed back on the main thread at the start of a frame, so game code never sees a response
// change under it and every callback runs inside the frame loop.
//
//   auto request = engine::WebRequest::Get(url);
//   co_await engine::WaitForRequest(request);          // in a routine
//   if (request->result() == engine::WebResult::Success) Use(request->text());
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/routine.h"

namespace engine {

enum class WebResult {
  InProgress,
  Success,              // an answer with a status below 400
  ConnectionError,      // no connection: name, connect, TLS, time-out, aborted
  ProtocolError,        // the server answered with a status of 400 or more (body kept)
  DataProcessingError,  // the answer could not be taken in (too large, bad encoding)
};
const char* ToString(WebResult result);

struct WebRequestOptions {
  // Whole-request limit in real seconds; every request has one.
  double timeoutSeconds = 10.0;
  // Answers larger than this fail with DataProcessingError instead of filling memory.
  size_t maxBodyBytes = 1u << 20;
  std::vector<std::string> headers;  // "Name: value"
  // Work on a successful answer that must not hold up a frame (parsing a large listing, writing
  // a download to a file): runs on the web worker before the answer is handed back to the main
  // thread. It may take the body (what it leaves is what text() returns). It must touch nothing
  // the main thread uses; it hands its results over through what it captures, which the callback
  // may read. An exception it throws fails the request as a DataProcessingError.
  std::function<void(std::string& body)> onWorker;
};

class WebRequest {
 public:
  using Callback = std::function<void(const WebRequest&)>;

  // Starts a request on the current world. `onDone` runs once, on the main thread, when the
  // request finishes while that world runs; it must not outlive what it captures.
  static std::shared_ptr<WebRequest> Get(std::string url, WebRequestOptions options = {}, Callback onDone = {});
  static std::shared_ptr<WebRequest> Post(std::string url, std::string body, std::string contentType,
                                          WebRequestOptions options = {}, Callback onDone = {});

  const std::string& url() const { return url_; }
  bool isDone() const { return result_ != WebResult::InProgress; }
  WebResult result() const { return result_; }
  long responseCode() const { return responseCode_; }  // 0 when no answer came
  const std::string& text() const { return body_; }
  const std::string& error() const { return error_; }  // empty on success

  // Gives up on the request: it finishes as a ConnectionError at the next delivery and its
  // callback is not called.
  void Abort();

  // Internal: filled by the web system on the main thread.
  struct Access;

 private:
  friend struct Access;
  std::string url_;
  std::string method_;
  std::string requestBody_;
  std::string contentType_;
  WebRequestOptions options_;
  Callback onDone_;
  WebResult result_ = WebResult::InProgress;
  long responseCode_ = 0;
  std::string body_;
  std::string error_;
  bool aborted_ = false;
  std::weak_ptr<void> client_;  // the worker that runs it; gone with its world
};

// A routine wait that ends when the request has been delivered.
inline WaitUntil WaitForRequest(std::shared_ptr<WebRequest> request) {
  return WaitUntil([request] { return !request || request->isDone(); });
}

// How many requests of the current world are still running (tests and diagnostics).
size_t WebRequestsInFlight();

}  // namespace engine
