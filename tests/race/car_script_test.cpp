/*
 * Checks that reading a car description with the player flag set sends the speed angle, camera
 * divisor and acceleration values to the jeep script as two calls. Without the flag nothing is
 * sent, and a later description lacking those keys leaves the recorded text as it was.
 */
#include "race/CPCar.h"
#include "script/ScriptFixture.h"

#include <tinyxml2.h>

namespace {

using CarScript = ScriptFixture;

TEST_F(CarScript, ASpeedAngleSendsTheCameraValuesToTheJeepScript) {
  ASSERT_TRUE(LoadScripts({{"jeep", kCommandRecorder}}));
  ASSERT_TRUE(StartScript("jeep"));
  tinyxml2::XMLDocument doc;
  ASSERT_EQ(doc.Parse(R"(<car><physics><params>
      <speed angle="30" speed_front="2.5" speed_back="1"/><acceleration accel_front="4" accel_back="5"/>
    </params></physics><camera fov_div="2"/></car>)"),
            tinyxml2::XML_SUCCESS);
  // The same document is read twice: once by a car built without the flag and once by a player
  // car, so only the flag differs between the two checks.
  CPCar quiet(nullptr, false);
  quiet.ReadDescription(doc, false);
  Pass();
  EXPECT_EQ(Text("jeep", "got"), "") << "nothing without the flag";
  CPCar player(nullptr, true);
  player.ReadDescription(doc, true);
  Pass();
  // The first call carries angle|fov_div|accel_front|accel_back (30, 2, 4, 5) and the second
  // carries speed_front|speed_back (2.5, 1), each printed with two decimals.
  EXPECT_EQ(Text("jeep", "got"), "set_car_params(30.00|2.00|4.00|5.00)set_car_params2(2.50|1.00)");

  tinyxml2::XMLDocument noAngle;
  noAngle.Parse(R"(<physics><params><speed speed_front="2.5"/></params></physics>)");
  // This document has no angle, camera or acceleration keys, so the expected text is exactly what
  // the player car produced before.
  player.ReadDescription(noAngle, true);
  Pass();
  EXPECT_EQ(Text("jeep", "got"), "set_car_params(30.00|2.00|4.00|5.00)set_car_params2(2.50|1.00)");
}

} // namespace
