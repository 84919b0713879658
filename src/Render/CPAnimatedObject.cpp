/*
 * Plays vertex-animation clips on one game object and writes the current frame into the renderer's
 * batch. Start picks a named clip and records start time, speed, loop limit and report frame;
 * FrameNow maps elapsed game time times speed to a frame of that clip. FillBuffers advances
 * playback: it detects a wrap when the frame number goes down, counts passes, holds the
 * next-to-last frame once the loop limit is reached, and posts script notifications. The size
 * queries go through NextFrame, which predicts the same choice without changing state, so sizes
 * asked before FillBuffers match what it then writes.
 */
#include "Render/CPAnimatedObject.h"

#include "Render/CPMaterial.h"
#include "core/CPKernel.h"
#include "world/CPGameObject.h"

#include <cstdint>
#include <string>

double AnimationTime() {
  CPKernel *kernel = CPKernel::Instance();
  return kernel ? kernel->GetGameTime() : 0.0;
}

CPAnimatedObject::CPAnimatedObject(CPGameObject *owner) : owner_(owner) {}

CPAnimatedObject::~CPAnimatedObject() = default;

// A clip added under an existing name replaces the old one.
void CPAnimatedObject::AddClip(const std::string &name, CPAnimation *clip) { clips_[name] = clip; }

CPAnimation *CPAnimatedObject::GetClip(const std::string &name) const {
  auto it = clips_.find(name);
  return it == clips_.end() ? nullptr : it->second.Get();
}

void CPAnimatedObject::AddVertexEffect(CPVertexEffect *effect) {
  effects_.emplace_back(effect);
  // hasEffects_ lets Start and FillBuffers skip the effect loop; nothing here clears it.
  hasEffects_ = true;
}

void CPAnimatedObject::SetRenderMaterial(CPMaterial *material) { material_ = material; }

CPMaterial *CPAnimatedObject::GetRenderMaterial() const { return static_cast<CPMaterial *>(material_.Get()); }

// Copies the clips and playback state, but not the owner, material, vertex effects or the current
// frame pointer.
void CPAnimatedObject::CopyFrom(const CPAnimatedObject &other) {
  clips_ = other.clips_;
  currentClip_ = other.currentClip_;
  currentClipName_ = other.currentClipName_;
  startTime_ = other.startTime_;
  loopLimit_ = other.loopLimit_;
  passCount_ = other.passCount_;
  reportedFrame_ = other.reportedFrame_;
  reportFrame_ = other.reportFrame_;
  speed_ = other.speed_;
  stopped_ = other.stopped_;
  scriptTarget_ = other.scriptTarget_;
}

// Each vertex effect is cloned, so the copy never shares one; clips and material are shared
// through their smart pointers.
CPVisual *CPAnimatedObject::Clone(CPGameObject *newOwner) const {
  auto *copy = new CPAnimatedObject(newOwner);
  copy->CopyFrom(*this);
  copy->material_ = material_;
  for (const auto &effect : effects_)
    copy->AddVertexEffect(effect->Clone());
  return copy;
}

bool CPAnimatedObject::Start(const CPAnimationRequest &request, bool force) {
  CPAnimation *clip = GetClip(request.clip);
  if (!clip)
    return false;
  // Without force, asking for the clip already playing leaves timing and pass count untouched and
  // still reports success.
  if (!force && request.clip == currentClipName_)
    return true;
  currentClipName_ = request.clip;
  currentClip_ = clip;
  // A positive startOffset puts the start in the future, so elapsed time is negative at first and
  // FrameIndexAt clamps it to frame 0.
  startTime_ = AnimationTime() + request.startOffset;
  loopLimit_ = request.loopLimit;
  passCount_ = 0;
  // With currentFrame_ null, the first FillBuffers cannot count a wrap, and the report frame can
  // fire again.
  reportedFrame_ = -1;
  reportFrame_ = request.reportFrame;
  speed_ = request.speed;
  currentFrame_ = nullptr;
  scriptTarget_ = request.target;
  stopped_ = false;
  if (hasEffects_)
    for (auto &effect : effects_)
      effect->Reset();
  return true;
}

void CPAnimatedObject::StartClip(const std::string &clip, bool restart) {
  CPAnimationRequest request;
  request.clip = clip;
  // restart is passed as force, so false keeps an already-playing clip of that name running.
  Start(request, restart);
}

const CPAnimation::Frame *CPAnimatedObject::FrameNow() const {
  CPAnimation *clip = currentClip_.Get();
  if (!clip || clip->GetFrameCount() == 0)
    return nullptr;
  // Example: 1.5 s after start at speed 2, the clip is asked for the frame at 3 s.
  return &clip->GetFrame(clip->FrameIndexAt((AnimationTime() - startTime_) * speed_));
}

// The frame the next FillBuffers writes: the held one once stopped, the
// next-to-last when this wrap ends play, else the frame of now.
const CPAnimation::Frame *CPAnimatedObject::NextFrame() const {
  if (stopped_)
    return currentFrame_;
  const CPAnimation::Frame *now = FrameNow();
  // A frame number lower than the last one written means a wrap; if that wrap ends the final pass,
  // for example loopLimit 2 with passCount 1, the held next-to-last frame is returned, just as
  // FillBuffers will choose.
  if (now && currentFrame_ && now->number < currentFrame_->number && loopLimit_ > 0 && passCount_ + 1 >= loopLimit_)
    return &currentClip_->GetFrame(std::max(0, currentClip_->GetFrameCount() - 2));
  return now;
}

std::uint32_t CPAnimatedObject::GetVertexCount() const {
  const CPAnimation::Frame *frame = NextFrame();
  return frame ? static_cast<std::uint32_t>(frame->vertices.size()) : 0;
}

std::uint32_t CPAnimatedObject::GetIndexCount() const {
  const CPAnimation::Frame *frame = NextFrame();
  return frame ? static_cast<std::uint32_t>(frame->indices.size()) : 0;
}

void CPAnimatedObject::Notify(const char *command) const {
  CPGameObject *target = scriptTarget_.Get();
  // Posts only to a target that is still live; the target's address, as an integer string, is the
  // command's argument.
  if (target && CPManagedObject::IsLive(target))
    target->PostToScript(command, std::to_string(reinterpret_cast<std::intptr_t>(target)));
}

void CPAnimatedObject::FillBuffers(CPMeshVertex *vertices, std::uint16_t *indices, int base) {
  if (!stopped_) {
    const CPAnimation::Frame *now = FrameNow();
    // Wrap: the frame number fell since the last write, for example frame 0 after frame 9 of a
    // 10-frame clip.
    if (now && currentFrame_ && now->number < currentFrame_->number) {
      // Clearing reportedFrame_ lets each pass report again.
      reportedFrame_ = -1;
      ++passCount_;
      // With loopLimit 2, the second wrap stops play; a loopLimit of 0 or less never stops.
      if (loopLimit_ > 0 && passCount_ >= loopLimit_) {
        stopped_ = true;
        CPAnimation *clip = currentClip_.Get();
        // The next-to-last frame stays on show.
        currentFrame_ = &clip->GetFrame(std::max(0, clip->GetFrameCount() - 2));
        Notify("animation_stopped");
        // Clearing the name lets a non-forced Start of the same clip restart it.
        currentClipName_.clear();
      }
    }
    if (!stopped_)
      currentFrame_ = now;
  }
  const CPAnimation::Frame *frame = currentFrame_;
  if (!frame)
    return;
  // Reports once per pass, on the first written frame at or past reportFrame_; the >= still
  // catches it when a large time step skips the exact frame.
  if (reportFrame_ >= 0 && reportedFrame_ < 0 && frame->number >= reportFrame_) {
    reportedFrame_ = frame->number;
    Notify("animation_report");
  }
  // Positions get the full world transform and normals its part without translation; with no owner
  // the frame stays in model space.
  const CPMatrix world = owner_ ? owner_->GetWorldTransform() : cpm::Identity();
  const std::size_t n = frame->vertices.size();
  for (std::size_t i = 0; i < n; ++i) {
    const CPMeshVertex &s = frame->vertices[i];
    CPMeshVertex &d = vertices[i];
    d = s;
    const CPVector3 p = cpm::TransformCoord(CPVector3(s.x, s.y, s.z), world);
    const CPVector3 nrm = cpm::TransformNormal(CPVector3(s.nx, s.ny, s.nz), world);
    d.x = p.x, d.y = p.y, d.z = p.z;
    d.nx = nrm.x, d.ny = nrm.y, d.nz = nrm.z;
  }
  // Effects work in place on the world-space vertices just written.
  if (hasEffects_)
    for (auto &effect : effects_)
      effect->Apply(vertices, vertices, static_cast<int>(n));
  // A negative determinant mirrors the mesh and reverses triangle winding, so swapping the last
  // two indices of each triangle restores the original facing.
  const bool mirrored = glm::determinant(glm::mat3(world)) < 0;
  const std::size_t m = frame->indices.size();
  // base shifts indices to where this visual's vertices start in the shared batch; the sum is cast
  // to 16 bits.
  for (std::size_t i = 0; i < m; ++i)
    indices[i] = static_cast<std::uint16_t>(frame->indices[i] + base);
  if (mirrored)
    for (std::size_t i = 0; i + 2 < m; i += 3)
      std::swap(indices[i + 1], indices[i + 2]);
}

// Recurses through every child whatever its kind; only animated-mesh nodes whose visual is a
// CPAnimatedObject are started.
void StartAnimation(CPGameObject *object, const CPAnimationRequest &request, bool force) {
  if (!object)
    return;
  if (object->GetKind() == CPGameObject::kAnimatedMesh)
    if (auto *visual = dynamic_cast<CPAnimatedObject *>(object->GetVisual()))
      visual->Start(request, force);
  for (std::size_t i = 0; i < object->GetChildCount(); ++i)
    StartAnimation(object->GetChild(i), request, force);
}
