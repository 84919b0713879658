#pragma once

#include "Render/CPMeshFile.h"
#include "Render/CPMeshVertex.h"
#include "core/CPManagedObject.h"
#include "world/CPMath.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// A vertex-animation clip: complete meshes played at a fixed frame rate,
// shared between objects by key (node name + "&" + clip file name).
class CPAnimation : public CPManagedObject {
public:
  struct Frame {
    std::vector<CPMeshVertex> vertices;
    std::vector<std::uint16_t> indices;
    std::int32_t number = 0;
  };

  explicit CPAnimation(const std::string &key);
  ~CPAnimation() override;

  std::uint32_t GetMemorySize() const override { return sizeof(CPAnimation); }
  std::string GetTypeName() const override { return "CPAnimation"; }

  // Takes the frames of the file's clip the first time, every vertex
  // coloured `diffuse`; a clip already loaded keeps what it has.
  void Load(CPClipData &&data, std::uint32_t diffuse);

  const std::string &GetKey() const { return key_; }
  bool IsLoaded() const { return loaded_; }
  float GetLength() const { return length_; }
  float GetFrameDuration() const { return frameDuration_; }
  std::int32_t GetFrameCount() const { return static_cast<std::int32_t>(frames_.size()); }
  const Frame &GetFrame(std::int32_t i) const { return frames_[static_cast<std::size_t>(i)]; }
  const CPVector3 &GetMin() const { return min_; }
  const CPVector3 &GetMax() const { return max_; }

  // The frame index shown e seconds into play, wrapped into the clip.
  std::int32_t FrameIndexAt(double e) const;

private:
  std::string key_;
  bool loaded_ = false;
  float length_ = 0;
  float frameDuration_ = 0;
  std::vector<Frame> frames_;
  CPVector3 min_{5000000.0f};
  CPVector3 max_{-500000.0f, -5000000.0f, -500000.0f};
};

// Finds clips by key; the map does not hold them.
class CPAnimationManager : public CPManagedObject {
public:
  CPAnimationManager();
  ~CPAnimationManager() override;

  std::uint32_t GetMemorySize() const override { return sizeof(CPAnimationManager); }
  std::string GetTypeName() const override { return "CPAnimationManager"; }

  static CPAnimationManager *Instance() { return instance_; }

  // The clip of the key, created when new; the data load it unless it is
  // loaded already.
  CPAnimation *GetClip(const std::string &key, CPClipData &&data, std::uint32_t diffuse);
  CPAnimation *Find(const std::string &key) const;

  void Enter(CPAnimation *clip);
  void Leave(CPAnimation *clip);

private:
  static CPAnimationManager *instance_;
  std::unordered_map<std::string, CPAnimation *> clips_;
};
