/*
 * Builds test audio and a fresh sound setup for each test. WaveBytes turns a per-sample function
 * into the bytes of a PCM WAVE file, and Sine supplies such a function. SoundFixture opens a 44100
 * Hz loopback device, a sound manager and a music player, and appends every log line to `log`. A
 * test writes files under the fixture's temporary folder and plays them through the manager, the
 * player or a CNSound. It then pulls interleaved stereo floats from the device with Render and
 * reduces them to per-channel RMS with Measure.
 */
#pragma once

#include "Sound/CNSound.h"
#include "Sound/CNSoundManager.h"
#include "Sound/PMusic.h"
#include "core/CPLog.h"
#include "core/CPSettings.h"
#include "core/TempDir.h"
#include "platform/audio/PAudioDevice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <filesystem>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The bytes of a PCM WAVE file; `sample(frame, channel)` gives values in -1..1.
inline std::string WaveBytes(int channels, int bits, int rate, int frames,
                             const std::function<double(int, int)> &sample) {
  // Little-endian, low byte first: 36 becomes the bytes 0x24, 0, 0, 0.
  auto put32 = [](std::string &s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
      s += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  auto put16 = [](std::string &s, std::uint16_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8);
  };
  std::string data;
  for (int f = 0; f < frames; ++f)
    for (int c = 0; c < channels; ++c) {
      // Out-of-range samples are held at the rails. 8-bit data is unsigned and centred on 128, so
      // 0 → 128, 1 → 255 and -1 → 1. 16-bit data is signed, scaled by 32767 and stored as its
      // two's-complement bits.
      double v = std::clamp(sample(f, c), -1.0, 1.0);
      if (bits == 8)
        data += static_cast<char>(static_cast<std::uint8_t>(std::lround(128 + v * 127)));
      else
        put16(data, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(v * 32767))));
    }
  std::string s = "RIFF";
  // The RIFF size counts everything after itself: 4 bytes of "WAVE", 24 of the fmt chunk and 8 of
  // the data header make 36, plus the samples.
  put32(s, static_cast<std::uint32_t>(36 + data.size()));
  s += "WAVEfmt ";
  put32(s, 16);
  // Format tag 1 is uncompressed PCM.
  put16(s, 1);
  put16(s, static_cast<std::uint16_t>(channels));
  put32(s, static_cast<std::uint32_t>(rate));
  // Bytes per second, then bytes per frame: stereo 16-bit at 44100 Hz gives 176400 and 4.
  put32(s, static_cast<std::uint32_t>(rate * channels * bits / 8));
  put16(s, static_cast<std::uint16_t>(channels * bits / 8));
  put16(s, static_cast<std::uint16_t>(bits));
  s += "data";
  put32(s, static_cast<std::uint32_t>(data.size()));
  return s + data;
}

// A sine of the given amplitude and frequency.
inline std::function<double(int, int)> Sine(double amplitude, double hz, int rate = 44100) {
  // The channel argument is ignored, so every channel gets the same value. A sine of amplitude A
  // has an RMS of A/√2, the figure the tests expect.
  return [=](int f, int) { return amplitude * std::sin(2.0 * M_PI * hz * f / rate); };
}

struct Levels {
  double left = 0.0, right = 0.0; // RMS
};

// A game folder of its own, a loopback device, the sound manager and the
// music player; the log is captured.
class SoundFixture : public ::testing::Test {
public:
  static constexpr int kRate = 44100;

  SoundFixture() {
    // The severity argument is dropped, and every message is concatenated into `log`.
    GetLog().SetListener([this](int, const std::string &text) { log += text; });
    CPSettings::RestoreDefaults();
    CNSound::SetEffectsVolume(0.0f);
    device = PAudioDevice::OpenLoopback(kRate);
    manager = std::make_unique<CNSoundManager>();
    music = std::make_unique<PMusic>();
  }
  ~SoundFixture() override {
    // Objects are released in the reverse of the order they were made, and the log listener is
    // removed last.
    music.reset();
    manager.reset();
    device.reset();
    GetLog().SetListener(nullptr);
  }

  void WriteSound(const std::string &name, const std::string &bytes) {
    TempDir::Write(dir.Path() / "Data" / "Sounds" / name, bytes);
  }

  std::vector<float> Render(double seconds) {
    // The buffer holds two floats per frame (left, right), and the device is asked for a frame
    // count: 0.5 s → 22050 frames → 44100 floats.
    std::vector<float> out(static_cast<std::size_t>(seconds * kRate) * 2);
    device->Render(out.data(), out.size() / 2);
    return out;
  }

  static Levels Measure(const std::vector<float> &s, std::size_t from = 0,
                        std::size_t to = SIZE_MAX) {
    // `to` is clipped to the frame count. An empty or reversed range returns zero levels instead
    // of dividing by zero.
    to = std::min(to, s.size() / 2);
    Levels l;
    if (to <= from)
      return l;
    // Frame i's left sample sits at 2i and its right sample at 2i+1.
    for (std::size_t i = from; i < to; ++i) {
      l.left += s[2 * i] * s[2 * i];
      l.right += s[2 * i + 1] * s[2 * i + 1];
    }
    l.left = std::sqrt(l.left / (to - from));
    l.right = std::sqrt(l.right / (to - from));
    return l;
  }

  TempDir dir;
  std::string log;
  std::unique_ptr<PAudioDevice> device;
  std::unique_ptr<CNSoundManager> manager;
  std::unique_ptr<PMusic> music;
};
