#pragma once

#include "Render/CPMeshVertex.h"

#include <string>
#include <vector>

// Rewrites texture coordinates or colours of vertices on their way into a
// render batch: scrolling, flip-book, flicker, fade and environment mapping.
class CPVertexEffect {
public:
  virtual void Update(float dt) = 0;
  virtual ~CPVertexEffect() = default;
  // Source and destination may be the same array.
  virtual void Apply(CPMeshVertex *destination, const CPMeshVertex *source, int count) = 0;
  // Same parameters and same current state.
  virtual CPVertexEffect *Clone() const = 0;
  virtual void Reset() {}
};

// "anim", "flick", "movingtex", "fade" or "environment" (any case) with the
// right number of numeric parameters; null otherwise.
CPVertexEffect *CreateVertexEffect(const std::string &kind, const std::vector<std::string> &parameters);
