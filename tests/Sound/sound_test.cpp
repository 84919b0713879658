/*
 * Tests CNSound and CNSoundManager by rendering the fixture's loopback device and measuring
 * levels. Sounds are made two ways. Some come from the manager's LoadSound after SetDevice, by
 * file name, mode and a force-new flag. Others are built directly from a "Data\\Sounds\\…" path
 * with backslashes. The tests cover the volume curve, plain and 3D gain, panning, distance
 * fall-off, listener facing, looping, one-shots, Stop/Rewind and frequency scaling. They also
 * cover bank sharing, 8-bit and stereo data, bad files, the global sound list, special.txt parsing
 * and StopSounds. The last groups load every sample-game sound and open the default device with no
 * fixture.
 */
#include "SoundFixture.h"

namespace {

using SoundTest = SoundFixture;

TEST(VolumeCurveTest, MapsVolumesToHundredthsOfADecibel) {
  struct Case {
    float volume;
    int millibels;
  };
  // Volumes above 1 clamp to 0 and those at or below 0 clamp to -7000. Gain is 10^(mB/2000), so
  // -7000 gives about 3.16e-4 and -437 about 0.6045.
  for (Case c : {Case{1.0f, 0}, Case{0.5f, -437}, Case{0.0f, -7000}, Case{0.75f, -27},
                 Case{1.5f, 0}, Case{-1.0f, -7000}}) {
    EXPECT_EQ(VolumeToMillibels(c.volume), c.millibels) << c.volume;
    EXPECT_NEAR(VolumeToGain(c.volume), std::pow(10.0, c.millibels / 2000.0), 1e-6) << c.volume;
  }
}

TEST_F(SoundTest, APlainSoundPlaysAtTheCurvesGainOnBothChannels) {
  WriteSound("tone.wav", WaveBytes(1, 16, kRate, kRate, Sine(0.5, 440)));
  manager->SetDevice(device.get());
  manager->SetSoundVolume(0.5f);
  // The third argument, false, lets the manager hand back a shared sound. The force-new test below
  // shows true giving a separate one.
  CNSound *sound = manager->LoadSound("tone.wav", CNSound::kPlain, false);
  ASSERT_NE(sound, nullptr) << log;
  ASSERT_EQ(sound->Play(0, 0), S_OK);
  Levels l = Measure(Render(0.5));
  const double expected = 0.5 / std::sqrt(2.0) * std::pow(10.0, -437 / 2000.0);
  EXPECT_NEAR(l.left, expected, expected * 0.02);
  EXPECT_NEAR(l.right, expected, expected * 0.02);
}

TEST_F(SoundTest, ASoundMadeBeforeAnyVolumeIsSetPlaysAtTheBottomOfTheCurve) {
  WriteSound("tone.wav", WaveBytes(1, 16, kRate, kRate, Sine(0.5, 440)));
  CNSound sound("Data\\Sounds\\tone.wav", CNSound::kPlain);
  ASSERT_TRUE(sound.IsCreated()) << log;
  sound.Play(0, 0);
  Levels l = Measure(Render(0.25));
  // With no volume set, the gain is 10^(-3.5), so the expected RMS is only about 1.1e-4. The
  // tolerance is widened to 5%.
  const double expected = 0.5 / std::sqrt(2.0) * std::pow(10.0, -7000 / 2000.0);
  EXPECT_NEAR(l.left, expected, expected * 0.05);
  // Setting the volume reaches the playing sound at once.
  manager->SetSoundVolume(1.0f);
  // The first kRate/20 = 2205 frames after the change are skipped.
  l = Measure(Render(0.25), kRate / 20);
  EXPECT_NEAR(l.left, 0.5 / std::sqrt(2.0), 0.01);
}

TEST_F(SoundTest, APositionedSoundIsLouderOnItsSideAndFallsOffWithDistance) {
  WriteSound("hum.wav", WaveBytes(1, 16, kRate, kRate * 2, Sine(0.5, 300)));
  manager->SetDevice(device.get());
  manager->SetSoundVolume(1.0f);
  CNSound *sound = manager->LoadSound("hum.wav", CNSound::k3D, false);
  ASSERT_NE(sound, nullptr) << log;
  CNSound3DParams p;
  ASSERT_TRUE(sound->Get3DParams(p));
  // These are the defaults a 3D sound starts with.
  EXPECT_EQ(p.minDistance, 1.0f);
  EXPECT_EQ(p.maxDistance, 1000.0f);

  manager->SetSoundPosition(sound, {2.0f, 0.0f, 0.0f}, {});
  sound->Play(0, CNSound::kLooping);
  // Each 0.3 s render skips its first tenth of a second before measuring.
  Levels nearRight = Measure(Render(0.3), kRate / 10);
  EXPECT_GT(nearRight.right, 2.0 * nearRight.left);

  manager->SetSoundPosition(sound, {-2.0f, 0.0f, 0.0f}, {});
  Levels nearLeft = Measure(Render(0.3), kRate / 10);
  EXPECT_GT(nearLeft.left, 2.0 * nearLeft.right);

  // Inverse distance from the minimum distance: four times as far, a quarter
  // of the amplitude.
  manager->SetSoundPosition(sound, {8.0f, 0.0f, 0.0f}, {});
  Levels farRight = Measure(Render(0.3), kRate / 10);
  // With a minimum distance of 1, gain goes as 1/distance, and 1/8 ÷ 1/2 = 0.25.
  EXPECT_NEAR(farRight.right / nearRight.right, 0.25, 0.025);

  // Beyond the maximum distance the level stays that of the maximum.
  manager->SetSoundDistances(sound, 1.0f, 4.0f);
  manager->SetSoundPosition(sound, {4.0f, 0.0f, 0.0f}, {});
  Levels atMax = Measure(Render(0.3), kRate / 10);
  manager->SetSoundPosition(sound, {40.0f, 0.0f, 0.0f}, {});
  Levels beyond = Measure(Render(0.3), kRate / 10);
  EXPECT_NEAR(beyond.right, atMax.right, atMax.right * 0.02);
}

TEST_F(SoundTest, ListenerFacingIsHonoured) {
  WriteSound("hum.wav", WaveBytes(1, 16, kRate, kRate, Sine(0.5, 300)));
  CNSound sound("Data\\Sounds\\hum.wav", CNSound::k3D);
  ASSERT_TRUE(sound.IsCreated());
  sound.SetVolume(1.0f);
  CNSound3DParams p;
  sound.Get3DParams(p);
  p.position = {0.0f, 0.0f, 3.0f}; // ahead
  sound.Set3DParams(p);
  // Turned to face +x, a sound ahead on +z is on the left.
  device->SetListener({}, {}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
  sound.Play(0, CNSound::kLooping);
  Levels l = Measure(Render(0.3), kRate / 10);
  EXPECT_GT(l.left, 2.0 * l.right);
}

TEST_F(SoundTest, LoopingRepeatsUntilStoppedAndOneShotsEnd) {
  // The blip lasts 0.1 s, which is 4410 frames at 1 kHz.
  WriteSound("blip.wav", WaveBytes(1, 16, kRate, kRate / 10, Sine(0.5, 1000)));
  manager->SetDevice(device.get());
  manager->SetSoundVolume(1.0f);
  CNSound *sound = manager->LoadSound("blip.wav", CNSound::kPlain, false);
  ASSERT_NE(sound, nullptr);

  sound->Play(0, 0);
  auto once = Render(0.3);
  EXPECT_GT(Measure(once, 0, kRate / 10).left, 0.3);
  // Silence is checked from 64 frames past the blip's end, leaving a small margin at the edge.
  EXPECT_EQ(Measure(once, kRate / 10 + 64).left, 0.0);
  EXPECT_FALSE(sound->IsPlaying());

  sound->Play(0, CNSound::kLooping);
  auto looped = Render(0.55);
  // A 0.55 s render holds five whole 0.1 s windows, and each must be loud to show the blip
  // repeating.
  for (int window = 0; window < 5; ++window)
    EXPECT_GT(Measure(looped, window * kRate / 10, (window + 1) * kRate / 10).left, 0.3) << window;
  EXPECT_TRUE(sound->IsPlaying());

  sound->Stop();
  EXPECT_FALSE(sound->IsPlaying());
  EXPECT_EQ(Measure(Render(0.1)).left, 0.0);
}

TEST_F(SoundTest, StopKeepsThePlacePlayResumesAndRewindStartsOver) {
  // A rising ramp: the level shows where in the sound playback is.
  WriteSound("ramp.wav", WaveBytes(1, 16, kRate, kRate, [](int f, int) { return f / 44100.0; }));
  CNSound sound("Data\\Sounds\\ramp.wav", CNSound::kPlain);
  sound.SetVolume(1.0f);
  sound.Play(0, 0);
  Render(0.5);
  sound.Stop();
  // The comma operator runs Play first and keeps only Render's result. After 0.5 s played, the
  // first resumed sample should be about 0.5.
  auto resumed = (sound.Play(0, 0), Render(0.01));
  EXPECT_NEAR(resumed[0], 0.5, 0.02);
  sound.Stop();
  sound.Rewind();
  // After Rewind, the first sample should be back near 0.
  auto restarted = (sound.Play(0, 0), Render(0.01));
  EXPECT_NEAR(restarted[0], 0.0, 0.02);
}

TEST_F(SoundTest, FrequencyScaleChangesThePlaybackRate) {
  // One second of audio at 22050 Hz. At twice the rate it ends after 0.5 s, before the 0.6 s
  // render finishes.
  WriteSound("tone.wav", WaveBytes(1, 16, 22050, 22050, Sine(0.5, 500, 22050)));
  CNSound sound("Data\\Sounds\\tone.wav", CNSound::kPlain);
  ASSERT_TRUE(sound.IsCreated());
  EXPECT_EQ(sound.GetFrequency(), 22050);
  sound.SetVolume(1.0f);
  sound.Play(0, 0);
  EXPECT_EQ(sound.SetFrequencyScale(2.0f), S_OK);
  Render(0.6);
  EXPECT_FALSE(sound.IsPlaying()); // one second of sound at twice the rate

  sound.Rewind();
  sound.Play(0, 0); // Play goes back to the sound's own rate
  Render(0.6);
  EXPECT_TRUE(sound.IsPlaying());
  // A zero scale is refused with DSERR_INVALIDPARAM and logged with "DXError".
  EXPECT_EQ(sound.SetFrequencyScale(0.0f), DSERR_INVALIDPARAM);
  EXPECT_NE(log.find("DXError"), std::string::npos);
}

TEST_F(SoundTest, ForcingNewGivesIndependentSoundsAndTheBankIsShared) {
  WriteSound("shot.wav", WaveBytes(1, 16, kRate, kRate, Sine(0.5, 700)));
  WriteSound("special.txt", "shot = shot.wav,3d\n");
  manager->SetDevice(device.get());
  CNSound *banked = manager->LoadSound("shot.wav", CNSound::k3D, false);
  ASSERT_NE(banked, nullptr);
  // The non-forced load returns the same object the special table holds for `shot`, which uses the
  // same file in 3d mode.
  EXPECT_EQ(banked, manager->GetSpecialSound("shot"));
  // Force-new loads are separate from each other and from the banked sound, so playing one leaves
  // the other idle.
  CNSound *a = manager->LoadSound("shot.wav", CNSound::k3D, true);
  CNSound *b = manager->LoadSound("shot.wav", CNSound::k3D, true);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_NE(a, banked);
  a->Play(0, 0);
  Render(0.05);
  EXPECT_TRUE(a->IsPlaying());
  EXPECT_FALSE(b->IsPlaying());
  EXPECT_EQ(a->GetTypeName(), "CNSound_Data\\Sounds\\shot.wav");
}

TEST_F(SoundTest, AnEightBitSoundWithoutSamplesIsSilence) {
  // Zero frames, so the sample function is never called.
  WriteSound("empty.wav", WaveBytes(1, 8, 11025, 0, Sine(0, 0)));
  CNSound sound("Data\\Sounds\\empty.wav", CNSound::kPlain);
  ASSERT_TRUE(sound.IsCreated()) << log;
  EXPECT_EQ(sound.GetDataSize(), 0u);
  // With no data, the sample buffer is still non-empty and filled with 128, the 8-bit midpoint.
  ASSERT_FALSE(sound.GetSamples().empty());
  for (std::uint8_t b : sound.GetSamples())
    EXPECT_EQ(b, 128);
}

TEST_F(SoundTest, EightBitAndStereoSoundsKeepTheirLevels) {
  // The stereo file has a tone on the left channel only. The right channel must stay near zero,
  // and the 8-bit level is allowed a wider 0.02 tolerance.
  WriteSound("u8.wav", WaveBytes(1, 8, 22050, 22050, Sine(0.5, 300, 22050)));
  WriteSound("st.wav", WaveBytes(2, 16, kRate, kRate, [](int f, int c) {
               return c == 0 ? 0.5 * std::sin(2 * M_PI * 300 * f / 44100.0) : 0.0;
             }));
  CNSound u8("Data\\Sounds\\u8.wav", CNSound::kPlain);
  CNSound st("Data\\Sounds\\st.wav", CNSound::kPlain);
  ASSERT_TRUE(u8.IsCreated());
  ASSERT_TRUE(st.IsCreated());
  EXPECT_EQ(u8.GetFormat()->bitsPerSample, 8);
  u8.SetVolume(1.0f);
  u8.Play(0, 0);
  Levels l = Measure(Render(0.3));
  EXPECT_NEAR(l.left, 0.5 / std::sqrt(2.0), 0.02);
  u8.Stop();
  st.SetVolume(1.0f);
  st.Play(0, 0);
  l = Measure(Render(0.3));
  EXPECT_NEAR(l.left, 0.5 / std::sqrt(2.0), 0.01);
  EXPECT_LT(l.right, 0.001);
}

TEST_F(SoundTest, RefillWithLoopRepeatsTheDataIntoTheBuffer) {
  // 16 frames of 8-bit data rising 0, 1/16, … 15/16. Refilling with looping must leave the same 16
  // bytes.
  WriteSound("ramp.wav", WaveBytes(1, 8, 8000, 16, [](int f, int) { return f / 16.0; }));
  CNSound sound("Data\\Sounds\\ramp.wav", CNSound::kPlain);
  ASSERT_TRUE(sound.IsCreated());
  auto first = sound.GetSamples();
  ASSERT_EQ(first.size(), 16u);
  EXPECT_EQ(sound.Refill(true), S_OK);
  EXPECT_EQ(sound.GetSamples(), first);
}

TEST_F(SoundTest, BadFilesFailThatSoundWithALineNamingTheFile) {
  // 1000 mono 16-bit frames, 2036 bytes in all. Every bad case below is derived from this file.
  std::string good = WaveBytes(1, 16, kRate, 1000, Sine(0.5, 440));
  struct Case {
    const char *name;
    std::string bytes;
  };
  std::string notWave = good;
  // Bytes 8–11 hold the "WAVE" form type.
  notWave.replace(8, 4, "AVI ");
  std::string shortFmt = good;
  // Byte 16 is the low byte of the fmt chunk's length.
  shortFmt[16] = 8; // "fmt " of 8 bytes
  // "missing.wav" has no bytes and so is never written. 30 bytes cut the file inside its 36-byte
  // header.
  for (const Case &c : {Case{"missing.wav", ""}, Case{"text.wav", "hello, world"},
                        Case{"avi.wav", notWave}, Case{"short.wav", good.substr(0, 30)},
                        Case{"fmt.wav", shortFmt}}) {
    if (!c.bytes.empty())
      WriteSound(c.name, c.bytes);
    log.clear();
    CNSound sound(std::string("Data\\Sounds\\") + c.name, CNSound::kPlain);
    EXPECT_FALSE(sound.IsCreated()) << c.name;
    EXPECT_NE(log.find(c.name), std::string::npos) << c.name << ": " << log;
    // A sound that failed to load returns E_FAIL from Play.
    EXPECT_EQ(sound.Play(0, 0), E_FAIL);
  }
  manager->SetDevice(device.get());
  EXPECT_EQ(manager->LoadSound("text.wav", CNSound::kPlain, false), nullptr);
  // A truncated data chunk plays what is there.
  WriteSound("cut.wav", good.substr(0, good.size() - 500));
  CNSound cut("Data\\Sounds\\cut.wav", CNSound::kPlain);
  EXPECT_TRUE(cut.IsCreated()) << log;
}

TEST_F(SoundTest, TheSoundListHoldsCreatedSoundsInOrder) {
  WriteSound("a.wav", WaveBytes(1, 16, kRate, 100, Sine(0.5, 440)));
  // Counts are relative to whatever was already listed before this block.
  std::size_t before = CNSound::List().size();
  {
    CNSound a("Data\\Sounds\\a.wav", CNSound::kPlain);
    CNSound bad("Data\\Sounds\\nothing.wav", CNSound::kPlain);
    CNSound b("Data\\Sounds\\a.wav", CNSound::k3D);
    // The failed load is not listed. The two good sounds appear in creation order, and the end of
    // the block removes both.
    ASSERT_EQ(CNSound::List().size(), before + 2);
    EXPECT_EQ(CNSound::List()[before], &a);
    EXPECT_EQ(CNSound::List()[before + 1], &b);
  }
  EXPECT_EQ(CNSound::List().size(), before);
}

TEST_F(SoundTest, TheSpecialTableNamesSoundsAndLogsBadLines) {
  WriteSound("click.wav", WaveBytes(1, 16, kRate, 100, Sine(0.5, 440)));
  // Lines take the form "name = file,2d" or "name = file,3d", or "name = none". A line with no "="
  // is logged in quotes, and a missing file is logged by name.
  WriteSound("special.txt", "// the sounds game code plays by name\n"
                            "change_weapon = click.wav,2d\n"
                            "engine = click.wav,3d\n"
                            "silent = none\n"
                            "broken\n"
                            "lost = lost.wav,2d\n");
  manager->SetDevice(device.get());
  CNSound *change = manager->GetSpecialSound("change_weapon");
  ASSERT_NE(change, nullptr);
  EXPECT_EQ(change->GetMode(), CNSound::kPlain);
  CNSound *engine = manager->GetSpecialSound("engine");
  ASSERT_NE(engine, nullptr);
  EXPECT_EQ(engine->GetMode(), CNSound::k3D);
  EXPECT_NE(engine, change);
  EXPECT_TRUE(manager->HasSpecialEntry("silent"));
  EXPECT_EQ(manager->GetSpecialSound("silent"), nullptr);
  EXPECT_EQ(manager->GetSpecialSound("lost"), nullptr);
  EXPECT_NE(log.find("\"broken\""), std::string::npos) << log;
  EXPECT_NE(log.find("lost.wav"), std::string::npos) << log;
  // An unknown name is entered with no sound.
  EXPECT_FALSE(manager->HasSpecialEntry("unknown"));
  EXPECT_EQ(manager->GetSpecialSound("unknown"), nullptr);
  EXPECT_TRUE(manager->HasSpecialEntry("unknown"));

  log.clear();
  // A missing table returns false and logs its file name.
  EXPECT_FALSE(manager->LoadSpecialSounds("Data\\Sounds\\absent.txt"));
  EXPECT_NE(log.find("absent.txt"), std::string::npos);
}

TEST_F(SoundTest, StopSoundsSilencesTheBankAndTheList) {
  WriteSound("a.wav", WaveBytes(1, 16, kRate, kRate, Sine(0.5, 440)));
  WriteSound("special.txt", "a = a.wav,2d\n");
  manager->SetDevice(device.get());
  CNSound *banked = manager->GetSpecialSound("a");
  CNSound *loose = manager->LoadSound("a.wav", CNSound::kPlain, true);
  ASSERT_NE(banked, nullptr);
  ASSERT_NE(loose, nullptr);
  banked->Play(0, CNSound::kLooping);
  loose->Play(0, CNSound::kLooping);
  Render(0.05);
  // StopSounds must stop both the banked sound and the force-new one that is outside the bank.
  manager->StopSounds();
  EXPECT_FALSE(banked->IsPlaying());
  EXPECT_FALSE(loose->IsPlaying());
  EXPECT_EQ(Measure(Render(0.05)).left, 0.0);
}

} // namespace

namespace {

TEST_F(SoundTest, TheSampleGamesSpecialSoundsAllLoad) {
  std::filesystem::path folder = std::filesystem::path(VELBROOK_GAME_DIR) / "Data" / "Sounds";
  for (const auto &entry : std::filesystem::directory_iterator(folder))
    WriteSound(entry.path().filename().string(), TempDir::Read(entry.path()));
  manager->SetDevice(device.get());
  // An empty log means every line of the sample table loaded without complaint.
  EXPECT_EQ(log, "");
  for (const char *name : {"change_weapon", "undo_weapon", "shot", "rocket", "explosion", "fast",
                           "bonus_fast", "pickup", "engine", "click"}) {
    CNSound *sound = manager->GetSpecialSound(name);
    ASSERT_NE(sound, nullptr) << name;
    sound->Play(0, 0);
    EXPECT_GT(Measure(Render(0.05)).left, 0.001) << name;
    sound->Stop();
  }
  // One sound serves every name that uses its file in the bank.
  EXPECT_EQ(manager->GetBank().Find("fast.wav"), manager->GetSpecialSound("fast"));
}

} // namespace

namespace {

// Without a sound card the default device renders nowhere, in real time, so
// sounds still end; the log says so once.
TEST(DefaultDeviceTest, OpensWithOrWithoutASoundCard) {
  // A plain TEST with no fixture, so it sets up its own log listener and folder.
  std::string log;
  GetLog().SetListener([&](int, const std::string &text) { log += text; });
  TempDir dir;
  TempDir::Write(dir.Path() / "Data" / "Sounds" / "blip.wav",
                 WaveBytes(1, 16, 22050, 1102, Sine(0.5, 440, 22050)));
  {
    // Opening the device makes it Current. Leaving the block destroys it, and Current must then be
    // null.
    auto device = PAudioDevice::OpenDefault();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(PAudioDevice::Current(), device.get());
    if (device->GetKind() == PAudioDevice::Kind::Nowhere) {
      EXPECT_NE(log.find("renders nowhere"), std::string::npos) << log;
    }
    CNSound sound("Data\\Sounds\\blip.wav", CNSound::kPlain);
    ASSERT_TRUE(sound.IsCreated());
    sound.Play(0, 0);
    // Polls every 10 ms for up to 300 rounds, about 3 s, far longer than the blip.
    for (int i = 0; i < 300 && sound.IsPlaying(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(sound.IsPlaying());
  }
  EXPECT_EQ(PAudioDevice::Current(), nullptr);
  GetLog().SetListener(nullptr);
}

} // namespace
