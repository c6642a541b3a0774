#pragma once
// Sends finished runs to the online leaderboard in the background. A run is first copied into
// DATA/board/pending, so neither a missing connection nor quitting loses it; the oldest pending
// run goes out whenever nothing is in flight, and one the service cannot take now (offline, busy)
// is tried again later, waiting longer each time. A run the service refuses is dropped from the
// queue (the local records and replay keep it). The service's address is the build setting
// "board_url"; empty, the game stays offline and nothing is queued.
#include <string>

#include "engine/core/static_fields.h"
#include "game/services/kept_host.h"

class BoardUploader : public KeptHost<BoardUploader> {
 public:
  static constexpr const char* kObjectName = "BoardUploader";
  static constexpr double kFirstRetrySeconds = 5, kLongestRetrySeconds = 300;

  // The service's address without a trailing slash; empty when the game is offline-only.
  static std::string ServiceAddress();
  // The anonymous id made the first time it is asked for and kept in the store.
  static std::string PlayerId();
  // The name the board shows; one of the id's own until the player sets one.
  static std::string DisplayName();
  // False (and nothing kept) unless it is 3 to 16 letters, digits and spaces.
  static bool SetDisplayName(const std::string& name);

  // A finish wrote its replay at `replayPath`: it joins the queue.
  static void QueueRun(const std::string& replayPath);
  // Makes the host when runs are waiting from an earlier session (a level or the board opened).
  static void Resume();
  static std::string PendingFolder();
  static int PendingCount();

  void OnTick() override;

  // What the last answer said, for the board screen: "accepted", "refused", "busy", "offline".
  // lastRank is the player's rank after the last accepted run (0: none yet).
#define VARNOK_BOARD_UPLOADER_STATICS(F, K) \
  F(std::string, lastStatus) F(std::string, lastMessage) F(int, lastRank, 0) K(int, failures_, 0)
  VARNOK_STATIC_FIELDS(VARNOK_BOARD_UPLOADER_STATICS)
  VARNOK_STATICS_MEMBERS();

 private:
  void SendOldest();
  bool inFlight_ = false;
  double nextTry_ = 0;
};
