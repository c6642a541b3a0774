/*
 * Starts the social and attribution SDKs once, then forwards events to three services in turn. The
 * templated Send in the header collects its pairs through AddPair and ends in the two-argument
 * Send, which does the forwarding and starts the SDKs itself if that has not happened yet. During
 * a replay both Init and Send return before touching a service.
 */
#include "game/monetization/analytics.h"

#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/input/input_record.h"
#include "game/monetization/core_tools_config.h"
#include "outside/analytics_services.h"

namespace {
// A replay only shows a run that was played and counted already: its events would count it twice.
bool Replaying() { return engine::Application::isReplayWatch || engine::InputPlayback::active(); }
}  // namespace

// The flag goes up before the SDKs are started, so a repeated call returns at once. A replay
// leaves it down, and a later call outside the replay can still do the work.
void Analytics::Init() {
  if (s_isInit || Replaying()) return;
  s_isInit = true;
  InitSocialSdk();
  InitAttribution();
  engine::Log::Write("Init Analytics");
}

void Analytics::InitSocialSdk() {
  auto& social = outside::SocialSdk::Instance();
  if (social.IsInitialized()) social.ActivateApp();
  else social.Init(&Analytics::OnSocialSdkInitComplete);
}

void Analytics::OnSocialSdkInitComplete() {
  auto& social = outside::SocialSdk::Instance();
  // The state is asked again here: if the SDK did not come up, activation is skipped.
  if (social.IsInitialized()) social.ActivateApp();
}

void Analytics::InitAttribution() {
  auto& attribution = outside::AttributionSdk::Instance();
  attribution.InitSdk(CoreToolsConfig::AttributionDevKey(), CoreToolsConfig::AppID_IOS());
  attribution.StartSdk();
}

void Analytics::Send(std::string_view eventName) { Send(eventName, Parameters{}); }

void Analytics::Send(std::string_view eventName, const Parameters& parameters) {
  if (Replaying()) return;
  // A late start does not lose the event: after Init the code goes on and sends it.
  if (!s_isInit) {
    engine::Log::Write("Analitycs not inited");
    Init();
  }
  const std::string name(eventName);
  if (engine::Application::isDevelopmentBuild) {
    std::string text;
    for (const auto& [param, value] : parameters) text += "\n" + param + ": " + outside::ValueText(value);
    engine::Log::Write("Event: " + name + text);
  }
  if (parameters.empty()) {
    outside::EngineAnalytics::Instance().CustomEvent(name);
    outside::AnalyticsSdk::SharedInstance().ReportEvent(name);
    outside::AttributionSdk::Instance().SendEvent(name, nullptr);
    return;
  }
  outside::EngineAnalytics::Instance().CustomEvent(name, parameters);
  outside::AnalyticsSdk::SharedInstance().ReportEvent(name, parameters);
  // The attribution SDK takes text values only. The pointer is to a local list, valid no longer
  // than this function runs.
  const outside::TextParams values = DictionaryConvert(parameters);
  outside::AttributionSdk::Instance().SendEvent(name, &values);
}

// Refuses a repeated name, which makes AddPairs stop and Send drop the whole event. Callers that
// hand over a ready Parameters list bypass this check.
bool Analytics::AddPair(std::string_view eventName, Parameters& parameters, std::string_view param, Value value) {
  for (const auto& existing : parameters) {
    if (existing.first == param) {
      engine::Log::Write("Analytics: the parameter \"" + std::string(param) + "\" is given twice in the event \"" +
                         std::string(eventName) + "\"; the event is not sent");
      return false;
    }
  }
  parameters.emplace_back(std::string(param), std::move(value));
  return true;
}

outside::TextParams Analytics::DictionaryConvert(const Parameters& parameters) {
  outside::TextParams out;
  out.reserve(parameters.size());
  for (const auto& [param, value] : parameters) {
    // An empty value is logged but still passed on, so the pairs keep their number and order.
    if (std::holds_alternative<std::monostate>(value)) engine::Log::Write("N Pair Event");
    out.emplace_back(param, outside::ValueText(value));
  }
  return out;
}

VARNOK_STATICS_FROM_LIST(Analytics, VARNOK_ANALYTICS_STATICS)
