#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

// Decoded sound handed to a stream: interleaved 16-bit samples.
class PAudioDecoder {
public:
  virtual ~PAudioDecoder() = default;
  virtual int GetChannels() const = 0;
  virtual int GetFrequency() const = 0;
  // Up to `frames` frames; 0 at the end.
  virtual int Read(std::int16_t *out, int frames) = 0;
  // Back to the first sample; false when the source cannot seek.
  virtual bool Rewind() = 0;
};

// A long sound played from a decoder through a few queued buffers (music,
// the sound of a video). The device keeps the queue filled: a loopback device
// while it renders, the others from a thread of their own.
class PAudioStream {
public:
  static std::unique_ptr<PAudioStream> Create(std::unique_ptr<PAudioDecoder> decoder);
  ~PAudioStream();
  PAudioStream(const PAudioStream &) = delete;
  PAudioStream &operator=(const PAudioStream &) = delete;

  // At the end of the decoder: again from the start when looping.
  void SetLoop(bool loop);
  void Play();
  // Halts and drops what was queued; the next Play starts at the beginning.
  void Stop();
  // Holds the sound where it is; Resume goes on from there. Play and Stop
  // end a pause.
  void Pause();
  void Resume();
  bool IsPaused() const;
  // Playing and not yet at the end of the sound.
  bool IsPlaying() const;
  void SetGain(float gain);

  // Refills the processed buffers; called by the device.
  void Pump();

private:
  PAudioStream() = default;
  bool FillBuffer(unsigned buffer);
  // With the lock held.
  void Unpause();

  static constexpr int kBuffers = 4;
  static constexpr int kFramesPerBuffer = 4096;

  mutable std::mutex lock_;
  std::unique_ptr<PAudioDecoder> decoder_;
  unsigned source_ = 0;
  unsigned buffers_[kBuffers] = {};
  bool loop_ = false;
  bool playing_ = false;
  bool ended_ = false;
  bool paused_ = false;
};
