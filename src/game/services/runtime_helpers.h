#pragma once
// Persistent host components for code that has no scene object of its own: two independent hosts
// that run an action after a delay of real time, and the connectivity monitor. Each host exists
// once, is created on first use and survives scene loads.
#include <functional>

#include "engine/core/behaviour.h"

using RuntimeAction = std::function<void()>;

class OperationsRuntime : public engine::Behaviour {
 public:
  ~OperationsRuntime() override;
  // The host; made (on an object "OperationsRuntime" kept across scene loads) when there is none.
  // nullptr, with a log line, only when no world is running.
  static OperationsRuntime* Instance();
  // Runs `action` on a later frame, after `delay` seconds of real time (the time scale does not
  // stop it). A missing action or a negative delay does nothing.
  static void RunWithDelay(RuntimeAction action, float delay);

  void OnDestroy() override;
  static void ResetStatics();

  static inline OperationsRuntime* s_instance = nullptr;
};

class LiveOperations : public engine::Behaviour {
 public:
  ~LiveOperations() override;
  // As OperationsRuntime::Instance, on an object "LiveOperations".
  static LiveOperations* Instance();
  // Same contract as OperationsRuntime::RunWithDelay, on this host.
  static void RunWithDelay(RuntimeAction action, float delay);

  void OnDestroy() override;
  static void ResetStatics();

  static inline LiveOperations* _instance = nullptr;
};

// Checks every 2 seconds whether the internet answers and keeps the answer of the last finished
// check. Every check carries a time-out shorter than the period, and a check is skipped while
// kMaxChecksInFlight are still pending, so a server that never answers cannot pile requests up.
class ListenerObject : public engine::Behaviour {
 public:
  static constexpr int kMaxChecksInFlight = 2;

  ~ListenerObject() override;
  // The monitor; made (on an object "ListenerObject") when there is none.
  static ListenerObject* Instance();
  bool HasConnection() const { return m_isHasConnection; }
  int checksInFlight() const { return inFlight_; }

  void OnCreate() override;
  void OnDestroy() override;
  void Update2s();
  static void ResetStatics();

  static inline ListenerObject* s_instance = nullptr;
  bool m_isHasConnection = false;
  // Real seconds a check may take; kept below the 2-second period.
  float checkTimeoutSeconds = 1.5f;

 private:
  engine::Routine CheckInternetConnection();
  int inFlight_ = 0;
};
