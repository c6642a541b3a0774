#pragma once
// Persistent host components for code that has no scene object of its own: two independent hosts
// that run an action after a delay of real time, and the connectivity monitor. Each host exists
// once, is created on first use and survives scene loads (KeptHost).
#include <functional>

#include "engine/core/behaviour.h"
#include "game/services/kept_host.h"

using RuntimeAction = std::function<void()>;

namespace runtime_helpers {
// Starts the delayed call on `host`'s routines; nothing without a host.
void StartDelayed(engine::Behaviour* host, RuntimeAction action, float delay);
}  // namespace runtime_helpers

// A kept host for delayed calls. The game has two of them under their own names (their calls die
// with their own host), with one behaviour.
template <class Derived> class DelayedCallHost : public KeptHost<Derived> {
 public:
  // Runs `action` on a later frame, after `delay` seconds of real time (the time scale does not
  // stop it). A missing action or a negative delay does nothing, and makes no host.
  static void RunWithDelay(RuntimeAction action, float delay) {
    if (!action || !(delay >= 0)) return;
    runtime_helpers::StartDelayed(KeptHost<Derived>::Instance(), std::move(action), delay);
  }
};

class OperationsRuntime : public DelayedCallHost<OperationsRuntime> {
 public:
  static constexpr const char* kObjectName = "OperationsRuntime";
  static inline engine::Ref<OperationsRuntime>& s_instance = instance_;
};

class LiveOperations : public DelayedCallHost<LiveOperations> {
 public:
  static constexpr const char* kObjectName = "LiveOperations";
  static inline engine::Ref<LiveOperations>& _instance = instance_;
};

// Checks every 2 seconds whether the internet answers and keeps the answer of the last finished
// check. Every check carries a time-out shorter than the period, and a check is skipped while
// kMaxChecksInFlight are still pending, so a server that never answers cannot pile requests up.
class ListenerObject : public KeptHost<ListenerObject> {
 public:
  static constexpr const char* kObjectName = "ListenerObject";
  static constexpr int kMaxChecksInFlight = 2;

  bool HasConnection() const { return m_isHasConnection; }
  int checksInFlight() const { return inFlight_; }

  void OnCreate() override;
  void Update2s();

  static inline engine::Ref<ListenerObject>& s_instance = instance_;
  bool m_isHasConnection = false;
  // Real seconds a check may take; kept below the 2-second period.
  float checkTimeoutSeconds = 1.5f;

 private:
  engine::Routine CheckInternetConnection();
  int inFlight_ = 0;
};
