#pragma once
// The garage screen: browsing the roster, the price, earning and lock of the shown truck, the
// unlock with coins, coins for a rewarded advertisement, the keyboard's browsing, the tips and
// truck-unlocked panels, and the shown truck on its platform with its figures.
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/static_fields.h"

namespace engine::ui {
class Button;
class Text;
}  // namespace engine::ui
class CarStartSwitcher;
class GarageTouchArea;

class CarLock : public engine::Behaviour {
 public:
  engine::Ref<engine::Object> LockIcon;
  engine::Ref<engine::ui::Text> m_txtCoinsAmount;
  engine::Ref<engine::ui::Text> m_txtCoinsText;
  engine::Ref<engine::ui::Text> m_carUnlockText;
  engine::Ref<engine::ui::Text> m_txtMaxPrice;
  engine::Ref<engine::Object> MinButton;
  engine::Ref<engine::Object> MaxButton;
  engine::Ref<engine::Object> m_btnSelect;
  engine::Ref<engine::ui::Text> m_txtSelect;
  engine::Ref<engine::Object> m_unlockButton;
  engine::Ref<engine::ui::Text> m_txtUnlockButton;
  engine::Ref<engine::ui::Button> m_btnAdsButton;
  engine::Ref<engine::Object> m_activeButtonInfo;
  engine::Ref<engine::ui::Text> m_txtAdsReward;
  engine::Ref<engine::ui::Text> m_txtAdsInfo;
  engine::Ref<engine::ui::Text> m_txtNoInternet;

  static constexpr int m_coinsPerAds = 100;

  // carNum to isCarLocked: the cache UpdateUI refreshes. lastUnlockedCar: the last unlocked truck
  // the player had on show, what the levels get when the garage is left with a locked one on show.
#define VARNOK_CAR_LOCK_PUBLIC(F, K) \
  F(int, carNum, 1) F(int, carCost, 0) F(int, coins, 0) F(int, isCarLocked, 0) F(int, lastUnlockedCar, 1)
  // live_: the garage on screen, for a late ad callback.
#define VARNOK_CAR_LOCK_PRIVATE(F, K) K(engine::Ref<CarLock>, live_, nullptr)
#define VARNOK_CAR_LOCK_STATICS(F, K) VARNOK_CAR_LOCK_PUBLIC(F, K) VARNOK_CAR_LOCK_PRIVATE(F, K)
  VARNOK_STATIC_FIELDS(VARNOK_CAR_LOCK_PUBLIC)
  VARNOK_STATICS_MEMBERS();

  void OnCreate() override;
  void OnStart() override;
  void OnDestroy() override;

  void CheckAdsButton();
  void UpdateUI();
  void NextCar();
  void NextPrev();
  void OnClickUnlockCar();
  void GetAdsMoney();

  // Puts the last unlocked truck back into "CarNum" when a locked one is stored.
  static void KeepUnlockedCarStored();
  // The stored truck within the roster; a number outside it reads as truck 1, with a log line.
  static int StoredCarInRoster();

 private:
  VARNOK_STATIC_FIELDS(VARNOK_CAR_LOCK_PRIVATE)
};

// Browsing with the keyboard or a gamepad: one truck per push of the "Horizontal" axis.
class CarSwitchGarageKeyboard : public engine::Behaviour {
 public:
  void OnTick() override;

 private:
  bool m_isAxisInUse = false;
};

// The truck-unlocked panel while `GameSystem::NewCarUnlocked` is 1, the tips otherwise.
class CarLockScreenEnable : public engine::Behaviour {
 public:
  engine::Ref<engine::Object> CarUnlockSreen;
  engine::Ref<engine::Object> Tips;

  void OnTick() override;
};

// Keeps the stored truck on the platform (through the scene's truck switcher) and frames it: the
// camera's pivot on the truck's middle, the camera far enough back for the whole truck.
class GarageShowcase : public engine::Behaviour {
 public:
  engine::Ref<CarStartSwitcher> switcher;
  engine::Ref<engine::Object> pivot;
  engine::Ref<engine::Object> cameraObject;
  float distanceScale = 2.2f;           // camera distance per metre of the truck's half-diagonal
  float easing = 4;                     // per second, towards the new framing
  engine::Ref<engine::ui::Text> figures;  // power, top speed and bed of the shown truck
  // Left alone, the view walks slowly round the truck (degrees per second), after `idleSeconds`
  // without a finger on `touchArea`; 0 keeps it still.
  float idleTurnSpeed = 6;
  float idleSeconds = 4;
  engine::Ref<GarageTouchArea> touchArea;

  void OnStart() override;
  void OnTick() override;
  int shown() const { return shown_; }
  float wantedDistance() const { return distance_; }
  // "165 kW   95 KM/H   BED 2.4 x 1.7 m" for a truck's data file; empty when it cannot be read.
  static std::string Figures(int carNum);

 private:
  int shown_ = 0;
  bool framed_ = false;
  float untouched_ = 0;
  engine::Vec3 center_{0, 1, 0};
  float distance_ = 8;
};

// Enter or the gamepad's A in the garage: takes the shown truck when it is the player's, buys it
// when it can be bought. The arrows and the stick browse, so this is all a pad player needs.
class GarageSubmit : public engine::Behaviour {
 public:
  engine::Ref<engine::ui::Button> selectButton;
  engine::Ref<engine::ui::Button> unlockButton;

  void OnTick() override;
};
