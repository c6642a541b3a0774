/*
 * Holds the current instance of four measurement services and implements their local versions,
 * which write each call to a ServiceRecord. Instance or SharedInstance goes through a Slot, which
 * creates the local version on first use unless SetInstance has put another there. The local
 * social SDK finishes its initialisation later, through MainThreadQueue.
 */
#include "outside/analytics_services.h"

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "outside/main_thread_queue.h"

namespace outside {
namespace {

// Owns one service. An empty slot, whether never filled, reset or given null, gets a new Local at
// the next Get. Replacing or resetting destroys the old service, so a reference from Get must not
// be kept across either.
template <class Interface, class Local> struct Slot {
  std::unique_ptr<Interface> service;
  Interface& Get() {
    if (!service) service = std::make_unique<Local>();
    return *service;
  }
};

// A function-local static is built at the first call, so the slot is ready even for a caller
// running during static initialisation.
Slot<EngineAnalytics, LocalEngineAnalytics>& EngineSlot() {
  static Slot<EngineAnalytics, LocalEngineAnalytics> s;
  return s;
}
Slot<AnalyticsSdk, LocalAnalyticsSdk>& SdkSlot() {
  static Slot<AnalyticsSdk, LocalAnalyticsSdk> s;
  return s;
}
Slot<AttributionSdk, LocalAttributionSdk>& AttributionSlot() {
  static Slot<AttributionSdk, LocalAttributionSdk> s;
  return s;
}
Slot<SocialSdk, LocalSocialSdk>& SocialSlot() {
  static Slot<SocialSdk, LocalSocialSdk> s;
  return s;
}

// The ordered JSON type keeps insertion order, so the name comes first and later fields follow it.
nlohmann::ordered_json EventFields(const std::string& name) {
  nlohmann::ordered_json f = nlohmann::ordered_json::object();
  f["name"] = name;
  return f;
}

}  // namespace

EngineAnalytics& EngineAnalytics::Instance() { return EngineSlot().Get(); }
void EngineAnalytics::SetInstance(std::unique_ptr<EngineAnalytics> s) { EngineSlot().service = std::move(s); }
AnalyticsSdk& AnalyticsSdk::SharedInstance() { return SdkSlot().Get(); }
void AnalyticsSdk::SetInstance(std::unique_ptr<AnalyticsSdk> s) { SdkSlot().service = std::move(s); }
AttributionSdk& AttributionSdk::Instance() { return AttributionSlot().Get(); }
void AttributionSdk::SetInstance(std::unique_ptr<AttributionSdk> s) { AttributionSlot().service = std::move(s); }
SocialSdk& SocialSdk::Instance() { return SocialSlot().Get(); }
void SocialSdk::SetInstance(std::unique_ptr<SocialSdk> s) { SocialSlot().service = std::move(s); }

void ResetAnalyticsServices() {
  EngineSlot().service.reset();
  SdkSlot().service.reset();
  AttributionSlot().service.reset();
  SocialSlot().service.reset();
}

void LocalEngineAnalytics::CustomEvent(const std::string& name) { record_.Write("custom_event", EventFields(name)); }

void LocalEngineAnalytics::CustomEvent(const std::string& name, const AnalyticsParams& parameters) {
  auto f = EventFields(name);
  f["parameters"] = ParamsJson(parameters);
  record_.Write("custom_event", std::move(f));
}

void LocalAnalyticsSdk::ReportEvent(const std::string& name) { record_.Write("report_event", EventFields(name)); }

void LocalAnalyticsSdk::ReportEvent(const std::string& name, const AnalyticsParams& parameters) {
  auto f = EventFields(name);
  f["parameters"] = ParamsJson(parameters);
  record_.Write("report_event", std::move(f));
}

void LocalAttributionSdk::InitSdk(const std::string& developerKey, const std::string& appId) {
  nlohmann::ordered_json f = nlohmann::ordered_json::object();
  // Just whether a key was given is recorded, never its text.
  f["developer_key_given"] = !developerKey.empty();
  f["app_id"] = appId;
  record_.Write("init", std::move(f));
  initialised_ = true;
}

void LocalAttributionSdk::StartSdk() {
  // A start before InitSdk is logged but still recorded and counted as started.
  if (!initialised_) engine::Log::Write("attribution: started before it was initialised");
  started_ = true;
  record_.Write("start");
}

void LocalAttributionSdk::SendEvent(const std::string& name, const TextParams* values) {
  auto f = EventFields(name);
  // Null leaves the "values" field out, while an empty set still writes it.
  if (values) f["values"] = ParamsJson(*values);
  record_.Write("send_event", std::move(f));
}

void LocalSocialSdk::Init(std::function<void()> onComplete) {
  record_.Write("init");
  // The weak pointer does not keep the state alive: if this SDK is destroyed before the task runs,
  // lock fails and neither the flag nor onComplete is touched. Each Init call posts its own
  // completion.
  MainThreadQueue::Post(0, [state = std::weak_ptr<bool>(initialised_), onComplete = std::move(onComplete)] {
    auto initialised = state.lock();
    if (!initialised) return;
    *initialised = true;
    // Runs after the flag is set, so a callback that asks IsInitialized gets true.
    if (onComplete) onComplete();
  });
}

void LocalSocialSdk::ActivateApp() { record_.Write("activate_app"); }

// Registers the reset with the engine's statics, so running it also drops services installed with
// SetInstance.
VARNOK_STATICS(AnalyticsServices) { s.Reset(&ResetAnalyticsServices); }

}  // namespace outside
