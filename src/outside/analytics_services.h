#pragma once
// The outside measurement services the analytics dispatcher feeds: the engine's own analytics
// service, a second analytics SDK, the attribution SDK and the social-network SDK. Each is an
// interface with a local implementation that records every call (see ServiceRecord); a platform
// build puts its real SDK behind the same interface with SetInstance.
#include <functional>
#include <memory>
#include <string>

#include "outside/analytics_value.h"
#include "outside/service_record.h"

namespace outside {

class EngineAnalytics {
 public:
  virtual ~EngineAnalytics() = default;
  virtual void CustomEvent(const std::string& name) = 0;
  virtual void CustomEvent(const std::string& name, const AnalyticsParams& parameters) = 0;

  static EngineAnalytics& Instance();
  static void SetInstance(std::unique_ptr<EngineAnalytics> service);
};

class AnalyticsSdk {
 public:
  virtual ~AnalyticsSdk() = default;
  virtual void ReportEvent(const std::string& name) = 0;
  virtual void ReportEvent(const std::string& name, const AnalyticsParams& parameters) = 0;

  // The SDK is reached through one shared instance.
  static AnalyticsSdk& SharedInstance();
  static void SetInstance(std::unique_ptr<AnalyticsSdk> sdk);
};

class AttributionSdk {
 public:
  virtual ~AttributionSdk() = default;
  virtual void InitSdk(const std::string& developerKey, const std::string& appId) = 0;
  virtual void StartSdk() = 0;
  // `values` null: an event without values.
  virtual void SendEvent(const std::string& name, const TextParams* values) = 0;

  static AttributionSdk& Instance();
  static void SetInstance(std::unique_ptr<AttributionSdk> sdk);
};

class SocialSdk {
 public:
  virtual ~SocialSdk() = default;
  virtual bool IsInitialized() const = 0;
  // `onComplete` runs on the main thread once initialisation has ended, successfully or not.
  virtual void Init(std::function<void()> onComplete) = 0;
  virtual void ActivateApp() = 0;

  static SocialSdk& Instance();
  static void SetInstance(std::unique_ptr<SocialSdk> sdk);
};

// ---- local implementations ------------------------------------------------------------------

class LocalEngineAnalytics : public EngineAnalytics {
 public:
  void CustomEvent(const std::string& name) override;
  void CustomEvent(const std::string& name, const AnalyticsParams& parameters) override;

 private:
  ServiceRecord record_{"engine_analytics"};
};

class LocalAnalyticsSdk : public AnalyticsSdk {
 public:
  void ReportEvent(const std::string& name) override;
  void ReportEvent(const std::string& name, const AnalyticsParams& parameters) override;

 private:
  ServiceRecord record_{"analytics_sdk"};
};

// Records the developer key only as "given or not": keys never reach a file or the log.
class LocalAttributionSdk : public AttributionSdk {
 public:
  void InitSdk(const std::string& developerKey, const std::string& appId) override;
  void StartSdk() override;
  void SendEvent(const std::string& name, const TextParams* values) override;

 private:
  ServiceRecord record_{"attribution"};
  bool initialised_ = false;
  bool started_ = false;
};

// Initialisation completes on the next frame, as a real SDK's would some time later.
class LocalSocialSdk : public SocialSdk {
 public:
  bool IsInitialized() const override { return *initialised_; }
  void Init(std::function<void()> onComplete) override;
  void ActivateApp() override;

 private:
  ServiceRecord record_{"social"};
  // Shared with the pending completion, which must not touch an SDK that was replaced meanwhile.
  std::shared_ptr<bool> initialised_ = std::make_shared<bool>(false);
};

// Back to the local implementations (tests).
void ResetAnalyticsServices();

}  // namespace outside
