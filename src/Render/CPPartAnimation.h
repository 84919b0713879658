#pragma once

#include "Render/CPKeyframeFile.h"
#include "world/CPMath.h"
#include "world/CPObjectAnimation.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class CPGameObject;

// One track of a keyframe file: a task that moves its target along the key
// matrices, segment by segment. The segment from the next-to-last key to the
// last is never played: reaching it ends (or restarts) the track.
class CPPartAnimation : public CPObjectAnimation {
public:
  explicit CPPartAnimation(const std::vector<CPKeyframe> &keys);

  std::uint32_t GetMemorySize() const override { return sizeof(CPPartAnimation); }
  std::string GetTypeName() const override { return "CPPartAnimation"; }
  int GetType() const override { return type; }

  void Update() override;
  CPObjectAnimation *CopyFor(CPGameObject *target) const override;

  void SetTarget(CPGameObject *target) { target_ = target; }
  CPGameObject *GetTarget() const { return target_; }
  void SetLoop(bool loop) { loop_ = loop; }
  std::int32_t GetSegment() const { return index_; }
  const std::vector<CPMatrix> &Keys() const { return keys_; }

  // The key's 12 stored floats as a matrix.
  static CPMatrix KeyMatrix(const CPKeyframe &key);

private:
  void Ended();

  std::vector<CPMatrix> keys_;
  std::vector<float> durations_;
  CPGameObject *target_ = nullptr;
  float elapsed_ = 0;
  std::int32_t index_ = 0;
  bool loop_ = false;
};

// Reads "Data\Animations\" + file name into tracks by part name (a later
// track of the same name replaces an earlier one). Unreadable or damaged
// files give no tracks, with a line in the log.
std::map<std::string, std::unique_ptr<CPPartAnimation>> ReadKeyframeFile(const std::string &fileName);
