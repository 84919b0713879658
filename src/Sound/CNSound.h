#pragma once

#include "core/CPManagedObject.h"
#include "core/CPResult.h"
#include "platform/audio/PAudioBuffer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class PWaveFile;

// The volume curve shared by sounds, music and video sound: a volume from 0
// to 1 in hundredths of a decibel, -7000 * (1 - v)^4 truncated.
int VolumeToMillibels(float volume);
float VolumeToGain(float volume);

// The 3-D parameters of a positioned sound, as the engine reads and writes
// them as one block.
struct CNSound3DParams {
  PAudioVector position;
  PAudioVector velocity;
  std::uint32_t insideConeAngle = 360;
  std::uint32_t outsideConeAngle = 360;
  PAudioVector coneOrientation{0.0f, 0.0f, 1.0f};
  std::int32_t coneOutsideVolume = 0;
  float minDistance = 1.0f;
  float maxDistance = 1000.0f;
  std::uint32_t mode = 0; // 0 normal
};

// One sound effect from a WAVE file, in its own buffer, optionally positioned.
class CNSound : public CPManagedObject {
public:
  static constexpr int kPlain = 0;
  static constexpr int k3D = 1;
  // Play flag: repeat until stopped.
  static constexpr std::uint32_t kLooping = 1;

  // Loads the game path (e.g. "Data\Sounds\shot.wav") on the current device.
  // A file that cannot be read or decoded leaves the sound uncreated, with a
  // line in the log naming the file.
  CNSound(const std::string &path, int mode);
  ~CNSound() override;

  std::uint32_t GetMemorySize() const override;
  std::string GetTypeName() const override { return "CNSound_" + path_; }

  bool IsCreated() const { return created_; }
  int GetMode() const { return mode_; }
  const std::string &GetPath() const { return path_; }
  int GetFrequency() const { return frequency_; }
  std::size_t GetDataSize() const { return dataSize_; }
  const PAudioFormat *GetFormat() const;
  // The buffer's samples as last filled.
  const std::vector<std::uint8_t> &GetSamples() const { return samples_; }

  HRESULT Play(std::uint32_t priority, std::uint32_t flags);
  HRESULT Stop();
  HRESULT Rewind();
  bool IsPlaying() const;
  HRESULT SetFrequencyScale(float factor);

  // The global effects volume on this sound.
  void ApplyVolume();
  // An individual volume on this sound, through the same curve.
  void SetVolume(float volume);

  // Fills the buffer from the start of the file: without loop the rest of a
  // short read is silence, with loop the data repeats until the buffer is full.
  HRESULT Refill(bool loop);

  bool Get3DParams(CNSound3DParams &params) const;
  bool Set3DParams(const CNSound3DParams &params);

  // Every created sound, in creation order.
  static const std::vector<CNSound *> &List();
  // The volume every sound plays at: 0 until the first SetEffectsVolume.
  static float GetEffectsVolume();
  static void SetEffectsVolume(float volume);

private:
  std::unique_ptr<PAudioBuffer> buffer_;
  std::size_t dataSize_ = 0;
  std::unique_ptr<PWaveFile> reader_;
  int mode_ = kPlain;
  int frequency_ = 0;
  std::string path_;
  bool created_ = false;
  CNSound3DParams params_;
  std::vector<std::uint8_t> samples_;
};
