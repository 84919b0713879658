/*
 * Tests bonus pick-ups and the game camera on the WeaponsFixture. MakeBonus builds a pick-up
 * object, and the tests register it either through the Lua AddBonus or the fixture's AddBonus,
 * step frames, and then check the racers' fields and the script calls captured by Got. Bonuses
 * keeps ownership of every object it makes, so the pointers handed to the bonus list stay valid
 * for the whole test. The camera tests cycle modes from Lua, read presets from XML and follow the
 * player with the chase camera.
 */
#include "WeaponsFixture.h"

#include <tinyxml2.h>

#include <memory>

namespace {

class Bonuses : public WeaponsFixture {
protected:
  // A pick-up with a 0.5 box at the point, recognised by its name or by a
  // child of that name.
  CPGameObject *MakeBonus(const std::string &recognised, const CPVector3 &at, const std::string &model = "") {
    // Only "bonus_remont" is recognised by the object's own name; every other kind is a parent
    // named "bonus" with a child carrying the recognised name.
    const bool byName = recognised == "bonus_remont";
    auto object = std::make_unique<CPGameObject>(byName ? recognised : "bonus");
    if (!byName)
      object->AddChild(new CPGameObject(recognised));
    object->SetModelFileName(model);
    object->SetBoundingBox(CPBoundingBox(CPVector3(0.0f), CPVector3(0.5f)));
    object->SetPosition(at);
    object->UpdateTransform();
    // The unique_ptr moves into the vector, so the object's address does not change and the
    // returned raw pointer stays usable.
    bonuses.push_back(std::move(object));
    return bonuses.back().get();
  }

  std::vector<std::unique_ptr<CPGameObject>> bonuses;
};

TEST_F(Bonuses, EachKindTakenByThePlayerActsAndIsTold) {
  struct Case {
    const char *recognised, *key, *message;
    bool redraw;
    float damage;
    int abilities;
  };
  // Each case starts from 15 damage and 1 ability, so repair takes damage to 0, minus takes
  // abilities to 0 and plus takes them to 2; only minus and plus also expect a redraw_abilities
  // call.
  const Case cases[] = {
      {"bonus_remont", "repair", "remont!", false, 0.0f, 1}, {"glow3", "axel", "uskorenie!", false, 15.0f, 1},
      {"glow2", "brake", "zamedlenie!", false, 15.0f, 1},    {"glow6", "minus", "sposobnost-1!", true, 15.0f, 0},
      {"glow4", "plus", "sposobnost+1!", true, 15.0f, 2},    {"portal_a", "gloom", "uron_x2!", false, 15.0f, 1},
  };
  Load({});
  for (const Case &c : cases) {
    player->damage = 15.0f;
    player->abilityCount = 1;
    // The bonus sits on the player, so a single frame is enough to pick it up.
    Expose("bonus", MakeBonus(c.recognised, player->GetPosition()));
    Lua("AddBonus(bonus, 7)");
    ASSERT_EQ(Lua("return GetBonusesCount()"), "1");
    Frames(1);
    EXPECT_EQ(Lua("return GetBonusesCount()"), "0") << c.key;
    EXPECT_EQ(Got("main"), std::string("update_bonus_list(") + c.key + ")");
    EXPECT_EQ(Got("game_interface"),
              std::string(c.redraw ? "redraw_abilities()" : "") + "show_message(" + c.message + ")")
        << c.key;
    EXPECT_FLOAT_EQ(player->damage, c.damage) << c.key;
    EXPECT_EQ(player->abilityCount, c.abilities) << c.key;
    // Clears the captured script output so the next case's Got sees only its own calls.
    Clear();
  }
  // Checked after the loop, so each flag raised by its case must still be set after the later
  // cases have run.
  EXPECT_TRUE(player->boost);
  EXPECT_TRUE(player->slowed);
  EXPECT_TRUE(player->inGloom);
  EXPECT_TRUE(player->doubleDamage);
}

TEST_F(Bonuses, RepairStopsAtNoDamageAndPlusStopsAtTheMaximum) {
  Load({});
  data->maxAbilityCount = 3;
  player->damage = 15.0f;
  // Abilities already at the maximum of 3: plus must leave them at 3, while repair still takes the
  // damage down to 0.
  player->abilityCount = 3;
  AddBonus(MakeBonus("bonus_remont", player->GetPosition()), 1);
  AddBonus(MakeBonus("glow4", player->GetPosition()), 2);
  Frames(1);
  EXPECT_FLOAT_EQ(player->damage, 0.0f);
  EXPECT_EQ(player->abilityCount, 3);
  EXPECT_TRUE(BonusList().empty());
  // Both in list order; no redraw at the maximum.
  EXPECT_EQ(Got("main"), "update_bonus_list(repair)update_bonus_list(plus)");
  EXPECT_EQ(Got("game_interface"), "show_message(remont!)show_message(sposobnost+1!)");
}

TEST_F(Bonuses, TrafficDrivesThrough) {
  Load({});
  // OR-ing keeps the racer's other type bits and adds traffic on top.
  ahead->type |= CPRacer::kTraffic;
  AddBonus(MakeBonus("glow3", ahead->GetPosition()), 1);
  Frames(1);
  EXPECT_EQ(BonusList().size(), 1u);
  EXPECT_FALSE(ahead->boost);
  // Another racer takes it; only the player is shown a message.
  aside->SetPosition(ahead->GetPosition());
  aside->UpdateTransform();
  // aside now stands where ahead is, so this frame gives the bonus to aside.
  Frames(1);
  EXPECT_TRUE(BonusList().empty());
  EXPECT_TRUE(aside->boost);
  EXPECT_EQ(Got("main"), "update_bonus_list(axel)");
  EXPECT_EQ(Got("game_interface"), "");
}

TEST_F(Bonuses, ToleranceFollowsTheModel) {
  Load({});
  // The player's box: half (1, 2, 0.75) at (0, 0, 2); the bonus's half 0.5.
  struct Case {
    const char *model;
    float dx;
    bool touches;
  };
  const Case cases[] = {
      {"light", 0.75f, true},  {"light", 0.76f, false}, // (1 + 0.5) / 2
      {"fake", 1.5f, true},    {"fake", 1.51f, false},  // factor 1
      {"pickup", 0.45f, true}, {"pickup", 0.46f, false}, // 1.5 / 3.3
  };
  for (const Case &c : cases) {
    // Each case makes a new bonus shifted dx along x; TouchesBonus is called directly, without the
    // bonus list.
    CPGameObject *bonus = MakeBonus("glow3", player->GetPosition() + CPVector3(c.dx, 0, 0), c.model);
    EXPECT_EQ(TouchesBonus(*player, *bonus), c.touches) << c.model << " at " << c.dx;
  }
}

TEST_F(Bonuses, TheListAsScriptsSeeIt) {
  Load({});
  Expose("a", MakeBonus("glow3", CPVector3(50, 50, 0)));
  Expose("b", MakeBonus("glow2", CPVector3(60, 50, 0)));
  // The nil entry is not added, so the count is 2; entries are {object, number} pairs in the order
  // they were added, and 4.7 reads back as 4.
  EXPECT_EQ(Lua("AddBonus(a, 4.7) AddBonus(b, 2) AddBonus(nil, 3) local t = GetBonusList() "
                "return table.getn(t) .. ',' .. t[1][2] .. ',' .. tostring(t[2][1] == b)"),
            "2,4,true");
  // Erasing a moves b to the first entry.
  EXPECT_EQ(Lua("EraseBonus(a) local t = GetBonusList() return GetBonusesCount() .. tostring(t[1][1] == b)"),
            "1true");
  EXPECT_EQ(Lua("ClearBonuses() return GetBonusesCount()"), "0");
}

TEST_F(Bonuses, ARandomBonusFiresOnlyWhatTheDrawCovers) {
  // The two sources differ only in the percentage after sparks4, 100 against 0; SetBonus's third
  // argument picks the source.
  Write("Data/Levels/m.txt", "100 0 0 0 sparks4,100 0 x\n100 0 0 0 sparks4,0 0 x\n");
  ASSERT_TRUE(data->LoadMissionInfo("m.txt"));
  Load({});
  // Twenty calls on source 1 never fire, which shows its draw covers nothing.
  for (int i = 0; i < 20; ++i)
    Lua("SetBonus(5, 6, 1)");
  EXPECT_TRUE(pool->Active().empty());
  Lua("SetBonus(5, 6, 0)");
  ASSERT_EQ(pool->Active().size(), 1u);
  EXPECT_EQ(pool->Active()[0]->GetPosition(), CPVector3(5, 6, 0));
  Lua("SetBonus(5, 6, 9)");
  // An unknown source index only writes to the log.
  EXPECT_NE(log.find("SetBonus: there is no bonus source 9"), std::string::npos);
}

TEST_F(Bonuses, TheGloomEndsAfterFifteenSeconds) {
  Load({});
  AddBonus(MakeBonus("portal_a", player->GetPosition()), 1);
  Frames(1);
  ASSERT_TRUE(player->inGloom);
  // 140 frames of 0.1 s is 14 s, with gloom still on; 10 more frames reach 15 s and end both the
  // gloom and the double damage.
  Frames(14 * 10, 0.1f);
  EXPECT_TRUE(player->inGloom);
  Frames(10, 0.1f);
  EXPECT_FALSE(player->inGloom);
  EXPECT_FALSE(player->doubleDamage);
}

// ---- cameras ------------------------------------------------------------------

using Cameras = WeaponsFixture;

TEST_F(Cameras, ModesCycleAndThePresetsAreAnswered) {
  Load({});
  // Three calls return 1, 2 and 0, concatenated into "120", so the mode cycles through 0, 1, 2 and
  // wraps.
  EXPECT_EQ(Lua("return ChangeGameCamera() .. ChangeGameCamera() .. ChangeGameCamera()"), "120");
  EXPECT_FALSE(level->camera->freeMode);
  // Two more calls reach mode 2, the free mode.
  EXPECT_EQ(Lua("ChangeGameCamera() ChangeGameCamera() return GetCameraPlayer()"), "2");
  EXPECT_TRUE(level->camera->freeMode);
  // SetCameraPlayer(true) moves to mode 1 and turns the free mode off.
  EXPECT_EQ(Lua("SetCameraPlayer(true) return GetCameraPlayer()"), "1");
  EXPECT_FALSE(level->camera->freeMode);

  tinyxml2::XMLDocument doc;
  ASSERT_EQ(doc.Parse(R"(<car><camera distance="5" fov="60"/><camera2 fov="75" angle_div="2"/>
                         <camera3 height="9"/></car>)"),
            tinyxml2::XML_SUCCESS);
  // camera supplies the first field of view, camera2 the second along with the angle divisor, and
  // camera3 the height of preset 2.
  level->ReadCameraPresets(doc, false);
  EXPECT_EQ(Lua("return GetFov1() .. ',' .. GetFov2()"), "60,75");
  EXPECT_EQ(level->cameraPresets[2].height, 9.0f);
  // The free mode takes the chase shape and field of view of mode 1.
  level->SetCameraMode(2);
  // The height of 9 comes from camera3, while the fov of 75 and the divisor of 2 come from
  // camera2.
  EXPECT_EQ(level->activeCamera.height, 9.0f);
  EXPECT_EQ(level->activeCamera.fov, 75.0f);
  EXPECT_EQ(level->activeCamera.angleDivisor, 2.0f);
}

TEST_F(Cameras, TheChaseCameraFollowsThePlayer) {
  Load({});
  level->SetCameraMode(0);
  // 120 steps of 1/60 s, two seconds of following.
  for (int i = 0; i < 120; ++i)
    level->FollowCamera(1.0f / 60);
  const CPPerspectiveCamera *camera = level->camera->GetMainCamera();
  EXPECT_EQ(CPPerspectiveCamera::GetCurrent(), camera);
  // The player faces -y: the camera stays behind it (larger y), above it,
  // and looks towards it.
  const CPVector3 eye = camera->GetEye(), at = player->GetPosition();
  EXPECT_GT(eye.y, at.y + 3.0f);
  EXPECT_GT(eye.z, at.z);
  EXPECT_LT(std::abs(eye.x - at.x), 0.5f);
  EXPECT_GT(glm::dot(glm::normalize(camera->GetTarget() - eye), glm::normalize(at - eye)), 0.9f);
  // It keeps its distance as the car moves on.
  player->SetPosition(at + CPVector3(0, -30, 0));
  player->UpdateTransform();
  for (int i = 0; i < 120; ++i)
    level->FollowCamera(1.0f / 60);
  // The eye must follow the 30 move in -y to within 0.5.
  EXPECT_NEAR(camera->GetEye().y - eye.y, -30.0f, 0.5f);
  // The renderer's view matrix puts the player in front of the camera.
  const CPVector3 seen = cpm::TransformCoord(player->GetPosition(), camera->view);
  EXPECT_GT(seen.z, 1.0f);
}

} // namespace
