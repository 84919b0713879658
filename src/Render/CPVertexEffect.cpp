/*
 * Implements the vertex effects that CreateVertexEffect builds from a kind and numeric strings.
 * Stepped effects advance by the kernel's frame time on every Apply, then copy and change each
 * vertex, so applying one effect twice in a frame advances it twice. The environment effect keeps
 * no time. Clone copies parameters and current state through the copy constructor.
 */
#include "Render/CPVertexEffect.h"

#include "core/CPKernel.h"
#include "core/CPStringUtils.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// The engine's frame step, the value scripts read with GetDeltaTime.
float FrameTime() {
  // Without a kernel the step is 0, so the effects stand still.
  CPKernel *kernel = CPKernel::Instance();
  return kernel ? kernel->GetFrameTime() : 0.0f;
}

// memmove is used because source and destination may overlap; the same pointer or a count of 0 or
// less copies nothing.
void Copy(CPMeshVertex *destination, const CPMeshVertex *source, int count) {
  if (destination != source && count > 0)
    std::memmove(destination, source, sizeof(CPMeshVertex) * static_cast<std::size_t>(count));
}

// Applies once per application: the step comes first, then the vertices.
class CPSteppedEffect : public CPVertexEffect {
public:
  void Apply(CPMeshVertex *destination, const CPMeshVertex *source, int count) override {
    Update(FrameTime());
    Copy(destination, source, count);
    for (int i = 0; i < count; ++i)
      Change(destination[i]);
  }

protected:
  virtual void Change(CPMeshVertex &v) const = 0;
};

class CPAnimEffect : public CPSteppedEffect {
public:
  CPAnimEffect(int columns, int rows, float fps) : columns_(columns), rows_(rows), fps_(fps) {}
  // The cell is floor(time * fps) modulo columns * rows. For example, 4 by 2 cells at 10 fps after
  // 1.25 s is frame 12, so cell 4, column 0, row 1. A negative frame gives a negative remainder,
  // and adding the cell count brings it back into range.
  void Update(float dt) override {
    time_ += dt;
    const long cells = static_cast<long>(columns_) * rows_;
    const double frame = std::floor(static_cast<double>(time_) * fps_);
    cell_ = cells > 0 && std::isfinite(frame) ? static_cast<long>(std::fmod(frame, static_cast<double>(cells))) : 0;
    if (cell_ < 0)
      cell_ += cells;
  }
  CPVertexEffect *Clone() const override { return new CPAnimEffect(*this); }

protected:
  // Maps a coordinate in [0, 1] into the current cell: with 4 columns, u 1 in column 0 becomes
  // 0.25.
  void Change(CPMeshVertex &v) const override {
    if (columns_ == 0 || rows_ == 0)
      return;
    const float originU = static_cast<float>(cell_ % columns_) / static_cast<float>(columns_);
    const float originV = static_cast<float>(cell_ / columns_) / static_cast<float>(rows_);
    v.u0 = originU + v.u0 / static_cast<float>(columns_);
    v.v0 = originV + v.v0 / static_cast<float>(rows_);
  }

private:
  int columns_, rows_;
  float fps_;
  float time_ = 0.0f;
  long cell_ = 0;
};

class CPFlickEffect : public CPSteppedEffect {
public:
  // The amplitude is half the range and middle is its centre: low 100 and high 200 give 50 and
  // 150, so the value swings between 100 and 200. The phase starts at rand(), so separately made
  // effects flicker out of step, while clones share their phase.
  CPFlickEffect(float frequency, int low, int high)
      : frequency_(frequency), amplitude_(static_cast<float>(high - low) / 2.0f),
        middle_(static_cast<int>(static_cast<float>(low) + amplitude_)),
        phase_(static_cast<float>(std::rand())) {}
  void Update(float dt) override {
    phase_ += dt;
    value_ = static_cast<int>(std::sin(phase_ * frequency_) * amplitude_ + static_cast<float>(middle_));
  }
  CPVertexEffect *Clone() const override { return new CPFlickEffect(*this); }

protected:
  void Change(CPMeshVertex &v) const override {
    // Alpha is scaled by value / 255 and RGB is forced to white: alpha 255 with value 150 becomes
    // 150.
    const int alpha = static_cast<int>(v.diffuse >> 24) * value_ / 255;
    v.diffuse = (static_cast<std::uint32_t>(alpha) << 24) | 0x00FFFFFFu;
  }

private:
  float frequency_, amplitude_;
  int middle_;
  float phase_;
  int value_ = 0;
};

// Brought into [0, 1] by whole steps: above 1 down to at most 1, below 0 up
// to at least 0.
float Wrap(float x) {
  // A value that is not finite gives 0. Otherwise 2.3 becomes 0.3, 1 stays 1, -0.4 becomes 0.6 and
  // -2 becomes 0.
  if (!std::isfinite(x))
    return 0.0f;
  if (x > 1.0f)
    x -= std::ceil(x - 1.0f);
  else if (x < 0.0f)
    x += std::ceil(-x);
  return x;
}

class CPMovingTexEffect : public CPSteppedEffect {
public:
  CPMovingTexEffect(float uSpeed, float vSpeed) : uSpeed_(uSpeed), vSpeed_(vSpeed) {
    const float r = static_cast<float>(std::rand());
    u_ = r * uSpeed;
    v_ = r * vSpeed;
  }
  void Update(float dt) override {
    u_ = Wrap(u_ + dt * uSpeed_);
    v_ = Wrap(v_ + dt * vSpeed_);
  }
  CPVertexEffect *Clone() const override { return new CPMovingTexEffect(*this); }

protected:
  void Change(CPMeshVertex &v) const override {
    v.u0 += u_;
    v.v0 += v_;
  }

private:
  float uSpeed_, vSpeed_;
  float u_, v_;
};

class CPFadeEffect : public CPSteppedEffect {
public:
  explicit CPFadeEffect(float speed) : speed_(speed) {}
  // Alpha falls from 255 by speed per second and stops at 0, so at speed 510 it is gone after 0.5
  // s; Reset brings it back.
  void Update(float dt) override {
    alpha_ -= dt * speed_;
    if (alpha_ < 0.0f)
      alpha_ = 0.0f;
  }
  CPVertexEffect *Clone() const override { return new CPFadeEffect(*this); }
  void Reset() override { alpha_ = 255.0f; }

protected:
  void Change(CPMeshVertex &v) const override {
    // Unlike flick, this replaces the vertex's own colour and alpha instead of scaling them.
    v.diffuse = (static_cast<std::uint32_t>(static_cast<int>(alpha_)) << 24) | 0x00FFFFFFu;
  }

private:
  float speed_;
  float alpha_ = 255.0f;
};

class CPEnvironmentEffect : public CPVertexEffect {
public:
  explicit CPEnvironmentEffect(float scale) : scale_(scale) {}
  void Update(float) override {}
  // Only u1 and v1 are written; positions, normals and the first coordinates pass through.
  void Apply(CPMeshVertex *destination, const CPMeshVertex *source, int count) override {
    Copy(destination, source, count);
    for (int i = 0; i < count; ++i) {
      CPMeshVertex &v = destination[i];
      v.u1 = v.x / scale_ + v.nx * 0.5f;
      v.v1 = v.y / scale_ + v.ny * 0.5f;
    }
  }
  CPVertexEffect *Clone() const override { return new CPEnvironmentEffect(*this); }

private:
  float scale_;
};

} // namespace

// Every parameter must pass IsNumber before any is parsed. Integer parameters go through atoi, so
// "2.5" gives 2. ("Anim", {"4", "2", "10"}) gives a 4 by 2 flip-book at 10 fps, and the caller
// owns the result.
CPVertexEffect *CreateVertexEffect(const std::string &kind, const std::vector<std::string> &parameters) {
  for (const std::string &p : parameters)
    if (!IsNumber(p))
      return nullptr;
  auto i = [&](std::size_t n) { return std::atoi(parameters[n].c_str()); };
  auto f = [&](std::size_t n) { return static_cast<float>(std::atof(parameters[n].c_str())); };
  const std::string k = Lowered(kind);
  const std::size_t n = parameters.size();
  if (k == "anim" && n == 3)
    return new CPAnimEffect(i(0), i(1), f(2));
  if (k == "flick" && n == 3)
    return new CPFlickEffect(f(0), i(1), i(2));
  if (k == "movingtex" && n == 2)
    return new CPMovingTexEffect(f(0), f(1));
  if (k == "fade" && n == 1)
    return new CPFadeEffect(f(0));
  if (k == "environment" && n == 1)
    return new CPEnvironmentEffect(f(0));
  return nullptr;
}
