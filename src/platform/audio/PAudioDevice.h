#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class PAudioStream;

// A point or direction in the sound's coordinates: x right, y up, z forward
// (left-handed, as the engine's 3-D sound calls are written).
struct PAudioVector {
  float x = 0.0f, y = 0.0f, z = 0.0f;
};

// The one sound output of the process. Buffers and streams are created on the
// device that is current (the last one opened and not yet closed).
class PAudioDevice {
public:
  enum class Kind {
    Default,  // the system's default output
    Nowhere,  // no output could be opened: mixes in real time into nothing
    Loopback, // mixes only when asked, into memory (tests, benchmarks)
  };

  // The default output; where none opens, a device that renders nowhere, said
  // once in the log. Null only when OpenAL itself cannot mix.
  static std::unique_ptr<PAudioDevice> OpenDefault();
  // Stereo 32-bit float output at the given rate, mixed by Render.
  static std::unique_ptr<PAudioDevice> OpenLoopback(int frequency = 44100);

  ~PAudioDevice();
  PAudioDevice(const PAudioDevice &) = delete;
  PAudioDevice &operator=(const PAudioDevice &) = delete;

  static PAudioDevice *Current();

  Kind GetKind() const { return kind_; }
  int GetFrequency() const { return frequency_; }

  // Loopback only: mixes the next frames as interleaved left, right floats.
  void Render(float *out, std::size_t frames);

  void SetListener(const PAudioVector &position, const PAudioVector &velocity,
                   const PAudioVector &front, const PAudioVector &top);

private:
  friend class PAudioStream;
  PAudioDevice() = default;
  bool MakeCurrent();
  void StartPump();
  void PumpStreams();
  void AddStream(PAudioStream *stream);
  void RemoveStream(PAudioStream *stream);

  Kind kind_ = Kind::Default;
  int frequency_ = 44100;
  void *device_ = nullptr;  // ALCdevice
  void *context_ = nullptr; // ALCcontext
  std::mutex streamsLock_;
  std::vector<PAudioStream *> streams_;
  std::thread pump_;
  bool stopPump_ = false;
};

// Volume in hundredths of a decibel as an amplitude factor: 10^(mB / 2000).
float GainFromMillibels(int millibels);
