#pragma once

#include "Render/CPAnimation.h"
#include "Render/CPRenderVisual.h"
#include "Render/CPVertexEffect.h"
#include "core/CPSmartPointer.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class CPGameObject;

// What a start asks for: the clip, how fast, how many passes (≤ 0 endless),
// who hears of the end, the frame to report (< 0: none) and how long after
// now play begins.
struct CPAnimationRequest {
  std::string clip;
  float speed = 1.0f;
  std::int32_t loopLimit = 0;
  CPGameObject *target = nullptr;
  std::int32_t reportFrame = -1;
  float startOffset = 0.0f;
};

// The visual of a vertex-animated node: named clips, one of them playing,
// its current frame written into the batch in the owner's world space.
class CPAnimatedObject : public CPRenderVisual {
public:
  explicit CPAnimatedObject(CPGameObject *owner = nullptr);
  ~CPAnimatedObject() override;

  std::uint32_t GetMemorySize() const override { return sizeof(CPAnimatedObject); }
  std::string GetTypeName() const override { return "CPAnimatedObject"; }

  std::uint32_t GetVertexCount() const override;
  std::uint32_t GetIndexCount() const override;
  void FillBuffers(CPMeshVertex *vertices, std::uint16_t *indices, int base) override;
  CPMaterial *GetRenderMaterial() const override;
  CPVisual *Clone(CPGameObject *newOwner) const override;
  void StartClip(const std::string &clip, bool restart) override;

  void SetOwner(CPGameObject *owner) { owner_ = owner; }
  CPGameObject *GetOwner() const { return owner_; }
  void AddClip(const std::string &name, CPAnimation *clip);
  CPAnimation *GetClip(const std::string &name) const;
  // Clips, current clip, timing and script target of another object.
  void CopyFrom(const CPAnimatedObject &other);
  // The part of a start that concerns this visual; false when it has no
  // clip of that name.
  bool Start(const CPAnimationRequest &request, bool force);
  void AddVertexEffect(CPVertexEffect *effect);

  bool IsStopped() const { return stopped_; }
  const std::string &GetCurrentClipName() const { return currentClipName_; }
  CPAnimation *GetCurrentClip() const { return currentClip_.Get(); }
  std::int32_t GetPassCount() const { return passCount_; }
  // The frame number last written; -1 before the first.
  std::int32_t GetCurrentFrameNumber() const { return currentFrame_ ? currentFrame_->number : -1; }

protected:
  void SetRenderMaterial(CPMaterial *material) override;

private:
  const CPAnimation::Frame *FrameNow() const;
  const CPAnimation::Frame *NextFrame() const;
  void Notify(const char *command) const;

  CPGameObject *owner_;
  CPSmartPointer<CPManagedObject> material_;
  std::unordered_map<std::string, CPSmartPointer<CPAnimation>> clips_;
  CPSmartPointer<CPAnimation> currentClip_;
  double startTime_ = 0;
  std::int32_t loopLimit_ = 0;
  std::int32_t passCount_ = 0;
  std::int32_t reportedFrame_ = -1;
  std::int32_t reportFrame_ = -1;
  float speed_ = 1.0f;
  CPSmartPointer<CPGameObject> scriptTarget_;
  const CPAnimation::Frame *currentFrame_ = nullptr;
  bool stopped_ = false;
  std::string currentClipName_;
  bool hasEffects_ = false;
  std::vector<std::unique_ptr<CPVertexEffect>> effects_;
};

// Starts the clip on the object and on every descendant that has it.
void StartAnimation(CPGameObject *object, const CPAnimationRequest &request, bool force);

// The game clock that clips play by.
double AnimationTime();
