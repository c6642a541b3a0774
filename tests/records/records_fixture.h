#pragma once
// A fresh headless world for the records' tests: the preferences are a real file in the test's data
// folder, beside which the records and replays are kept, and the route driver's truck 1 drives with
// the automatic gearbox and automatic reverse.
#include "engine/prefs/prefs.h"
#include "support/world_fixture.h"

namespace records_test {

class RecordsFixture : public testsupport::WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    engine::Prefs::Open(dataDir());
    engine::Prefs::SetInt("CarNum", 1);
    engine::Prefs::SetInt("AutoTransmission", 1);
    engine::Prefs::SetInt("AutoRevers", 1);
  }
};

}  // namespace records_test
