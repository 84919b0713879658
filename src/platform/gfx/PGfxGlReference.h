#pragma once

#include "platform/gfx/PGfxImage.h"
#include "platform/gfx/PGfxTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Vertices already sorted into batches, one texture each: what a frame draws
// once the renderer has done its work.
struct PGfxReferenceBatch {
  std::vector<std::uint8_t> vertices; // mesh vertices, 48 bytes each
  std::vector<std::uint16_t> indices; // triangle list
  std::uint32_t textureWidth = 0, textureHeight = 0;
  std::vector<std::uint8_t> textureBgra; // A8R8G8B8 rows, top-down
};

// The same batches drawn by a plain GL loop on its own offscreen context, with
// no device in between: the floor that device and renderer frames are
// measured against. Texture times vertex colour, no lights, depth test on.
class PGfxGlReferenceLoop {
public:
  virtual ~PGfxGlReferenceLoop() = default;
  // Null with the reason in `error` when there is no offscreen OpenGL.
  static std::unique_ptr<PGfxGlReferenceLoop> Create(std::uint32_t width, std::uint32_t height,
                                                     const PGfxMatrix &viewProjection,
                                                     const std::vector<PGfxReferenceBatch> &batches,
                                                     std::string *error);
  // Clears to black, draws every batch and reads the frame back.
  virtual void DrawFrame(PGfxImage *frame) = 0;
};
