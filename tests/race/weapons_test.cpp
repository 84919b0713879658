/*
 * Tests weapons, shots and their script functions on WeaponsFixture, which sets up a player and
 * two other racers, "ahead" and "aside", a shot pool and script recorders. Shots are fired by
 * setting the trigger from C++ or Lua and advancing frames. The tests then check damage,
 * ammunition, pool use and the commands the scripts receive. The last two tests cover the parsing
 * of shot-type files and sound specifications on their own, without the fixture.
 */
#include "WeaponsFixture.h"

#include "race/CPShot.h"

namespace {

using Weapons = WeaponsFixture;

// The mgun costs 0.1 ammunition per shot. The first shot fires at once and the second 0.1 s (six
// frames) later, so after eight frames two shots have left, 1.0 has dropped to 0.8, and one
// 4-point hit has landed.
TEST_F(Weapons, ATracerHitsTheCarAheadAndItsScriptHearsTheDamage) {
  Load({"mgun"});
  ASSERT_EQ(player->weapons.current, 0);
  ASSERT_NE(player->weapons.visual, nullptr);
  EXPECT_TRUE(player->weapons.visual->IsVisible());
  Expose("player", player);
  Lua("SetShot(player, true)");
  // Ten shots a second: the first leaves at once, the next after 0.1 s.
  Frames(1);
  ASSERT_EQ(pool->Active().size(), 1u);
  EXPECT_EQ(pool->Active()[0]->GetTypeName(), "CPTracerShot");
  // The first tracer reaches the car 10 units off in its seventh frame; the
  // second has left by then and is still on its way.
  Frames(7);
  EXPECT_FLOAT_EQ(ahead->damage, 4.0f) << log;
  EXPECT_FLOAT_EQ(aside->damage, 0.0f);
  EXPECT_EQ(Got("enemy"), "damage(4.00)");
  EXPECT_EQ(Got("gamemenu"), "update_game_interface()update_game_interface()");
  EXPECT_NEAR(player->weapons.ammunition[0], 0.8f, 1e-5f);
  // Each shot shows the next flash, from the fourth round to the first.
  EXPECT_EQ(player->weapons.flashCursor, 1);
  EXPECT_TRUE(player->weapons.flashes[1]->IsVisible());
  EXPECT_FALSE(player->weapons.flashes[0]->IsVisible());
}

// The aside racer is given a car, an mgun and full ammunition, so it decides to fire by itself.
// Moving the player out of its sights clears firePressed within one frame.
TEST_F(Weapons, ADriverFiresAtTheRacerInItsSights) {
  Load({});
  EquipRacer(*aside, data->committedCar);
  aside->weapons.slots[0] = "mgun";
  aside->weapons.ammunition[0] = 1.0f;
  SelectWeapon(*aside, 0);
  Frames(10);
  EXPECT_TRUE(pool->Active().empty()) << "nobody ahead of it";
  // The player drives into its sights, 10 units ahead.
  player->SetPosition(aside->GetPosition() + CPVector3(0, -10, 0));
  player->UpdateTransform();
  Frames(10);
  EXPECT_FLOAT_EQ(player->damage, 4.0f);
  EXPECT_TRUE(aside->weapons.firePressed);
  player->SetPosition(CPVector3(0, 40, 2));
  player->UpdateTransform();
  Frames(1);
  EXPECT_FALSE(aside->weapons.firePressed);
}

TEST_F(Weapons, AShotgunFiresOnePelletPerRecordedProjectileAndPaysForThem) {
  Load({"shotgun"});
  player->weapons.ammunition[0] = 1.0f;
  SetShot(*player, true);
  Frames(1);
  // Six pellets, each a "trasser13", paid as 6 / (12 x 1).
  ASSERT_EQ(pool->Active().size(), 6u);
  for (CPShot *shot : pool->Active())
    EXPECT_EQ(shot->GetType().name, "trasser13");
  // InstanceCount counts the shot objects the pool has made for a type, not the active ones. Its
  // staying at 6 after the pellets expire shows that they were reused rather than made again.
  EXPECT_EQ(pool->InstanceCount("trasser13"), 6u);
  EXPECT_FLOAT_EQ(player->weapons.ammunition[0], 0.5f);
  EXPECT_FALSE(player->weapons.outOfAmmunition);
  // Pellets that have ended go back and are taken again.
  Frames(60);
  EXPECT_EQ(pool->InstanceCount("trasser13"), 6u);
}

// Starting from 0.15, one shot leaves 0.05, which is less than a shot. The fire stops, a new
// trigger press is ignored, and 30 frames later nothing more has been spent.
TEST_F(Weapons, HalfAShotLeftEndsTheFireAndTheTriggerStaysUp) {
  Load({"mgun"});
  // 1.5 shots' worth: one shot leaves 0.5 of a shot.
  player->weapons.ammunition[0] = 0.15f;
  SetShot(*player, true);
  Frames(1);
  EXPECT_EQ(pool->Active().size(), 1u);
  EXPECT_TRUE(player->weapons.outOfAmmunition);
  EXPECT_FALSE(player->weapons.firePressed);
  SetShot(*player, true);
  EXPECT_FALSE(player->weapons.firePressed);
  Frames(30);
  EXPECT_NEAR(player->weapons.ammunition[0], 0.05f, 1e-6f);
}

// The out-of-ammunition flag follows whichever slot is selected, so switching back to a stocked
// slot clears it.
TEST_F(Weapons, NegativeAmmunitionMarksTheWeaponOutWhenSelected) {
  Load({"mgun", "shotgun"});
  player->weapons.ammunition[1] = -1.0f;
  SelectWeapon(*player, 1);
  EXPECT_TRUE(player->weapons.outOfAmmunition);
  SelectWeapon(*player, 0);
  EXPECT_FALSE(player->weapons.outOfAmmunition);
}

// Empty slots are skipped and stepping wraps around in both directions. With no filled slot, or
// only the current one, the selection stays where it was and the "undo_weapon" sound plays instead
// of "change_weapon".
TEST_F(Weapons, StepsBetweenSlotsWithTheirSounds) {
  struct Case {
    std::vector<std::string> slots;
    int from;
    bool next;
    int to;
    const char *sound;
  };
  const Case cases[] = {
      {{"", "", ""}, -1, true, -1, "undo_weapon"},
      {{"", "mgun", ""}, 1, true, 1, "undo_weapon"},
      {{"", "mgun", ""}, 1, false, 1, "undo_weapon"},
      {{"mgun", "", "shotgun"}, 0, true, 2, "change_weapon"},
      {{"mgun", "", "shotgun"}, 2, true, 0, "change_weapon"},
      {{"mgun", "", "shotgun"}, 0, false, 2, "change_weapon"},
  };
  Load({});
  for (const Case &c : cases) {
    // A new sound manager for each case means the checks see only the sound from that case's step.
    CNSoundManager fresh;
    for (std::size_t i = 0; i < 3; ++i)
      player->weapons.slots[i] = c.slots[i];
    player->weapons.current = c.from;
    Expose("player", player);
    Lua(c.next ? "SetNextWeapon(player)" : "SetPrevWeapon(player)");
    EXPECT_EQ(player->weapons.current, c.to) << c.from << (c.next ? " next" : " prev");
    EXPECT_TRUE(fresh.HasSpecialEntry(c.sound)) << c.from;
    EXPECT_FALSE(fresh.HasSpecialEntry(std::string(c.sound) == "undo_weapon" ? "change_weapon" : "undo_weapon"));
  }
}

// The bounds follow from the damage values: the rocket's 10 plus at most the burst's 30 at its
// centre gives more than 10 and less than 40.
TEST_F(Weapons, ARocketBurstsOnTheCarAheadAndDamagesWhatIsNear) {
  Load({"rlauncher"});
  SetShot(*player, true);
  Frames(1);
  ASSERT_EQ(pool->Active().size(), 1u);
  EXPECT_EQ(pool->Active()[0]->GetType().name, "rocket1");
  SetShot(*player, false);
  // A lob: up and down again on the car 12 units off.
  Frames(300);
  // The rocket's own 10, then the burst's 30 at its centre, less with distance.
  EXPECT_GT(ahead->damage, 10.0f) << log;
  EXPECT_LT(ahead->damage, 40.0f);
  EXPECT_FLOAT_EQ(player->damage, 0.0f) << "the shooter's burst spares it";
  EXPECT_NE(Got("enemy").find("damage(10.00)"), std::string::npos);
}

// With 98 damage, one 4-point tracer destroys the car, and damage is capped at 100. The enemy
// script hears a single damage(4.00), and later tracers neither add damage nor a second kill.
TEST_F(Weapons, ARacerDestroyedByAShotCountsAsTheShootersKill) {
  Load({"mgun"});
  ahead->damage = 98.0f;
  SetShot(*player, true);
  Frames(6);
  EXPECT_TRUE(ahead->IsDestroyed());
  EXPECT_FLOAT_EQ(ahead->damage, 100.0f);
  EXPECT_EQ(player->kills, 1);
  // Nothing more lands on a wreck, and no kill is counted twice.
  Frames(30);
  EXPECT_EQ(player->kills, 1);
  EXPECT_EQ(Got("enemy"), "damage(4.00)");
}

// Loading "spikes" as the mine gives two mines. The aside racer sits on the mine for ten frames
// without harm, then takes 25 after another 30 frames, so the mine arms somewhere between those
// times. The mine then leaves the active pool.
TEST_F(Weapons, AMineLaidBehindArmsAndBurstsUnderTheCarThatComes) {
  Load({}, "spikes");
  EXPECT_EQ(player->weapons.mineCount, 2.0f);
  Expose("player", player);
  Lua("SetMineShot(player, true)");
  Frames(1);
  ASSERT_EQ(pool->Active().size(), 1u);
  CPShot *mine = pool->Active()[0];
  EXPECT_EQ(mine->GetType().name, "spikes");
  // Behind the player, who faces -y.
  EXPECT_NEAR(mine->GetPosition().y, 3.0f, 1e-4f);
  EXPECT_EQ(player->weapons.mineCount, 1.0f);
  Lua("SetMineShot(player, false)");
  // The racer on it before it arms is spared.
  aside->SetPosition(mine->GetPosition());
  aside->UpdateTransform();
  Frames(10);
  EXPECT_FLOAT_EQ(aside->damage, 0.0f);
  Frames(30);
  EXPECT_FLOAT_EQ(aside->damage, 25.0f);
  for (CPShot *shot : pool->Active())
    EXPECT_NE(shot->GetType().name, "spikes") << "a mine bursts once";
}

// Holding the mine trigger for 120 frames lays both mines. The trigger then drops and cannot be
// pressed again while none are left.
TEST_F(Weapons, MinesRunOut) {
  Load({}, "spikes");
  SetMineShot(*player, true);
  Frames(120);
  EXPECT_EQ(player->weapons.mineCount, 0.0f);
  EXPECT_FALSE(player->weapons.mineFirePressed);
  SetMineShot(*player, true);
  EXPECT_FALSE(player->weapons.mineFirePressed);
}

// Explosion takes world coordinates: at (0, -12, 2) it deals 30 to ahead and nothing to aside.
// Shot takes a point relative to the given object, and once level->finished is set it deals no
// damage. An unknown name is logged, and the script carries on without error.
TEST_F(Weapons, ExplosionsFromScriptsAndShotsOnceTheRaceIsOver) {
  Load({});
  Expose("player", player);
  Lua("Explosion('boom', 0, -12, 2)");
  Frames(1);
  EXPECT_FLOAT_EQ(ahead->damage, 30.0f);
  EXPECT_FLOAT_EQ(aside->damage, 0.0f);
  // The player stands 12 away, outside the radius.
  EXPECT_FLOAT_EQ(player->damage, 0.0f);

  // Shot: the point in the object's space.
  Lua("Shot('boom', player, 30, 0, 0)");
  Frames(1);
  EXPECT_FLOAT_EQ(aside->damage, 30.0f);
  level->finished = true;
  Lua("Shot('boom', player, 30, 0, 0)");
  Frames(1);
  EXPECT_FLOAT_EQ(aside->damage, 30.0f);
  EXPECT_EQ(Lua("Shot('nothing', player, 0, 0, 0) Explosion('nothing', 0, 0, 0) return 1"), "1");
  EXPECT_NE(log.find("\"nothing\" has no prototype"), std::string::npos);
}

// The 75 + 10 = 85 damage leaves 15 health and sends one say_critical, and 5 more sends nothing. A
// hit that destroys the player returns false, death is reported once, and a nil racer returns
// true.
TEST_F(Weapons, DamagePlayerWarnsOnceAndReportsDeathOnce) {
  Load({});
  Expose("player", player);
  player->damage = 75.0f;
  EXPECT_EQ(Lua("return DamagePlayer(player, 10)"), "true");
  EXPECT_FLOAT_EQ(player->GetHealth(), 15.0f);
  EXPECT_EQ(Got("main"), "say_critical()");
  Clear();
  EXPECT_EQ(Lua("return DamagePlayer(player, 5)"), "true");
  EXPECT_EQ(Got("main"), "");
  EXPECT_EQ(Lua("return DamagePlayer(player, 50)"), "false");
  EXPECT_TRUE(player->IsDestroyed());
  EXPECT_EQ(Lua("return DamagePlayer(player, 1)"), "false");
  EXPECT_EQ(Got("main"), "player_dead()");
  EXPECT_EQ(Lua("return DamagePlayer(nil, 1)"), "true");
}

// Running the kernel moves nothing, because the bolt advances only when UpdateTrasser is called, 5
// units a call. From y = 14 it goes to 9, then 4 (both return 1), then -1, which crosses the
// player's box at y = 2 and returns 2 with the player.
TEST_F(Weapons, TheScriptsDriveALightningThemselves) {
  Load({});
  Expose("player", player);
  EXPECT_EQ(Lua("bolt = StartLighting('bolt', 0, 14, 2, 0, -1, 0) return type(bolt)"), "userdata");
  EXPECT_TRUE(pool->Active().empty());
  kernel->RunTasks(0.5f);
  // Ten units a second: 5 units a step from y = 14 towards the player, whose
  // box starts at y = 2.
  EXPECT_EQ(Lua("return UpdateTrasser(bolt)"), "1");
  EXPECT_EQ(Lua("local s, o = UpdateTrasser(bolt) return s .. ',' .. tostring(o == nil)"), "1,true");
  EXPECT_EQ(Lua("local s, o = UpdateTrasser(bolt) return s .. ',' .. tostring(o == player)"), "2,true");
  pool->Clear();
  EXPECT_EQ(Lua("return select('#', UpdateTrasser(bolt))"), "0") << "a stale tracer is refused";
}

// An ability count of 2.9 comes back as 2, and a mana value of 7.5 reads back as 7.
TEST_F(Weapons, AbilitiesAndMana) {
  Load({});
  EXPECT_EQ(Lua("SetMaxAbilityCount(4) SetAbilitiesCount(2.9) local a, m = ActivateAbilities() return a .. '/' .. m"),
            "2/4");
  EXPECT_EQ(Lua("SetPlayerMana(7.5) return GetPlayerMana()"), "7");
}

// KillPlayer hides the racer and removes it from the race list, but the object itself stays live.
TEST_F(Weapons, KillPlayerTakesTheRacerOutOfTheRace) {
  Load({});
  Expose("racer", ahead);
  Lua("KillPlayer(racer)");
  EXPECT_FALSE(ahead->IsVisible());
  ASSERT_EQ(level->Racers().size(), 1u);
  EXPECT_EQ(level->Racers()[0], aside);
  EXPECT_TRUE(CPManagedObject::IsLive(ahead));
}

TEST(ShotTypes, TheFileReaderTakesEveryKeyAndNamesWhatItRefuses) {
  std::string log;
  GetLog().SetListener([&](int, const std::string &text) { log += text; });
  const std::string text = "[Rocket9]\nclass = rocket\ndamage = 12.5\nspeed = 40\nwidth = 0.2\nrange = 90\n"
                           "gravity = 9.8\nradius = 3\nlife = 2\narm = 1\nimpact = boom\nparticles = explosion\n"
                           "texture = t.tga\neffect = e.fx\nmaterial = 7\nsound = rocket,3d\nmodel = none\n"
                           "owner = enemy\nspeed = fast\ncolour = red\nclass = laser\n";
  std::vector<CPShotType> types;
  EXPECT_FALSE(ReadShotTypes(text.data(), text.size(), "Data\\shots.txt", types));
  GetLog().SetListener(nullptr);
  ASSERT_EQ(types.size(), 1u);
  const CPShotType &t = types[0];
  EXPECT_EQ(t.name, "rocket9");
  EXPECT_EQ(t.shotClass, CPShotType::kRocket);
  EXPECT_EQ(t.damage, 12.5f);
  EXPECT_EQ(t.speed, 40.0f) << "a bad number keeps the value";
  EXPECT_EQ(t.halfWidth, 0.2f);
  EXPECT_EQ(t.range, 90.0f);
  EXPECT_EQ(t.gravity, 9.8f);
  EXPECT_EQ(t.radius, 3.0f);
  EXPECT_EQ(t.life, 2.0f);
  EXPECT_EQ(t.arm, 1.0f);
  EXPECT_EQ(t.impact, "boom");
  EXPECT_EQ(t.particles, "explosion");
  EXPECT_EQ(t.texture, "t.tga");
  EXPECT_EQ(t.effect, "e.fx");
  EXPECT_EQ(t.materialType, 7);
  EXPECT_EQ(t.sound, "rocket,3d");
  EXPECT_EQ(t.model, "");
  EXPECT_EQ(t.owner, "enemy");
  for (const char *line : {"line 19: wants a number: \"speed = fast\"", "line 20: has an unknown key: \"colour = red\"",
                           "line 21: has an unknown class: \"class = laser\""})
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}

// The mode after the comma is trimmed and matched without regard to case, and a missing mode means
// positioned. A name of "none" becomes empty.
TEST(ShotSounds, NameAndMode) {
  struct Case {
    const char *text, *name;
    bool positioned;
  };
  for (const Case &c : {Case{"shot.wav,3d", "shot.wav", true}, Case{"click, 2D", "click", false},
                        Case{"none,2d", "", false}, Case{"boom", "boom", true}}) {
    std::string name;
    bool positioned = false;
    CPShot::ParseSound(c.text, name, positioned);
    EXPECT_EQ(name, c.name) << c.text;
    EXPECT_EQ(positioned, c.positioned) << c.text;
  }
}

} // namespace
