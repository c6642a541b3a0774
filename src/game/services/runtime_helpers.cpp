#include "game/services/runtime_helpers.h"

#include <algorithm>
#include <memory>
#include <string>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/net/web_request.h"
#include "engine/platform/build_settings.h"

namespace {

constexpr float kCheckPeriodSeconds = 2.0f;
constexpr float kFirstCheckSeconds = 1.0f;
// Some sites answer the check with a full page; it only has to arrive, not be used.
constexpr size_t kCheckMaxBodyBytes = 4u << 20;

// Waits real time, so a paused game (time scale 0) does not hold it back. Even a zero delay ends
// on a later frame than the call, never inside it.
engine::Routine RunAfter(RuntimeAction action, float delay) {
  const int64_t startFrame = engine::Time::frameCount;
  co_await engine::WaitRealSeconds{delay};
  if (engine::Time::frameCount == startFrame) co_await engine::WaitFrame{};
  action();
}

// A check whose routine dies (its host destroyed) gives up its request instead of leaving it to
// run out its time-out.
struct AbortUnlessDone {
  std::shared_ptr<engine::WebRequest> request;
  ~AbortUnlessDone() {
    if (request && !request->isDone()) request->Abort();
  }
};

}  // namespace

// ---- the hosts ------------------------------------------------------------------------------

namespace kept_host {

engine::Object* MakeHostObject(const char* objectName) {
  engine::World* world = engine::World::Current();
  if (!world) {
    engine::Log::Write(std::string(objectName) + ": no world is running, nothing can be hosted");
    return nullptr;
  }
  return world->CreateObject(objectName);
}

void KeepRoot(engine::Component& c) {
  engine::Object* root = &c.object();
  while (root->parent()) root = root->parent();
  c.object().world().DontDestroyOnLoad(*root);
}

void Leave(engine::Component& c) { c.object().world().Destroy(&c.object()); }

}  // namespace kept_host

void runtime_helpers::StartDelayed(engine::Behaviour* host, RuntimeAction action, float delay) {
  if (!action || !(delay >= 0)) return;
  if (host) host->StartRoutine(RunAfter(std::move(action), delay));
}

// ---- ListenerObject -------------------------------------------------------------------------

void ListenerObject::OnCreate() {
  if (!ClaimOrLeave()) return;
  InvokeRepeating("Update2s", kFirstCheckSeconds, kCheckPeriodSeconds);
}

void ListenerObject::Update2s() {
  // With the time-out below the period this only bites when game time runs faster than real time.
  if (inFlight_ >= kMaxChecksInFlight) return;
  StartRoutine(CheckInternetConnection());
}

engine::Routine ListenerObject::CheckInternetConnection() {
  engine::WebRequestOptions options;
  const float limit = kCheckPeriodSeconds * 0.9f;
  options.timeoutSeconds = checkTimeoutSeconds > 0 ? std::min(checkTimeoutSeconds, limit) : limit;
  options.maxBodyBytes = kCheckMaxBodyBytes;
  AbortUnlessDone guard{engine::WebRequest::Get(engine::BuildSettings::Get("connectivity_check_url"), options)};
  ++inFlight_;
  co_await engine::WaitForRequest(guard.request);
  --inFlight_;
  m_isHasConnection = guard.request->result() == engine::WebResult::Success;
}

VARNOK_COMPONENT(OperationsRuntime, engine::Behaviour) {}
VARNOK_COMPONENT(LiveOperations, engine::Behaviour) {}
VARNOK_COMPONENT(ListenerObject, engine::Behaviour) {
  t.Field("m_isHasConnection", &ListenerObject::m_isHasConnection);
  t.Field("checkTimeoutSeconds", &ListenerObject::checkTimeoutSeconds);
  t.Handler("Update2s", &ListenerObject::Update2s);
}

VARNOK_STATICS(OperationsRuntime) { OperationsRuntime::DescribeStatics(s); }
VARNOK_STATICS(LiveOperations) { LiveOperations::DescribeStatics(s); }
VARNOK_STATICS(ListenerObject) { ListenerObject::DescribeStatics(s); }
