/*
 * Test doubles for the world tests: a task that counts its updates, a visual that records
 * transform, clip and material calls and can own such a task, an animation whose copy remembers
 * its target, and a bare managed object used as a material. Each double records into its own
 * public fields, which the tests read directly.
 */
#pragma once

#include "core/CPTaskBase.h"
#include "world/CPGameObject.h"
#include "world/CPObjectAnimation.h"
#include "world/CPVisual.h"

#include <string>
#include <vector>

// A task that counts its updates.
class CountingTask : public CPTaskBase {
public:
  std::uint32_t GetMemorySize() const override { return sizeof(CountingTask); }
  std::string GetTypeName() const override { return "CountingTask"; }
  void Update() override { ++updates; }
  int GetType() const override { return type; }
  int updates = 0;
};

// A visual that records what its object asks of it; with a task it stands
// for a particle system.
class FakeVisual : public CPVisual {
public:
  // runsAsTask decides whether GetTask hands out the embedded counting task or null.
  explicit FakeVisual(bool runsAsTask = false) : hasTask(runsAsTask) {}
  std::uint32_t GetMemorySize() const override { return sizeof(FakeVisual); }
  std::string GetTypeName() const override { return "FakeVisual"; }
  // The clone copies the vertex count and the task choice, but not the material, clips or
  // transform count, and is marked cloned so tests can tell it from the original.
  CPVisual *Clone(CPGameObject *) const override {
    auto *copy = new FakeVisual(hasTask);
    copy->vertices = vertices;
    copy->cloned = true;
    return copy;
  }
  std::uint32_t GetVertexCount() const override { return vertices; }
  // Two indices per vertex: 4 vertices report 8 indices, which the branch tests' totals rely on.
  std::uint32_t GetIndexCount() const override { return vertices * 2; }
  CPManagedObject *GetMaterial() const override { return material; }
  void SetMaterial(CPManagedObject *m) override { material = m; }
  void SetWorldTransform(const CPMatrix &m) override {
    world = m;
    ++transforms;
  }
  void StartClip(const std::string &clip, bool) override { clips.push_back(clip); }
  CPTaskBase *GetTask() override { return hasTask ? &task : nullptr; }

  bool hasTask;
  bool cloned = false;
  std::uint32_t vertices = 0;
  CPManagedObject *material = nullptr;
  CPMatrix world{1.0f};
  // Counts SetWorldTransform calls, so tests can see whether a transform update reached the
  // visual.
  int transforms = 0;
  std::vector<std::string> clips;
  CountingTask task;
};

class FakeAnimation : public CPObjectAnimation {
public:
  std::uint32_t GetMemorySize() const override { return sizeof(FakeAnimation); }
  std::string GetTypeName() const override { return "FakeAnimation"; }
  void Update() override {}
  int GetType() const override { return type; }
  // The copy is bound to t, so tests can check that a copied object's animation points at the
  // copy.
  CPObjectAnimation *CopyFor(CPGameObject *t) const override {
    auto *copy = new FakeAnimation;
    copy->target = t;
    return copy;
  }
  CPGameObject *target = nullptr;
};

// A material stand-in: any managed object.
class FakeMaterial : public CPManagedObject {
public:
  std::uint32_t GetMemorySize() const override { return sizeof(FakeMaterial); }
  std::string GetTypeName() const override { return "FakeMaterial"; }
};
