#pragma once
// The analytics dispatcher: starts the outside measurement services once and forwards every game
// event, a name with ordered named values, to the engine's analytics service, the second
// analytics SDK and the attribution SDK, in that order. The event catalogue is its only caller.
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/core/static_fields.h"
#include "outside/analytics_value.h"

class Analytics {
 public:
  using Value = outside::AnalyticsValue;
  // Insertion order is the parameters' order everywhere: log text and every service.
  using Parameters = outside::AnalyticsParams;
  static constexpr int kMaxPairs = 11;

  static bool IsInit() { return s_isInit; }
  static void Init();

  // The dispatcher. No parameters (or an empty list) sends the name alone.
  static void Send(std::string_view eventName, const Parameters& parameters);
  static void Send(std::string_view eventName);
  // Name-value pairs in argument order, 1 to 11 of them. A name given twice is the caller's
  // error: the event is then not sent, and a log line says why.
  template <class V, class... Rest>
  static void Send(std::string_view eventName, std::string_view param, V&& value, Rest&&... rest) {
    static_assert(sizeof...(Rest) % 2 == 0, "parameters come in name-value pairs");
    static_assert(sizeof...(Rest) / 2 + 1 <= kMaxPairs, "at most 11 pairs");
    Parameters parameters;
    parameters.reserve(sizeof...(Rest) / 2 + 1);
    if (AddPairs(eventName, parameters, param, std::forward<V>(value), std::forward<Rest>(rest)...))
      Send(eventName, parameters);
  }

  // Events are never buffered; kept for callers that flush before leaving.
  static void ForceBufferSend() {}

  // The value forms the catalogue sends.
  static Value ToValue(bool v) { return v; }
  static Value ToValue(int32_t v) { return v; }
  static Value ToValue(float v) { return v; }
  static Value ToValue(double v) { return v; }
  static Value ToValue(std::string_view v) { return std::string(v); }
  static Value ToValue(const std::string& v) { return v; }
  static Value ToValue(const char* v) { return v ? Value(std::string(v)) : Value(); }
  static Value ToValue(const Value& v) { return v; }
  static Value ToValue(std::monostate) { return Value(); }

  VARNOK_STATICS_MEMBERS();

 private:
  static bool AddPair(std::string_view eventName, Parameters& parameters, std::string_view param, Value value);
  template <class V, class... Rest> static bool AddPairs(std::string_view eventName, Parameters& parameters,
                                                         std::string_view param, V&& value, Rest&&... rest) {
    if (!AddPair(eventName, parameters, param, ToValue(std::forward<V>(value)))) return false;
    if constexpr (sizeof...(Rest) == 0) return true;
    else return AddPairs(eventName, parameters, std::forward<Rest>(rest)...);
  }

  static outside::TextParams DictionaryConvert(const Parameters& parameters);
  static void InitSocialSdk();
  static void OnSocialSdkInitComplete();
  static void InitAttribution();

#define VARNOK_ANALYTICS_STATICS(F, K) K(bool, s_isInit, false)
  VARNOK_STATIC_FIELDS(VARNOK_ANALYTICS_STATICS)
};
