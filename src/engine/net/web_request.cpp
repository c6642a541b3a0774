/*
 * Sends GET and POST requests and hands their answers back on the main thread at the start of a
 * frame. Get and Post fill a WebRequest, copy what the sending needs into a Transfer and pass both
 * to the running world's WebSystem, which gives them to its WebClient. On the desktop one worker
 * thread runs the transfers through curl; in the browser the page's fetch does, with callbacks.
 * Either client collects Finished records, and WebSystem::BeginFrame takes them, writes each
 * result into its WebRequest and calls the completion handler. The worker never writes to a
 * WebRequest itself.
 */
#include "engine/net/web_request.h"
#include <cctype>

#ifdef __EMSCRIPTEN__
#include <emscripten/fetch.h>

#include <cstring>
#else
#include <curl/curl.h>
#endif

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

#include "engine/core/application.h"
#include "engine/core/frame_order.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace engine {

const char* ToString(WebResult result) {
  switch (result) {
    case WebResult::InProgress: return "in progress";
    case WebResult::Success: return "success";
    case WebResult::ConnectionError: return "connection error";
    case WebResult::ProtocolError: return "protocol error";
    case WebResult::DataProcessingError: return "data processing error";
  }
  return "unknown";
}

// The way into WebRequest's private fields for the code in this file, used on the main thread
// only. TakeCallback empties the field as it reads it, so a handler runs once at most and what it
// captured is let go with it.
struct WebRequest::Access {
  static void Finish(WebRequest& r, WebResult result, long code, std::string body, std::string error) {
    r.result_ = result;
    r.responseCode_ = code;
    r.body_ = std::move(body);
    r.error_ = std::move(error);
  }
  static bool Aborted(const WebRequest& r) { return r.aborted_; }
  static Callback TakeCallback(WebRequest& r) { return std::exchange(r.onDone_, {}); }
  static void SetClient(WebRequest& r, std::weak_ptr<void> client) { r.client_ = std::move(client); }
};

namespace {

// Also used when the options give a timeout that is zero, negative, infinite or not a number.
constexpr double kDefaultTimeoutSeconds = 10.0;
constexpr const char* kAbortedText = "the request was aborted";

// Everything the worker needs, copied on the main thread when the request is sent, so the worker
// never reads a WebRequest the main thread may be writing.
struct Transfer {
  std::shared_ptr<WebRequest> request;  // only handed back, never read on the worker
  std::string url;
  std::string method;
  std::string postBody;
  std::vector<std::string> headers;
  double timeoutSeconds = kDefaultTimeoutSeconds;
  size_t maxBodyBytes = 0;
  std::function<void(std::string&)> onWorker;

  std::string body;
  bool tooLarge = false;
#ifdef __EMSCRIPTEN__
  emscripten_fetch_t* fetch = nullptr;
  std::vector<std::string> headerParts;      // name, value, name, value...
  std::vector<const char*> headerPointers;  // into headerParts, ended by a null
#else
  CURL* easy = nullptr;
  curl_slist* headerList = nullptr;
  // curl writes here while the transfer runs, and OnBodyData is given the Transfer's address, so a
  // Transfer must not move or die before its easy handle is cleaned up.
  char errorBuffer[CURL_ERROR_SIZE] = {};
#endif
};

// What passes from a client to WebSystem. It shares ownership of the request, so one the caller
// has dropped still lives until delivery.
struct Finished {
  std::shared_ptr<WebRequest> request;
  WebResult result = WebResult::ConnectionError;
  long code = 0;
  std::string body;
  std::string error;
};

// A successful answer's work for the worker. The browser has no worker thread: there it runs when
// the answer comes, between frames.
void RunOnWorker(Transfer& t, Finished& f) {
  if (!t.onWorker) return;
  try {
    t.onWorker(f.body);
  } catch (const std::exception& e) {
    // An exception leaving the worker thread would end the program, so it becomes an error result.
    // The body may be half changed by then and is cleared; the status code stays.
    f.result = WebResult::DataProcessingError;
    f.error = std::string("the answer could not be taken in: ") + e.what();
    f.body.clear();
  } catch (...) {
    f.result = WebResult::DataProcessingError;
    f.error = "the answer could not be taken in";
    f.body.clear();
  }
}

#ifndef __EMSCRIPTEN__
// curl calls this on the worker for each piece that arrives. With a limit of 1000 and 900 bytes
// held, a piece of 200 stops the transfer, while one of 100 just fits.
size_t OnBodyData(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t length = size * count;
  if (t->body.size() + length > t->maxBodyBytes) {
    t->tooLarge = true;
    return 0;  // curl stops the transfer with a write error
  }
  t->body.append(data, length);
  return length;
}

void GlobalInitOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The curl side: one multi handle driven by one worker thread. Owned by the world's web system;
// requests hold it weakly so that Abort() after the world has gone is harmless.
class WebClient {
 public:
  WebClient() {
    GlobalInitOnce();
    multi_ = curl_multi_init();
    // Started in the body, when all members exist: thread_ is declared before the mutex and the
    // lists which Run uses.
    thread_ = std::thread([this] { Run(); });
  }
  // The order matters: the wakeup ends the poll early, and only after the join may this thread
  // touch active_. The easy handles leave multi_ before it is cleaned up. Nothing is published for
  // what was still running; WebSystem's destructor finishes those requests.
  ~WebClient() {
    stop_ = true;
    curl_multi_wakeup(multi_);
    thread_.join();
    for (auto& t : active_) Release(*t);
    curl_multi_cleanup(multi_);
  }

  void Submit(std::unique_ptr<Transfer> t) {
    {
      std::lock_guard lock(mutex_);
      incoming_.push_back(std::move(t));
    }
    // Without this the worker could sleep up to 200 ms in its poll before it sees the transfer.
    curl_multi_wakeup(multi_);
  }

  void Cancel(const WebRequest* request) {
    {
      std::lock_guard lock(mutex_);
      cancels_.push_back(request);
    }
    curl_multi_wakeup(multi_);
  }

  void TakeFinished(std::vector<Finished>& out) {
    std::lock_guard lock(mutex_);
    // The swap keeps the lock short. The list has to come in empty, or its old entries would be
    // delivered again.
    out.swap(finished_);
  }

 private:
  // One pass takes the new work, moves the transfers on, completes those that ended and sleeps
  // until there is more to do. The lock isn't held while curl works, so the main thread doesn't
  // wait for the network.
  void Run() {
    std::vector<std::unique_ptr<Transfer>> arrived;
    std::vector<const WebRequest*> cancelled;
    while (!stop_) {
      {
        std::lock_guard lock(mutex_);
        arrived.swap(incoming_);
        cancelled.swap(cancels_);
      }
      // Arrivals go before cancels: a request sent and aborted between two passes is then in
      // active_ when its cancel is looked up. The other way round the cancel would find nothing
      // and the transfer would run to its end.
      for (auto& t : arrived) Begin(std::move(t));
      arrived.clear();
      for (const WebRequest* r : cancelled) CancelActive(r);
      cancelled.clear();

      int running = 0;
      curl_multi_perform(multi_, &running);
      int left = 0;
      while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        auto it =
            std::find_if(active_.begin(), active_.end(), [&](const auto& t) { return t->easy == msg->easy_handle; });
        if (it == active_.end()) continue;
        // msg is no longer valid once the easy handle leaves multi_, so the result is read before
        // Release.
        Complete(**it, msg->data.result);
        Release(**it);
        active_.erase(it);
      }
      curl_multi_poll(multi_, nullptr, 0, 200, nullptr);
    }
  }

  void Begin(std::unique_ptr<Transfer> t) {
    CURL* e = curl_easy_init();
    if (!e) {
      Publish(Finished{std::move(t->request), WebResult::ConnectionError, 0, {}, "the request could not be set up"});
      return;
    }
    t->easy = e;
    const double seconds =
        std::isfinite(t->timeoutSeconds) && t->timeoutSeconds > 0 ? t->timeoutSeconds : kDefaultTimeoutSeconds;
    // 0.0002 seconds would round to 0, which curl takes as no time limit, hence the minimum of 1
    // ms.
    const long timeoutMs = std::max(1L, static_cast<long>(std::llround(seconds * 1000.0)));
    curl_easy_setopt(e, CURLOPT_URL, t->url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 5L);
    // Keeps curl from using signals for its timeouts, which doesn't go with transfers on a thread
    // of their own.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_NOPROXY, "127.0.0.1,localhost,::1");
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t->maxBodyBytes));
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &OnBodyData);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorBuffer);
    curl_easy_setopt(e, CURLOPT_USERAGENT, userAgent_.c_str());
    if (t->method == "POST") {
      // The size goes first, because curl copies the body in the next call and would otherwise
      // measure it up to the first zero byte.
      curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->postBody.size()));
      curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, t->postBody.c_str());
    } else {
      curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    }
    // curl keeps only the pointer to this list, so it lives in the Transfer until Release.
    for (const auto& h : t->headers) t->headerList = curl_slist_append(t->headerList, h.c_str());
    if (t->headerList) curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headerList);

    if (curl_multi_add_handle(multi_, e) != CURLM_OK) {
      Publish(Finished{std::move(t->request), WebResult::ConnectionError, 0, {}, "the request could not be started"});
      Release(*t);
      return;
    }
    active_.push_back(std::move(t));
  }

  void CancelActive(const WebRequest* request) {
    auto it = std::find_if(active_.begin(), active_.end(), [&](const auto& t) { return t->request.get() == request; });
    if (it == active_.end()) return;  // already finished; the delivery knows it was aborted
    Publish(Finished{std::move((*it)->request), WebResult::ConnectionError, 0, {}, kAbortedText});
    Release(**it);
    active_.erase(it);
  }

  // Error texts are curl's generic ones: its detailed buffer names hosts, and service addresses
  // never go into the log.
  void Complete(Transfer& t, CURLcode code) {
    long status = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    Finished f;
    f.request = std::move(t.request);
    f.code = status;
    if (code == CURLE_OK) {
      f.body = std::move(t.body);
      // curl counts a 404 as a completed transfer, so the status decides: the result is
      // ProtocolError with "HTTP 404", the body is kept for the handler and onWorker isn't run.
      if (status >= 400) {
        f.result = WebResult::ProtocolError;
        f.error = "HTTP " + std::to_string(status);
      } else {
        f.result = WebResult::Success;
        RunOnWorker(t, f);
      }
    } else if (t.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
      // A stop by OnBodyData comes back as CURLE_WRITE_ERROR, so this case is tested before the
      // general write error below.
      f.result = WebResult::DataProcessingError;
      f.error = "the answer is larger than " + std::to_string(t.maxBodyBytes) + " bytes";
    } else if (code == CURLE_BAD_CONTENT_ENCODING || code == CURLE_WRITE_ERROR) {
      f.result = WebResult::DataProcessingError;
      f.error = curl_easy_strerror(code);
    } else {
      f.result = WebResult::ConnectionError;
      f.error = curl_easy_strerror(code);
    }
    Publish(std::move(f));
  }

  void Publish(Finished f) {
    std::lock_guard lock(mutex_);
    finished_.push_back(std::move(f));
  }

  // The handle leaves multi_ before its cleanup, and the header list is freed last because the
  // handle points to it. The fields are reset, so a second call does nothing.
  void Release(Transfer& t) {
    if (t.easy) {
      curl_multi_remove_handle(multi_, t.easy);
      curl_easy_cleanup(t.easy);
      t.easy = nullptr;
    }
    if (t.headerList) curl_slist_free_all(t.headerList);
    t.headerList = nullptr;
  }

  // Driven by the worker; while that runs, the main thread calls only curl_multi_wakeup on it, the
  // one multi function made for use from another thread.
  CURLM* multi_ = nullptr;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<std::unique_ptr<Transfer>> incoming_;
  std::vector<const WebRequest*> cancels_;
  std::vector<Finished> finished_;
  std::vector<std::unique_ptr<Transfer>> active_;  // worker thread only
  const std::string userAgent_ = "Varnok/" + Application::version();
};

#else
// The browser side: the page's own fetch. Its callbacks come on the main thread between frames and
// only queue what finished; the web system hands it over at the start of the next frame, as on the
// desktop.
class WebClient {
 public:
  ~WebClient() {
    for (auto& t : active_) Close(*t);
  }

  void Submit(std::unique_ptr<Transfer> t) {
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strncpy(attr.requestMethod, t->method.c_str(), sizeof(attr.requestMethod) - 1);
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    const double seconds =
        std::isfinite(t->timeoutSeconds) && t->timeoutSeconds > 0 ? t->timeoutSeconds : kDefaultTimeoutSeconds;
    attr.timeoutMSecs = static_cast<unsigned long>(std::max(1.0, std::round(seconds * 1000.0)));
    for (const auto& h : t->headers) {
      // "Accept: text/plain" becomes "Accept" and "text/plain"; a line without a colon is left
      // out, and one with nothing after the colon gets an empty value.
      const size_t colon = h.find(':');
      if (colon == std::string::npos) continue;
      const size_t value = h.find_first_not_of(' ', colon + 1);
      t->headerParts.push_back(h.substr(0, colon));
      t->headerParts.push_back(value == std::string::npos ? std::string() : h.substr(value));
    }
    // Taken only when headerParts is complete: growing the vector could move the strings and leave
    // the pointers behind.
    for (const auto& part : t->headerParts) t->headerPointers.push_back(part.c_str());
    t->headerPointers.push_back(nullptr);
    attr.requestHeaders = t->headerPointers.data();
    if (t->method == "POST") {
      attr.requestData = t->postBody.data();
      attr.requestDataSize = t->postBody.size();
    }
    Transfer* raw = t.get();
    attr.userData = this;
    attr.onsuccess = &OnDone;
    attr.onerror = &OnDone;
    attr.onprogress = &OnProgress;
    // Has to be in active_ before the fetch starts, since OnDone may be called inside
    // emscripten_fetch and looks there.
    active_.push_back(std::move(t));
    emscripten_fetch_t* fetch = emscripten_fetch(&attr, raw->url.c_str());
    // In that case OnDone has destroyed the Transfer, so raw must not be used any more.
    if (Find(fetch) == active_.end()) return;  // already finished while starting
    raw->fetch = fetch;
  }

  void Cancel(const WebRequest* request) {
    auto it = std::find_if(active_.begin(), active_.end(), [&](const auto& t) { return t->request.get() == request; });
    if (it == active_.end()) return;  // already finished; the delivery knows it was aborted
    finished_.push_back(Finished{std::move((*it)->request), WebResult::ConnectionError, 0, {}, kAbortedText});
    Close(**it);
    active_.erase(it);
  }

  void TakeFinished(std::vector<Finished>& out) {
    // An answer that outgrew its limit is stopped here, outside the fetch's own callback.
    for (auto it = active_.begin(); it != active_.end();) {
      if (!(*it)->tooLarge) {
        ++it;
        continue;
      }
      finished_.push_back(Finished{std::move((*it)->request), WebResult::DataProcessingError, 0, {},
                                   "the answer is larger than " + std::to_string((*it)->maxBodyBytes) + " bytes"});
      Close(**it);
      it = active_.erase(it);
    }
    out.swap(finished_);
  }

 private:
  using Active = std::vector<std::unique_ptr<Transfer>>;

  // A transfer without its fetch yet is the one being submitted: a fetch that fails at once calls
  // back from inside emscripten_fetch(), before Submit has its handle.
  Active::iterator Find(emscripten_fetch_t* fetch) {
    return std::find_if(active_.begin(), active_.end(), [&](const auto& t) { return t->fetch == fetch || !t->fetch; });
  }

  static void OnProgress(emscripten_fetch_t* fetch) {
    auto* self = static_cast<WebClient*>(fetch->userData);
    auto it = self->Find(fetch);
    if (it == self->active_.end()) return;
    Transfer& t = **it;
    // With a limit of 1000, a declared size of 5000 is caught at the first report; without a
    // declared size the bytes received so far are counted.
    if (fetch->totalBytes > t.maxBodyBytes || fetch->dataOffset + fetch->numBytes > t.maxBodyBytes) t.tooLarge = true;
  }

  static void OnDone(emscripten_fetch_t* fetch) {
    auto* self = static_cast<WebClient*>(fetch->userData);
    auto it = self->Find(fetch);
    if (it == self->active_.end()) {
      emscripten_fetch_close(fetch);
      return;
    }
    Transfer& t = **it;
    // If the fetch ended inside Submit, this is the first time the handle is stored, and Close
    // needs it.
    t.fetch = fetch;
    Finished f;
    f.request = std::move(t.request);
    f.code = fetch->status;
    if (fetch->numBytes > t.maxBodyBytes || t.tooLarge) {
      f.result = WebResult::DataProcessingError;
      f.error = "the answer is larger than " + std::to_string(t.maxBodyBytes) + " bytes";
    } else if (fetch->status == 0) {
      f.result = WebResult::ConnectionError;
      f.error = "the server could not be reached";
    } else {
      f.body.assign(fetch->data ? fetch->data : "", static_cast<size_t>(fetch->numBytes));
      if (fetch->status >= 400) {
        f.result = WebResult::ProtocolError;
        f.error = "HTTP " + std::to_string(fetch->status);
      } else {
        f.result = WebResult::Success;
        RunOnWorker(t, f);
      }
    }
    self->finished_.push_back(std::move(f));
    self->Close(t);
    self->active_.erase(it);
  }

  static void Close(Transfer& t) {
    if (t.fetch) emscripten_fetch_close(t.fetch);
    t.fetch = nullptr;
  }

  std::vector<Finished> finished_;
  Active active_;
};

#endif  // __EMSCRIPTEN__

// The world's side: sends requests to the worker and hands finished ones back at the start of
// each frame. Requests still running when the world goes are finished as aborted, silently.
class WebSystem : public System {
 public:
  explicit WebSystem(World&) {}
  ~WebSystem() override {
    client_.reset();  // joins the worker before the requests are touched
    for (auto& r : live_)
      if (!r->isDone()) WebRequest::Access::Finish(*r, WebResult::ConnectionError, 0, {}, kAbortedText);
  }

  void Send(const std::shared_ptr<WebRequest>& request, std::unique_ptr<Transfer> transfer) {
    if (IsPlaceholderAddress(transfer->url)) {
      // The shipped settings use the reserved .invalid names until a build is configured: such a
      // name can never resolve, so no lookup leaves the machine. It fails on the next frame, as
      // any unreachable host would.
      live_.push_back(request);
      local_.push_back(Finished{request, WebResult::ConnectionError, 0, {}, "the address is not configured"});
      return;
    }
    // Made on the first real send, so a world that sends nothing starts no worker.
    if (!client_) client_ = std::make_shared<WebClient>();
    WebRequest::Access::SetClient(*request, client_);
    transfer->request = request;
    live_.push_back(request);
    client_->Submit(std::move(transfer));
  }

  void BeginFrame() override {
    if (!client_ && local_.empty()) return;
    if (client_) client_->TakeFinished(delivering_);
    for (auto& f : local_) delivering_.push_back(std::move(f));
    local_.clear();
    // A handler may send again: that goes into live_, local_ or the client, never into
    // delivering_, so the loop stays valid and the answer comes in a later frame.
    for (auto& f : delivering_) Deliver(f);
    delivering_.clear();
  }

  // Counts answers waiting for delivery too; Deliver takes a request out before its handler runs.
  size_t inFlight() const { return live_.size(); }

  // WebRequest holds its client as a void pointer because WebClient is known only here; SetClient
  // is given nothing but a WebClient, so the cast holds.
  static void CancelOn(const std::shared_ptr<void>& client, const WebRequest* request) {
    static_cast<WebClient*>(client.get())->Cancel(request);
  }

 private:
  void Deliver(Finished& f) {
    WebRequest& r = *f.request;
    auto it = std::find(live_.begin(), live_.end(), f.request);
    if (it != live_.end()) {
      std::swap(*it, live_.back());
      live_.pop_back();
    }
    // The answer may have been published before Abort was called; the abort wins, the body is
    // dropped and the handler is discarded without a call.
    if (WebRequest::Access::Aborted(r)) {
      WebRequest::Access::Finish(r, WebResult::ConnectionError, 0, {}, kAbortedText);
      WebRequest::Access::TakeCallback(r);
      return;
    }
    WebRequest::Access::Finish(r, f.result, f.code, std::move(f.body), std::move(f.error));
    if (auto callback = WebRequest::Access::TakeCallback(r)) {
      try {
        // A handler that throws is logged, and the other answers of this frame are still
        // delivered.
        callback(r);
      } catch (const std::exception& e) {
        Log::Write(std::string("web request: a completion handler failed: ") + e.what());
      } catch (...) {
        Log::Write("web request: a completion handler failed");
      }
    }
  }

  static bool IsPlaceholderAddress(const std::string& url) {
    if (url.empty()) return true;
    const size_t scheme = url.find("://");
    const size_t start = scheme == std::string::npos ? 0 : scheme + 3;
    size_t end = url.find_first_of("/:?#", start);
    std::string host = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (const size_t at = host.rfind('@'); at != std::string::npos) host = host.substr(at + 1);
    for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    while (!host.empty() && host.back() == '.') host.pop_back();
    return host == "invalid" || (host.size() > 8 && host.compare(host.size() - 8, 8, ".invalid") == 0);
  }

  std::shared_ptr<WebClient> client_;
  std::vector<std::shared_ptr<WebRequest>> live_;
  std::vector<Finished> delivering_;
  std::vector<Finished> local_;
};

VARNOK_SYSTEM(WebSystem, frame_order::kWebRequests);

// Without a running world the request comes back already finished and its handler isn't called.
std::shared_ptr<WebRequest> Start(std::shared_ptr<WebRequest> request, std::unique_ptr<Transfer> transfer) {
  World* world = World::Current();
  WebSystem* system = world ? world->GetSystem<WebSystem>() : nullptr;
  if (!system) {
    Log::Write("web request: no world is running, the request is not sent");
    WebRequest::Access::Finish(*request, WebResult::ConnectionError, 0, {}, "no world is running");
    return request;
  }
  system->Send(request, std::move(transfer));
  return request;
}

// Copies what both kinds of request need. The request itself is added by Send, and the body by
// Post.
std::unique_ptr<Transfer> MakeTransfer(const std::string& url, const std::string& method,
                                       const WebRequestOptions& options) {
  auto t = std::make_unique<Transfer>();
  t->url = url;
  t->method = method;
  t->headers = options.headers;
  t->timeoutSeconds = options.timeoutSeconds;
  t->maxBodyBytes = options.maxBodyBytes;
  t->onWorker = options.onWorker;
  return t;
}

}  // namespace

std::shared_ptr<WebRequest> WebRequest::Get(std::string url, WebRequestOptions options, Callback onDone) {
  auto r = std::make_shared<WebRequest>();
  r->url_ = std::move(url);
  r->method_ = "GET";
  r->options_ = std::move(options);
  r->onDone_ = std::move(onDone);
  return Start(r, MakeTransfer(r->url_, r->method_, r->options_));
}

std::shared_ptr<WebRequest> WebRequest::Post(std::string url, std::string body, std::string contentType,
                                             WebRequestOptions options, Callback onDone) {
  auto r = std::make_shared<WebRequest>();
  r->url_ = std::move(url);
  r->method_ = "POST";
  r->requestBody_ = std::move(body);
  r->contentType_ = std::move(contentType);
  r->options_ = std::move(options);
  r->onDone_ = std::move(onDone);
  auto t = MakeTransfer(r->url_, r->method_, r->options_);
  t->postBody = r->requestBody_;
  if (!r->contentType_.empty()) t->headers.push_back("Content-Type: " + r->contentType_);
  return Start(r, std::move(t));
}

// Marks the request and asks the client to stop; it is finished at the next delivery, without its
// handler. The flag alone is enough for a request whose answer already waits or that never got a
// client.
void WebRequest::Abort() {
  if (isDone() || aborted_) return;
  aborted_ = true;
  if (auto client = client_.lock()) WebSystem::CancelOn(client, this);
}

size_t WebRequestsInFlight() {
  World* world = World::Current();
  WebSystem* system = world ? world->GetSystem<WebSystem>() : nullptr;
  return system ? system->inFlight() : 0;
}

}  // namespace engine
