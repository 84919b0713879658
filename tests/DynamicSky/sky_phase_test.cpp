/*
 * Tests the sky's weather phases and keyframes over simulated time: phase time growing by the
 * scaled frame time, durations drawn in tenths of a second, the choice of the next phase by index
 * and probability draws, cloud groups fading in and out, and the hooks that pass ambient, fog and
 * light on. SkyOf writes a phase list and a skyscape naming it into Data/Clouds and loads it;
 * Script replaces the sky's random source with listed numbers, so a test sets each draw and fails
 * if more are taken. With the usual scale of 4, phase time grows by four times each Update
 * argument.
 */
#include "SkyFixture.h"

#include <cmath>
#include <deque>
#include <set>

namespace {

// One keyframe, no layers, and the given phases over two cloud groups.
std::string SkyWithPhases(const std::string &phases, float scale = 4.0f) {
  // Its words before the values differ from SkyText's in sky_files_test and both files load, the
  // reader going by the order of the lines. The colours here are what the hook tests expect:
  // ambient (100, 110, 120), fog (30, 40, 50), light direction (0, 0, −2) and colour (1, 0.5, 0).
  return "scale " + std::to_string(scale) +
         "\nstart 0\na 100\nb 50\nn 8\nc 0 0 0\nt data\\textures\\skydome.tga\ne data\\effects\\sky_dome.fx\n"
         "points 2\nkeyframes 1\nlayers 0\nlt none\nle none\ngroups 2\nphases " +
         phases +
         "\nd 100\nl 1\na 0\nch 3\np 10 20 30\np 40 50 60\nsun 0 0 0\ncl 200 200 200\namb 100 110 120\n"
         "fog 30 40 50\ndir 0 0 -2\nr 1\ng 0.5\nb 0\ndbl 0\ngroup fair.grp\ngroup overcast.grp\n";
}

std::string Phase(const std::string &group, float transition, float mean, float variation, float probability,
                  int tint = 0) {
  // Fifteen lines for each phase, with SkyOf putting the count line before them; transition and
  // mean are in phase time, and a tint of 1 turns on the greying checked in the hook test.
  return "t " + std::to_string(transition) + "\nm " + std::to_string(mean) + "\nv " + std::to_string(variation) +
         "\ng " + group + "\nv5 0\nv6 0\nv7 0\nv8 0\nv9 0\nv10 0\nv11 0\nv12 0\ntint " + std::to_string(tint) +
         "\np " + std::to_string(probability) + "\nv15 0\n";
}

} // namespace

class SkyPhases : public SkyFixture {
protected:
  std::unique_ptr<CPSkyscape> SkyOf(const std::vector<std::string> &phases, float scale = 4.0f) {
    std::string list = "count " + std::to_string(phases.size()) + "\n";
    for (const std::string &p : phases)
      list += p;
    Write("Data/Clouds/list.txt", list);
    Write("Data/Clouds/s.txt", SkyWithPhases("list.txt", scale));
    return Sky("s.txt");
  }

  // Hands out the given numbers as the sky's random draws.
  void Script(CPSkyscape &sky, std::vector<int> draws) {
    script.assign(draws.begin(), draws.end());
    // The lambda reads the fixture's script, so it must only run while the fixture lives; an
    // exhausted script fails the test and gives 0.
    sky.SetRandom([this] {
      EXPECT_FALSE(script.empty()) << "more draws than scripted";
      if (script.empty())
        return 0;
      const int v = script.front();
      script.pop_front();
      return v;
    });
  }

  std::deque<int> script;
};

TEST_F(SkyPhases, PhaseTimeGrowsByTheScaledFrameTime) {
  auto sky = SkyOf({Phase("fair.grp", 1, 1000, 0, 1), Phase("overcast.grp", 1, 1000, 0, 1)});
  EXPECT_FLOAT_EQ(sky->GetTimeScale(), 4.0f);
  for (int i = 0; i < 10; ++i)
    sky->Update(0.02f);
  // Ten updates of 0.02 at scale 4 give 10 × 0.08 = 0.8; the mean of 1000 keeps the phase from
  // switching.
  EXPECT_NEAR(sky->GetPhaseTime(), 0.8f, 1e-4);
}

TEST_F(SkyPhases, DurationsSpanTheVariationInTenthsOfASecond) {
  auto sky = SkyOf({Phase("fair.grp", 1, 60, 0.25f, 1)});
  CPWeatherPhase phase = sky->Phases()[0];
  std::set<int> tenths;
  for (int i = 0; i < 5000; ++i) {
    // Mean 60 with variation 0.25 spans 45 to 75 in tenths, 45.0 up to 74.9, which is 300 values;
    // 5000 draws are expected to reach both ends, tenth 0 and tenth 299.
    const float d = sky->DrawDuration(phase);
    const float t = (d - 45.0f) * 10.0f;
    ASSERT_GE(d, 45.0f - 1e-3f);
    ASSERT_LE(d, 74.9f + 1e-3f);
    ASSERT_NEAR(t, std::round(t), 1e-2) << d;
    tenths.insert(static_cast<int>(std::lround(t)));
  }
  EXPECT_EQ(*tenths.begin(), 0);
  EXPECT_EQ(*tenths.rbegin(), 299);
  // No variation: the mean, with no draw at all.
  phase.variation = 0;
  // With an empty script any draw by DrawDuration fails the test.
  Script(*sky, {});
  EXPECT_FLOAT_EQ(sky->DrawDuration(phase), 60.0f);
}

TEST_F(SkyPhases, AProbabilityOfZeroIsMetOnlyByAZeroDraw) {
  auto sky = SkyOf({Phase("fair.grp", 1, 10, 0, 1), Phase("overcast.grp", 1, 10, 0, 0), Phase("fair.grp", 1, 10, 0, 1)});
  ASSERT_EQ(sky->GetPhaseIndex(), 0);
  // Index 0 is the current one and drawn again; index 1 with u = 0.01 fails,
  // with u = 0 it is taken.
  Script(*sky, {3, 1, 1, 1, 100});
  // 10/4 + 0.01 at scale 4 is 10.04 of phase time, just past the duration of 10. The draws go: 3
  // lands on index 0, the current phase, with no further draw; 1 picks index 1 and 1 gives u =
  // 0.01, failing probability 0; 1 picks index 1 again and 100 gives u = 0, which is taken.
  sky->Update(10.0f / 4.0f + 0.01f);
  EXPECT_EQ(sky->GetPhaseIndex(), 1);
  // All five draws were used: the new duration drew nothing, its variation being 0.
  EXPECT_TRUE(script.empty());
  EXPECT_FLOAT_EQ(sky->GetPhaseDuration(), 10.0f);
  // Phase time starts again at 0 instead of carrying the 0.04 over.
  EXPECT_FLOAT_EQ(sky->GetPhaseTime(), 0.0f);
  // A probability of 1 takes its index whatever u is.
  Script(*sky, {2, 99});
  // 2 picks index 2 and 99 is its u, which probability 1 accepts.
  sky->Update(10.0f / 4.0f + 0.01f);
  EXPECT_EQ(sky->GetPhaseIndex(), 2);
}

TEST_F(SkyPhases, ANewGroupFadesInWhileTheOldOneLeaves) {
  auto sky = SkyOf({Phase("fair.grp", 8, 10, 0, 1), Phase("overcast.grp", 8, 10, 0, 1)});
  CPCloudGroup *fair = sky->FindGroup("fair.grp"), *overcast = sky->FindGroup("overcast.grp");
  ASSERT_TRUE(fair && overcast);
  ASSERT_EQ(sky->ActiveGroups(), std::vector<CPCloudGroup *>{fair});
  // The clouds drift with the group's wind; a switch puts the new ones back.
  overcast->clouds[0].cloud->position += CPVector3(50, 0, 0);
  // 10.04 of phase time passes the duration of 10, and the switch goes to index 1, the only other
  // phase.
  sky->Update(10.0f / 4.0f + 0.01f);
  ASSERT_EQ(sky->GetPhaseIndex(), 1);
  EXPECT_EQ(sky->ActiveGroups(), (std::vector<CPCloudGroup *>{fair, overcast}));
  EXPECT_EQ(fair->motion, CPCloudGroup::kLeaving);
  EXPECT_TRUE(fair->clouds[0].cloud->fadingOut);
  EXPECT_EQ(overcast->motion, CPCloudGroup::kEntering);
  // The moved cloud is back at the group's origin plus its own offset.
  EXPECT_EQ(overcast->clouds[0].cloud->position, overcast->data.origin + overcast->clouds[0].cloud->offset);
  // The new phase's weather starts from nothing and rises.
  EXPECT_EQ(sky->GetWeatherIntensity(), 0.0f);
  EXPECT_TRUE(sky->IsRising());
  // Half the transition time later each group is half way.
  sky->Update(1.0f);
  // One second at scale 4 is 4 of the 8 transition: fair at half its fade out, overcast at half
  // its fade in.
  EXPECT_NEAR(overcast->alpha, 0.5f, 1e-4);
  EXPECT_NEAR(fair->alpha, 0.5f, 1e-4);
  // The next switch drops the group that left and lets the other one go.
  sky->Update(10.0f / 4.0f);
  // 4 + 10 = 14 passes the duration of 10. Fair, having left, is dropped and comes back as the
  // newest entry, so the list runs overcast, fair.
  ASSERT_EQ(sky->GetPhaseIndex(), 0);
  EXPECT_EQ(sky->ActiveGroups(), (std::vector<CPCloudGroup *>{overcast, fair}));
  EXPECT_EQ(overcast->motion, CPCloudGroup::kLeaving);
}

TEST_F(SkyPhases, APhaseNamingTheFirstActiveGroupLeavesTheListAsItIs) {
  // Both phases name fair.grp, so the switch from index 0 to 1 adds no group and starts no fade.
  auto sky = SkyOf({Phase("fair.grp", 8, 10, 0, 1), Phase("fair.grp", 8, 10, 0, 1)});
  CPCloudGroup *fair = sky->FindGroup("fair.grp");
  sky->Update(10.0f / 4.0f + 0.01f);
  ASSERT_EQ(sky->GetPhaseIndex(), 1);
  EXPECT_EQ(sky->ActiveGroups(), std::vector<CPCloudGroup *>{fair});
  EXPECT_EQ(fair->motion, CPCloudGroup::kStill);
  EXPECT_FALSE(fair->clouds[0].cloud->fadingOut);
}

TEST_F(SkyPhases, APhaseWithNoOtherToGoToGoesOn) {
  // The second list's other phase has probability −1, which no draw meets. Only 17 is scripted and
  // it goes to the new duration: mean 10 with variation 0.5 spans 5 to 14.9, and 17 tenths above 5
  // is 6.7.
  for (auto phases : {std::vector<std::string>{Phase("fair.grp", 1, 10, 0.5f, 1)},
                      std::vector<std::string>{Phase("fair.grp", 1, 10, 0.5f, 1), Phase("overcast.grp", 1, 10, 0, -1)}}) {
    auto sky = SkyOf(phases);
    Script(*sky, {17});
    // 15/4 + 0.01 at scale 4 is 15.04 of phase time, past the longest first duration the load can
    // draw, 14.9.
    sky->Update(15.0f / 4.0f + 0.01f);
    EXPECT_EQ(sky->GetPhaseIndex(), 0);
    EXPECT_FLOAT_EQ(sky->GetPhaseTime(), 0.0f);
    EXPECT_NEAR(sky->GetPhaseDuration(), 1.7f + 5.0f, 1e-4);
  }
}

TEST_F(SkyPhases, TheSampleSkySwitchesOverSimulatedTimeTheSameWayForTheSameSeed) {
  auto run = [this](unsigned seed) {
    auto sky = Sky("skyscape0.txt", seed);
    std::vector<std::pair<int, float>> switches;
    float since = 0.0f;
    // 72000 updates; since adds 4/60 for each one, the scale the sample skyscape0.txt needs for
    // the check against duration to hold.
    for (int frame = 0; frame < 60 * 60 * 20; ++frame) { // 20 minutes at 60 frames a second
      const int before = sky->GetPhaseIndex();
      const float duration = sky->GetPhaseDuration();
      sky->Update(1.0f / 60.0f);
      since += 4.0f / 60.0f;
      if (sky->GetPhaseIndex() != before) {
        const CPWeatherPhase &p = sky->Phases()[static_cast<std::size_t>(before)];
        // A phase lasts its drawn duration, within its mean ± variation.
        EXPECT_NEAR(since, duration, 0.1f);
        EXPECT_GE(duration, p.mean * (1 - p.variation) - 1e-3f);
        EXPECT_LE(duration, p.mean * (1 + p.variation));
        switches.emplace_back(sky->GetPhaseIndex(), duration);
        since = 0.0f;
      } else if (sky->GetPhaseTime() == 0.0f) {
        // A phase that goes on without a switch starts its time again at 0, as in
        // APhaseWithNoOtherToGoToGoesOn, so since starts again too.
        since = 0.0f;
      }
    }
    return switches;
  };
  const auto first = run(5);
  EXPECT_GE(first.size(), 20u);
  // The same seed twice gives the same list of (index, duration) pairs; seed 6 gives another.
  EXPECT_EQ(first, run(5));
  EXPECT_NE(first, run(6));
}

TEST_F(SkyPhases, HooksReportTheSkysColoursWhenTheyChange) {
  struct Call {
    char hook;
    float a, b, c, d;
  };
  std::vector<Call> calls;
  auto sky = std::make_unique<CPSkyscape>();
  CPSkyscape::Hooks hooks;
  hooks.setAmbient = [&](float r, float g, float b) { calls.push_back({'a', r, g, b, 0}); };
  hooks.setFogColor = [&](float r, float g, float b) { calls.push_back({'f', r, g, b, 0}); };
  // Records the direction's z and the first three colour values, so the light compares as (z, r,
  // g, b).
  hooks.setLight = [&](const CPVector3 &d, const float c[4]) { calls.push_back({'l', d.z, c[0], c[1], c[2]}); };
  sky->SetHooks(hooks);
  Write("Data/Clouds/list.txt", "count 1\n" + Phase("fair.grp", 10, 100, 0, 1, 1));
  Write("Data/Clouds/s.txt", SkyWithPhases("list.txt"));
  // The hooks are set before Load because Load itself sends the first keyframe's lighting.
  ASSERT_TRUE(sky->Load("s.txt"));
  // Loading sends the first keyframe's lighting.
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].hook, 'a');
  EXPECT_EQ(CPVector3(calls[0].a, calls[0].b, calls[0].c), CPVector3(100, 110, 120));
  EXPECT_EQ(CPVector3(calls[1].a, calls[1].b, calls[1].c), CPVector3(30, 40, 50));
  EXPECT_EQ(calls[2].hook, 'l');
  // The z of the file's (0, 0, −2) and its colour (1, 0.5, 0).
  EXPECT_EQ(CPVector4(calls[2].a, calls[2].b, calls[2].c, calls[2].d), CPVector4(-2, 1, 0.5f, 0));
  // Nothing changed: nothing sent.
  calls.clear();
  sky->Update(0.0f);
  EXPECT_TRUE(calls.empty());
  // The tinting phase greys the colours as its weather rises: half way after
  // half its transition, towards (c − 20, c − 20, c) of the blue channel.
  sky->Update(5.0f / 4.0f);
  // The light did not change, so only ambient and fog are sent. The targets are (100, 100, 120)
  // for ambient and (30, 30, 50) for fog; half way gives greens of 105 and 35.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].hook, 'a');
  EXPECT_NEAR(calls[0].a, 100 + (100 - 100) * 0.5f, 1e-3);
  EXPECT_NEAR(calls[0].b, 110 + (100 - 110) * 0.5f, 1e-3);
  EXPECT_NEAR(calls[0].c, 120.0f, 1e-3);
  EXPECT_EQ(calls[1].hook, 'f');
  EXPECT_NEAR(calls[1].a, 30 + (30 - 30) * 0.5f, 1e-3);
  EXPECT_NEAR(calls[1].b, 40 + (30 - 40) * 0.5f, 1e-3);
}

TEST_F(SkyPhases, TheRenderersHooksSetAmbientFogAndTheLevelLight) {
  Write("Data/Clouds/list.txt", "count 1\n" + Phase("fair.grp", 10, 100, 0, 1));
  // Named skyscape7.txt so that LoadSky(7) finds it.
  Write("Data/Clouds/skyscape7.txt", SkyWithPhases("list.txt"));
  render->SetSkyFactory(&CPSkyscape::Create);
  render->LoadSky(7);
  ASSERT_NE(render->GetSky(), nullptr);
  // 0x64, 0x6E and 0x78 are the ambient 100, 110 and 120; fog below is 0x1E, 0x28, 0x32, that is
  // 30, 40 and 50.
  EXPECT_EQ(render->GetAmbient(), 0xFF646E78u);
  EXPECT_NEAR(render->GetSecondaryColor()[1], 110.0f / 255.0f, 1e-6);
  EXPECT_EQ(render->GetFogColor(), 0xFF1E2832u);
  EXPECT_EQ(device->State().Render(PGfxRenderState::FogColor), 0xFF1E2832u);
  EXPECT_EQ(device->State().Render(PGfxRenderState::Ambient), 0xFF646E78u);
  // The load called the fixture's light-change callback once.
  EXPECT_EQ(lightChanges, 1);
  EXPECT_EQ(levelLight.direction, (PGfxVector3{0, 0, -1}));
  // Comes from the keyframe's r 1, g 0.5 and b 0.
  EXPECT_EQ(levelLight.diffuse, (PGfxColorValue{255.0f / 256, 128.0f / 256, 0, 0}));
  EXPECT_EQ(levelLight.specular, levelLight.diffuse);
  // The frame adds the level light and the sky applies it.
  CPPerspectiveCamera camera(1.0f, 0.5f, 100.0f);
  render->SetCameraSlot(1, &camera);
  ASSERT_TRUE(render->RenderFrame(1, 0.0f));
  render->SetCameraSlot(1, nullptr);
  // The frame's directional light takes the level light's colour, and only the device's first
  // light is on.
  EXPECT_EQ(render->GetDirectionalLight().diffuse, levelLight.diffuse);
  EXPECT_TRUE(device->State().lightEnabled[0]);
  EXPECT_FALSE(device->State().lightEnabled[1]);
}

TEST_F(SkyPhases, KeyframesMoveOnAndTheirAnglesKeepTurning) {
  // Scale 1 makes each Update second one second of keyframe time; start 1 begins at the second
  // keyframe, whose ambient is (200, 100, 0).
  Write("Data/Clouds/s.txt", "scale 1\nstart 1\na 100\nb 50\nn 8\nc 0 0 0\nt none\ne none\npoints 2\nkeyframes 2\n"
                             "layers 0\nlt none\nle none\ngroups 0\nphases none\n"
                             "d 10\nl 1\na 0\nch 3\np 0 0 0\np 0 0 0\nsun 0 0 0\ncl 0 0 0\namb 0 0 0\nfog 0 0 0\n"
                             "dir 0 0 -1\nr 1\ng 1\nb 1\ndbl 0\n"
                             "d 10\nl 1\na 270\nch 3\np 0 0 0\np 0 0 0\nsun 0 0 0\ncl 0 0 0\namb 200 100 0\nfog 0 0 0\n"
                             "dir 0 0 -1\nr 1\ng 1\nb 1\ndbl 0\n");
  auto sky = Sky("s.txt");
  ASSERT_EQ(sky->GetKeyframeIndex(), 1);
  EXPECT_EQ(sky->GetState().ambient, CPVector3(200, 100, 0));
  // From the last keyframe (270°) to the first (0°) the angle goes on to 360°.
  sky->Update(5.0f);
  // 5 of 10 seconds is half way from 270° to 360°, which is 315°, and half way from ambient (200,
  // 100, 0) to (0, 0, 0).
  EXPECT_NEAR(sky->GetState().angle, 315.0f * 0.017453292f, 1e-4);
  EXPECT_EQ(sky->GetState().ambient, CPVector3(100, 50, 0));
  sky->Update(5.5f);
  // 10.5 passes the duration of 10: the index wraps to 0 and its time starts again at 0.
  EXPECT_EQ(sky->GetKeyframeIndex(), 0);
  EXPECT_FLOAT_EQ(sky->GetKeyframeTime(), 0.0f);
}
