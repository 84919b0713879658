#pragma once

#include "platform/audio/PAudioDevice.h"

#include <cstddef>
#include <memory>

// Sample layout of a sound's memory image: 8-bit unsigned or 16-bit signed
// little-endian PCM, interleaved when stereo.
struct PAudioFormat {
  int channels = 1;
  int bitsPerSample = 16;
  int frequency = 22050;

  int BlockAlign() const { return channels * bitsPerSample / 8; }
};

// One sound's samples in the output device, with its own voice. Positioned
// buffers take mono data; plain ones are played as stereo so that a mono
// sound keeps its level.
class PAudioBuffer {
public:
  // Null (and a line in the log) when the device refuses.
  static std::unique_ptr<PAudioBuffer> Create(const PAudioFormat &format, bool positional);
  ~PAudioBuffer();
  PAudioBuffer(const PAudioBuffer &) = delete;
  PAudioBuffer &operator=(const PAudioBuffer &) = delete;

  const PAudioFormat &GetFormat() const { return format_; }
  bool IsPositional() const { return positional_; }

  // Replaces the samples; the voice stops and returns to the start.
  bool Upload(const void *data, std::size_t bytes);

  // Plays from the current position; looping repeats the whole buffer.
  bool Play(bool loop);
  // Halts where it is.
  void Stop();
  void Rewind();
  bool IsPlaying() const;

  // Playback rate in samples per second; false when out of range.
  bool SetFrequency(int frequency);
  int GetFrequency() const { return frequency_; }
  void SetGain(float gain);

  void SetPosition(const PAudioVector &position);
  void SetVelocity(const PAudioVector &velocity);
  void SetDistances(float minimum, float maximum);

private:
  PAudioBuffer() = default;

  PAudioFormat format_;
  bool positional_ = false;
  int frequency_ = 0;
  unsigned buffer_ = 0;
  unsigned source_ = 0;
};
