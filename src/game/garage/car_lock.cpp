/*
 * Runs the garage around one shared value, the stored truck number in SaveData. Browsing by button
 * or by axis only rewrites that number; CarLock::UpdateUI turns it into price, lock and button
 * states, while GarageShowcase notices the change on its own tick and swaps and reframes the
 * model. Locked trucks may be stored while browsing, so CarLock::OnDestroy puts an unlocked one
 * back before the levels read it. CarLock's cached values are static, which lets a late
 * advertisement callback work without a garage on screen.
 */
#include "game/garage/car_lock.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/log.h"
#include "engine/core/reflection.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/prefs/prefs.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/vehicle/vehicle_setup.h"
#include "game/ambient/juice.h"
#include "game/cameras/menu_cameras.h"
#include "game/localization/text_library.h"
#include "game/monetization/ads.h"
#include "game/monetization/analytics_events.h"
#include "game/services/start_player_pref_check.h"
#include "game/session/game_system.h"
#include "game/session/save_data.h"
#include "game/vehicle/truck_toggles.h"

namespace math = engine::math;
using engine::Vec3;

VARNOK_COMPONENT(CarLock, engine::Behaviour) {
  t.Field("LockIcon", &CarLock::LockIcon);
  t.Field("m_txtCoinsAmount", &CarLock::m_txtCoinsAmount);
  t.Field("m_txtCoinsText", &CarLock::m_txtCoinsText);
  t.Field("m_carUnlockText", &CarLock::m_carUnlockText);
  t.Field("m_txtMaxPrice", &CarLock::m_txtMaxPrice);
  t.Field("MinButton", &CarLock::MinButton);
  t.Field("MaxButton", &CarLock::MaxButton);
  t.Field("m_btnSelect", &CarLock::m_btnSelect);
  t.Field("m_txtSelect", &CarLock::m_txtSelect);
  t.Field("m_unlockButton", &CarLock::m_unlockButton);
  t.Field("m_txtUnlockButton", &CarLock::m_txtUnlockButton);
  t.Field("m_btnAdsButton", &CarLock::m_btnAdsButton);
  t.Field("m_activeButtonInfo", &CarLock::m_activeButtonInfo);
  t.Field("m_txtAdsReward", &CarLock::m_txtAdsReward);
  t.Field("m_txtAdsInfo", &CarLock::m_txtAdsInfo);
  t.Field("m_txtNoInternet", &CarLock::m_txtNoInternet);
  t.Handler("NextCar", &CarLock::NextCar);
  t.Handler("NextPrev", &CarLock::NextPrev);
  t.Handler("OnClickUnlockCar", &CarLock::OnClickUnlockCar);
  t.Handler("GetAdsMoney", &CarLock::GetAdsMoney);
  t.Handler("UpdateUI", &CarLock::UpdateUI);
  t.Handler("CheckAdsButton", &CarLock::CheckAdsButton);
}

// The statics come from the list in the header, so a new one is added there and needs no line
// here.
VARNOK_STATICS_FROM_LIST(CarLock, VARNOK_CAR_LOCK_STATICS)

VARNOK_COMPONENT(CarSwitchGarageKeyboard, engine::Behaviour) {}

VARNOK_COMPONENT(GarageSubmit, engine::Behaviour) {
  t.Field("selectButton", &GarageSubmit::selectButton);
  t.Field("unlockButton", &GarageSubmit::unlockButton);
}

VARNOK_COMPONENT(CarLockScreenEnable, engine::Behaviour) {
  t.Field("CarUnlockSreen", &CarLockScreenEnable::CarUnlockSreen);
  t.Field("Tips", &CarLockScreenEnable::Tips);
}

VARNOK_COMPONENT(GarageShowcase, engine::Behaviour) {
  t.Field("switcher", &GarageShowcase::switcher);
  t.Field("pivot", &GarageShowcase::pivot);
  t.Field("cameraObject", &GarageShowcase::cameraObject);
  t.Field("distanceScale", &GarageShowcase::distanceScale);
  t.Field("easing", &GarageShowcase::easing);
  t.Field("figures", &GarageShowcase::figures);
  t.Field("idleTurnSpeed", &GarageShowcase::idleTurnSpeed);
  t.Field("idleSeconds", &GarageShowcase::idleSeconds);
  t.Field("touchArea", &GarageShowcase::touchArea);
}

namespace {

// Trucks are numbered from 1 to this value inclusive, and the price and profit tables are indexed
// by that number directly, with no minus one.
constexpr int kMaxCars = StartPlayerPrefCheck::MaxCars;

std::string T(std::string_view id) { return TextLibrary::Instance().Text(id); }

// Does nothing when the state already matches, because the callers repeat it every tick or every
// half second. A null object is accepted, so a reference left unset just shows nothing.
void Show(engine::Object* o, bool shown) {
  if (o && o->activeSelf() != shown) o->SetActive(shown);
}

void SetText(engine::ui::Text* t, const std::string& s) {
  if (t) t->text = s;
}

// Lock values of 1 and above mean locked; 0 means bought, which is what a purchase writes.
bool Locked(int car) { return SaveData::GetCarLock(car) >= 1; }

}  // namespace

// ---- CarLock ----

int CarLock::StoredCarInRoster() {
  const int stored = SaveData::CarNum();
  if (stored >= 1 && stored <= kMaxCars) return stored;
  engine::Log::Write("Garage: stored truck " + std::to_string(stored) + " is not in the roster; showing truck 1");
  // Writing the correction back means the next call finds a valid number and does not log again.
  SaveData::SetCarNum(1);
  return 1;
}

void CarLock::KeepUnlockedCarStored() {
  const int stored = SaveData::CarNum();
  if (stored >= 1 && stored <= kMaxCars && !Locked(stored)) return;
  // The remembered truck is checked again before use, with truck 1 as the last resort. With truck
  // 3 unlocked and locked truck 5 on show, 3 is stored; had 3 become locked as well, 1 would be.
  const int back =
      lastUnlockedCar >= 1 && lastUnlockedCar <= kMaxCars && !Locked(lastUnlockedCar) ? lastUnlockedCar : 1;
  engine::Log::Write("Garage: truck " + std::to_string(stored) + " is not unlocked; truck " + std::to_string(back) +
                     " goes to the levels");
  SaveData::SetCarNum(back);
}

void CarLock::OnCreate() { engine::Time::timeScale = 1; }

void CarLock::OnStart() {
  live_ = this;
  const int entering = StoredCarInRoster();
  // This static outlives the garage object, so it is set afresh on every entry, before UpdateUI
  // can move it on.
  lastUnlockedCar = Locked(entering) ? 1 : entering;
  SetText(m_txtCoinsText, T("78"));
  SetText(m_txtNoInternet, T("67"));
  SetText(m_txtAdsInfo, T("76"));
  CheckAdsButton();
  UpdateUI();
  // Axis browsing changes the stored number without calling UpdateUI; this repeat is what brings
  // the price and lock up to date, within half a second. It also picks up a change in
  // advertisement availability.
  InvokeRepeating("UpdateUI", 0.5f, 0.5f);
}

void CarLock::OnDestroy() {
  // Cleared only by its owner, so a garage that started in the meantime keeps its own
  // registration.
  if (live_ == this) live_ = nullptr;
  // Whichever way the garage is left (select, back, Escape, a menu, the window closing), the
  // levels must not get a truck the player has not bought.
  KeepUnlockedCarStored();
}

void CarLock::CheckAdsButton() {
  const bool available = Ads::HasRewardedVideo();
  // The reward label keeps its last text while no video is available; only the button and the two
  // notes change then.
  if (available) SetText(m_txtAdsReward, std::to_string(m_coinsPerAds));
  if (m_btnAdsButton) m_btnAdsButton->interactable = available;
  Show(m_activeButtonInfo, available);
  Show(m_txtNoInternet ? &m_txtNoInternet->object() : nullptr, !available);
}

void CarLock::UpdateUI() {
  // The number has to pass the roster check first, since it indexes the price and profit tables
  // below.
  carNum = StoredCarInRoster();
  isCarLocked = SaveData::GetCarLock(carNum);
  carCost = GameSystem::carPrice[carNum];
  coins = SaveData::Coins();
  // Updated on every refresh, so browsing on from an unlocked truck to a locked one leaves the
  // unlocked one remembered, and a truck just bought counts at once.
  if (isCarLocked < 1) lastUnlockedCar = carNum;

  SetText(m_txtCoinsAmount, std::to_string(coins));
  SetText(m_txtSelect, T("4"));
  SetText(m_txtMaxPrice, T("74_1") + std::to_string(GameSystem::carProfit[carNum]) + " " + T("75") + " " + T("74_2"));
  SetText(m_carUnlockText, T("71_1") + " " + std::to_string(carCost) + " " + T("75") + " " + T("71_2"));
  CheckAdsButton();

  if (isCarLocked < 1) {
    Show(LockIcon, false);
    Show(m_btnSelect, true);
    Show(m_unlockButton, false);
  } else {
    Show(LockIcon, true);
    Show(m_btnSelect, false);
    Show(m_carUnlockText ? &m_carUnlockText->object() : nullptr, true);
    // An exact balance is enough: 500 coins show the button for a price of 500, and 499 hide it.
    Show(m_unlockButton, coins >= carCost);
  }
  Show(MinButton, carNum != 1);
  Show(MaxButton, carNum != kMaxCars);
}

void CarLock::NextCar() {
  // The clamp stops at the last truck instead of wrapping round, and brings a number from outside
  // the roster back into it.
  SaveData::SetCarNum(std::clamp(SaveData::CarNum() + 1, 1, kMaxCars));
  UpdateUI();
}

void CarLock::NextPrev() {
  SaveData::SetCarNum(std::clamp(SaveData::CarNum() - 1, 1, kMaxCars));
  UpdateUI();
}

void CarLock::OnClickUnlockCar() {
  // The button's visibility is no guard: a double tap, Enter on a hidden button or the automation
  // driver reach this too, so the purchase is checked against the store, not the screen's cache.
  const int car = StoredCarInRoster();
  const int cost = GameSystem::carPrice[car];
  const int balance = SaveData::Coins();
  // Tested before the balance, so a second tap after a purchase ends here and is not charged
  // again.
  if (!Locked(car)) {
    engine::Log::Write("Garage: truck " + std::to_string(car) + " is already unlocked; nothing bought");
  } else if (balance < cost) {
    engine::Log::Write("Garage: truck " + std::to_string(car) + " costs " + std::to_string(cost) + ", the balance is " +
                       std::to_string(balance) + "; nothing bought");
  } else {
    SaveData::SetCarLock(car, 0);
    // Uses the balance read above: 700 coins less a price of 500 leaves 200.
    SaveData::SetCoins(balance - cost);
    AnalyticsEvents::CarUnlock(car);
    juice::Play("audio/purchase.wav");
  }
  // Runs after a refusal too, so the screen catches up with the store that refused it.
  UpdateUI();
}

void CarLock::GetAdsMoney() {
  Ads::ShowRewardedAds("money", [](bool rewarded) {
    // The balance is read when the callback runs, not when the video was requested, so coins spent
    // or earned in between are kept.
    if (rewarded) SaveData::SetCoins(SaveData::Coins() + m_coinsPerAds);
    // The garage may have been left while the advertisement played.
    if (live_) live_->UpdateUI();
  });
}

// ---- CarSwitchGarageKeyboard ----

void CarSwitchGarageKeyboard::OnTick() {
  const float h = engine::Input::GetAxisRaw("Horizontal");
  // The flag allows one step per push: holding the axis at 1 moves one truck. It is released only
  // by a tick with the axis at neither end, so a jump straight from 1 to -1 does not step.
  if (h == 1 && !m_isAxisInUse) {
    SaveData::SetCarNum(std::clamp(SaveData::CarNum() + 1, 1, kMaxCars));
    m_isAxisInUse = true;
  } else if (h == -1 && !m_isAxisInUse) {
    SaveData::SetCarNum(std::clamp(SaveData::CarNum() - 1, 1, kMaxCars));
    m_isAxisInUse = true;
  } else if (h != 1 && h != -1) {
    m_isAxisInUse = false;
  }
}

// ---- CarLockScreenEnable ----

void CarLockScreenEnable::OnTick() {
  const bool unlocked = GameSystem::NewCarUnlocked == 1;
  Show(CarUnlockSreen, unlocked);
  Show(Tips, !unlocked);
}

// ---- GarageShowcase ----

std::string GarageShowcase::Figures(int car) {
  engine::vehicle::VehicleSetup setup;
  std::string error;
  // A failed load gives an empty string, which blanks the figures; the error text is dropped.
  if (!engine::vehicle::VehicleSetup::Load("trucks/" + std::to_string(car) + ".json", setup, error)) return {};
  char line[128];
  // The line is cut at 127 bytes if the translated units make it longer.
  std::snprintf(line, sizeof line, "%.0f %s   %.0f %s   %.1f x %.1f %s", setup.PeakPowerKw(), T("170").c_str(),
                setup.topSpeedKmh, T("72").c_str(), setup.bed.length, setup.bed.width, T("171").c_str());
  return line;
}

void GarageShowcase::OnStart() {
  // The finish flag of the last level played is still up in the garage: the trucks on show have
  // no finish to sound their horns for.
  if (!switcher) return;
  for (int n = 1; n <= kMaxCars; ++n)
    if (engine::Object* car = switcher->Car(n))
      for (auto* horn : car->GetComponentsInChildren<BeepSoundChanger>(true)) horn->SetEnabled(false);
}

void GarageShowcase::OnTick() {
  const int stored = SaveData::CarNum();
  // Work is done only when the stored number differs from the one shown. Without a switcher shown_
  // stays as it was.
  if (stored != shown_ && switcher) {
    // By the saved value's own default, so a garage opened before any truck was stored shows the
    // free truck rather than an empty platform.
    for (int n = 1; n <= kMaxCars; ++n) Show(switcher->Car(n), n == stored);
    shown_ = stored;
    // Forces the new model to be measured, in this same tick if it is already active.
    framed_ = false;
    if (figures) figures->text = Figures(stored);
  }
  engine::Object* truck = switcher ? switcher->Car(shown_) : nullptr;
  if (!framed_ && truck && truck->activeInHierarchy()) {
    // Framed from what is drawn, so a bigger model is stepped back from by itself.
    engine::Bounds b;
    bool any = false;
    for (auto* r : truck->GetComponentsInChildren<engine::MeshRenderer>(false)) {
      const engine::Bounds rb = r->worldBounds();
      // The first box is copied whole; growing a default box instead could pull its own position
      // into the result.
      if (!any) b = rb;
      else {
        b.Encapsulate(rb.min);
        b.Encapsulate(rb.max);
      }
      any = true;
    }
    // With nothing to measure yet, framed_ stays false and the next tick tries again, keeping the
    // old centre and distance meanwhile.
    if (any) {
      center_ = b.center();
      // A half-diagonal of 4 m at the default scale of 2.2 puts the camera 8.8 m back.
      distance_ = glm::length(b.extents()) * distanceScale;
      framed_ = true;
    }
  }
  // At 60 ticks a second and an easing of 4, each tick covers about 7% of what remains. The clamp
  // keeps a tick longer than a quarter of a second from overshooting the target.
  const float k = math::Clamp01(easing * engine::Time::deltaTime);
  if (pivot) pivot->transform().SetPosition(math::Lerp(pivot->transform().position(), center_, k));
  // The rig rides on the pivot's turn, so turning the pivot walks the view round the truck.
  untouched_ = touchArea && touchArea->touchCount() > 0 ? 0 : untouched_ + engine::Time::deltaTime;
  // A finger on the area resets the wait to 0. At the default 6 degrees per second a full turn
  // takes a minute.
  if (pivot && idleTurnSpeed != 0 && untouched_ >= idleSeconds)
    pivot->transform().Rotate(Vec3(0, idleTurnSpeed * engine::Time::deltaTime, 0), true);
  if (cameraObject) {
    Vec3 p = cameraObject->transform().localPosition();
    // The camera looks from the pivot's negative z side, hence the sign; its local x and y are
    // left alone.
    p.z = math::Lerp(p.z, -distance_, k);
    cameraObject->transform().SetLocalPosition(p);
  }
}

// ---- GarageSubmit ----

void GarageSubmit::OnTick() {
  if (!engine::Input::GetButtonDown("Submit")) return;
  // Select is tried before unlock, and one press clicks at most one of them. UpdateUI shows only
  // the button that fits the truck's lock and the balance.
  for (engine::ui::Button* b : {selectButton, unlockButton})
    if (b && b->object().activeInHierarchy() && b->IsInteractable()) {
      b->Click();
      return;
    }
}
