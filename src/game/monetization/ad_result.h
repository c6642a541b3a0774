#pragma once
// The outcome of one advertisement, as the mediation bridge delivers it to the ad pacing.
#include <cstdint>

enum class AdResult : int32_t {
  completed = 0,  // watched to its end (interstitial closed; rewarded: reward granted)
  clicked = 1,    // the player clicked the advertisement
  skip = 2,       // closed early (rewarded closed without reward)
  failed = 3,     // the advertisement failed to display
};

inline const char* ToString(AdResult result) {
  switch (result) {
    case AdResult::completed: return "completed";
    case AdResult::clicked: return "clicked";
    case AdResult::skip: return "skip";
    case AdResult::failed: return "failed";
  }
  return "failed";
}
