/*
 * Drives WebRequest against an HTTP server in the same process and checks what the game sees of
 * each outcome. A request is started on the test's thread, the transfer goes on while no frame
 * runs, and the result and callback arrive inside a frame, so the tests pump frames until isDone()
 * before reading text, code or error. The fixture's handlers leave traces in its fields, which the
 * tests compare with what the request reports. The server must outlive the world, whose worker may
 * still be connected to it.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <stdexcept>
#include <thread>

#include "engine/net/web_request.h"
#include "net/loopback_server.h"
#include "support/world_fixture.h"

namespace {

using engine::WebRequest;
using engine::WebRequestOptions;
using engine::WebResult;
using testsupport::LoopbackServer;
using testsupport::PumpUntil;

class WebRequestTest : public testsupport::WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    server_.http().Get("/ok",
                       [](const httplib::Request&, httplib::Response& res) { res.set_content("hello", "text/plain"); });
    server_.http().Get("/missing", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("no such page", "text/plain");
    });
    // 5000 bytes, so the same answer fails a limit of 1000 and exactly fills a limit of 5000.
    server_.http().Get("/big", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(5000, 'x'), "text/plain");
    });
    server_.http().Get("/to-file", [](const httplib::Request&, httplib::Response& res) {
      res.status = 302;
      res.set_header("Location", "file:///etc/hostname");
    });
    // Counts arrivals, which lets a test know that the server was reached without running a frame
    // to find out.
    server_.http().Get("/counted", [this](const httplib::Request&, httplib::Response& res) {
      ++counted_;
      res.set_content("counted", "text/plain");
    });
    // The strings are written while the request is being served; the test reads them after
    // isDone().
    server_.http().Post("/collect", [this](const httplib::Request& req, httplib::Response& res) {
      postedBody_ = req.body;
      postedType_ = req.get_header_value("Content-Type");
      res.status = 201;
      res.set_content("stored", "text/plain");
    });
    // Started last, once the handlers are registered.
    server_.Start();
  }
  void TearDown() override {
    world_.reset();  // the worker goes before the server it may still be talking to
    server_.Stop();
    WorldFixture::TearDown();
  }

  // The handlers capture `this`, so Stop() in TearDown has to come before these fields are
  // destroyed.
  LoopbackServer server_;
  std::atomic<int> counted_{0};
  std::string postedBody_, postedType_;
};

// Runs one request per row. Code 0 stands for no answer at all, while the refused redirect keeps
// its 302 and the oversized answer its 200, both with an empty body.
TEST_F(WebRequestTest, EachOutcomeIsReportedWithItsKindStatusAndBody) {
  struct Case {
    const char* name;
    std::string url;
    double timeout;
    size_t maxBody;
    WebResult result;
    long code;
    std::string body;
  };
  const Case cases[] = {
      {"answer", server_.Url("/ok"), 5, 1000, WebResult::Success, 200, "hello"},
      {"error page keeps its body", server_.Url("/missing"), 5, 1000, WebResult::ProtocolError, 404, "no such page"},
      {"answer over the size limit", server_.Url("/big"), 5, 1000, WebResult::DataProcessingError, 200, ""},
      {"answer just within the limit", server_.Url("/big"), 5, 5000, WebResult::Success, 200, std::string(5000, 'x')},
      {"server that never answers", server_.Url("/hang"), 0.3, 1000, WebResult::ConnectionError, 0, ""},
      {"nobody listening", testsupport::ClosedPortUrl("/ok"), 5, 1000, WebResult::ConnectionError, 0, ""},
      {"redirect to a local file", server_.Url("/to-file"), 5, 1000, WebResult::ConnectionError, 302, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WebRequestOptions options;
    // The hanging server gets 0.3 seconds, far less than the 5.0 given to PumpUntil, so the
    // request's own timeout is what ends it.
    options.timeoutSeconds = c.timeout;
    options.maxBodyBytes = c.maxBody;
    auto request = WebRequest::Get(c.url, options);
    ASSERT_TRUE(PumpUntil(
        world(), [&] { return request->isDone(); }, 5.0));
    EXPECT_EQ(request->result(), c.result) << engine::ToString(request->result()) << ": " << request->error();
    EXPECT_EQ(request->responseCode(), c.code);
    EXPECT_EQ(request->text(), c.body);
    // The error text is empty exactly on success: the 404 row has both a body and an error.
    EXPECT_EQ(request->error().empty(), c.result == WebResult::Success);
  }
}

TEST_F(WebRequestTest, CompletionWaitsForAFrameAndRunsOnTheMainThreadOnce) {
  const auto mainThread = std::this_thread::get_id();
  int calls = 0;
  std::thread::id callbackThread;
  // The callback holds references to locals, so the request has to be done before the test
  // returns.
  auto request = WebRequest::Get(server_.Url("/counted"), {}, [&](const WebRequest& r) {
    ++calls;
    callbackThread = std::this_thread::get_id();
    EXPECT_EQ(r.text(), "counted");
  });
  // The server answers while no frame runs: nothing may change under the game's feet.
  for (int i = 0; i < 2000 && counted_ == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(counted_, 1);
  // Leaves time for the answer to come back after the handler counted it. Without the pause,
  // isDone() could be false merely because the bytes were still on their way.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(request->isDone());
  EXPECT_EQ(calls, 0);
  // An answered request still counts as in flight until a frame completes it.
  EXPECT_EQ(engine::WebRequestsInFlight(), 1u);

  ASSERT_TRUE(PumpUntil(world(), [&] { return request->isDone(); }));
  // Further frames would show a callback that is called a second time.
  world().RunFrames(5);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(callbackThread, mainThread);
  EXPECT_EQ(engine::WebRequestsInFlight(), 0u);
}

// Row by row: "hello" becomes "HELLO" in the work and the callback reads that; a throw turns the
// same 200 into DataProcessingError with no text; a 404 skips the work and keeps its page.
TEST_F(WebRequestTest, WorkOnTheAnswerRunsOffTheMainThreadBeforeTheCallbackAndCanFailIt) {
  const auto mainThread = std::this_thread::get_id();
  struct Case {
    const char* path;
    bool throws;
    WebResult result;
    const char* text;  // what the callback reads
    bool workRuns;
  };
  const Case cases[] = {
      {"/ok", false, WebResult::Success, "HELLO", true},
      {"/ok", true, WebResult::DataProcessingError, "", true},
      {"/missing", false, WebResult::ProtocolError, "no such page", false},  // only a successful answer
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + (c.throws ? ", throwing" : ""));
    // Shared with the work's lambda, which runs on another thread. An id left at its default means
    // that the work never ran.
    auto workThread = std::make_shared<std::thread::id>();
    WebRequestOptions options;
    options.onWorker = [workThread, throws = c.throws](std::string& body) {
      *workThread = std::this_thread::get_id();
      // The exception must not escape the worker: its message is looked for in error() below.
      if (throws) throw std::runtime_error("unreadable");
      // toupper is undefined for negative values, hence the cast to unsigned char first.
      for (char& ch : body) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    };
    std::string seen;
    bool called = false;
    auto request = WebRequest::Get(server_.Url(c.path), options, [&](const WebRequest& r) {
      called = true;
      seen = r.text();
      EXPECT_EQ(r.result(), c.result) << r.error();
    });
    ASSERT_TRUE(PumpUntil(world(), [&] { return request->isDone(); }));
    EXPECT_TRUE(called);
    EXPECT_EQ(seen, c.text);
    EXPECT_EQ(*workThread != std::thread::id(), c.workRuns);
    // Holds for the skipped row too, since a default id equals no running thread's id.
    EXPECT_NE(*workThread, mainThread);
    if (c.throws) {
      EXPECT_NE(request->error().find("unreadable"), std::string::npos) << request->error();
    }
  }
}

// Compares both directions: what the handler received, and the 201 it sent back, which counts as
// Success just as 200 does.
TEST_F(WebRequestTest, PostSendsItsBodyAndContentType) {
  auto request = WebRequest::Post(server_.Url("/collect"), R"({"event":"level_start"})", "application/json");
  ASSERT_TRUE(PumpUntil(world(), [&] { return request->isDone(); }));
  EXPECT_EQ(request->result(), WebResult::Success);
  EXPECT_EQ(request->responseCode(), 201);
  EXPECT_EQ(request->text(), "stored");
  EXPECT_EQ(postedBody_, R"({"event":"level_start"})");
  EXPECT_EQ(postedType_, "application/json");
}

TEST_F(WebRequestTest, AbortedRequestEndsAsConnectionErrorWithoutItsCallback) {
  bool called = false;
  WebRequestOptions options;
  options.timeoutSeconds = 5;
  auto request = WebRequest::Get(server_.Url("/hang"), options, [&](const WebRequest&) { called = true; });
  // Waits until the server holds the request, so that Abort() meets a transfer under way and not
  // one yet to begin.
  for (int i = 0; i < 2000 && server_.hangHits() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  request->Abort();
  // The 2.0 is below the request's timeout of 5, so a request that ignored Abort() and merely
  // timed out would fail here.
  ASSERT_TRUE(PumpUntil(
      world(), [&] { return request->isDone(); }, 2.0));
  EXPECT_EQ(request->result(), WebResult::ConnectionError);
  // Gives a late callback some frames in which to show itself.
  world().RunFrames(3);
  EXPECT_FALSE(called);
  EXPECT_EQ(engine::WebRequestsInFlight(), 0u);
}

TEST_F(WebRequestTest, RequestStillRunningWhenTheWorldGoesIsFinishedSilently) {
  bool called = false;
  WebRequestOptions options;
  // Long enough that the timeout cannot be what finishes the request here.
  options.timeoutSeconds = 30;
  auto request = WebRequest::Get(server_.Url("/hang"), options, [&](const WebRequest&) { called = true; });
  world().RunFrames(2);
  // No frame runs after this, so destroying the world must itself finish the request; the handle
  // outlives it and stays readable.
  world_.reset();
  EXPECT_TRUE(request->isDone());
  EXPECT_EQ(request->result(), WebResult::ConnectionError);
  EXPECT_FALSE(called);
  request->Abort();  // the worker is gone; this must be harmless
}

}  // namespace

namespace {

// The shipped build settings point at reserved .invalid names; those must fail without any lookup.
TEST_F(WebRequestTest, PlaceholderAddressesFailOnTheNextFrameWithoutALookup) {
  // The second address wraps the reserved name in a user, capitals, a trailing dot and a port, so
  // comparing the end of the raw text would miss it.
  for (const char* url : {"https://example.invalid/generate_204", "http://user@Host.INVALID.:8080/x", ""}) {
    SCOPED_TRACE(url);
    bool called = false;
    auto request = WebRequest::Get(url, {}, [&](const WebRequest& r) {
      called = true;
      EXPECT_EQ(r.result(), WebResult::ConnectionError);
    });
    EXPECT_FALSE(request->isDone()) << "like any request, it completes inside a frame";
    // A single frame instead of PumpUntil: the failure has to be ready by the very next frame.
    world().RunFrames(1);
    EXPECT_TRUE(called);
    EXPECT_EQ(engine::WebRequestsInFlight(), 0u);
  }
}

}  // namespace
