#pragma once

#include "platform/gfx/PGfxDevice.h"

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

// Small pieces for drawing test scenes.
struct MeshVertex {
  float x, y, z, nx, ny, nz;
  std::uint32_t diffuse, specular;
  float u0, v0, u1, v1;
};
static_assert(sizeof(MeshVertex) == 48);

struct ScreenVertex {
  float x, y, z, rhw;
  std::uint32_t diffuse;
  float u, v;
};
static_assert(sizeof(ScreenVertex) == 28);

inline PGfxMatrix FromGlm(const glm::mat4 &g) {
  PGfxMatrix m;
  std::memcpy(&m.m[0][0], &g[0][0], 64);
  return m;
}

// A camera as the engine sets one: left-handed, depth 0..1.
inline void LookAt(PGfxDevice &device, glm::vec3 eye, glm::vec3 target, float aspect) {
  device.SetTransform(PGfxTransform::View, FromGlm(glm::lookAtLH(eye, target, glm::vec3(0, 0, 1))));
  device.SetTransform(PGfxTransform::Projection,
                      FromGlm(glm::perspectiveLH_ZO(1.0995574f, aspect, 0.1f, 1000.0f)));
}

// A texture of w x h pixels given as 0xAARRGGBB, row by row from the top.
inline std::unique_ptr<PGfxTexture> MakeTexture(PGfxDevice &device, std::uint32_t w, std::uint32_t h,
                                                std::initializer_list<std::uint32_t> pixels,
                                                PGfxFormat format = PGfxFormat::A8R8G8B8) {
  std::unique_ptr<PGfxTexture> texture;
  if (FAILED(device.CreateTexture(w, h, 1, 0, format, &texture)))
    return nullptr;
  PGfxLockedRect rect;
  texture->LockRect(0, &rect, 0);
  std::size_t i = 0;
  for (std::uint32_t p : pixels) {
    auto *row = static_cast<std::uint8_t *>(rect.bits) + (i / w) * rect.pitch;
    std::memcpy(row + (i % w) * 4, &p, 4);
    ++i;
  }
  texture->UnlockRect(0);
  return texture;
}

// A screen-space quad from (x0, y0) to (x1, y1), as a triangle strip.
inline std::vector<ScreenVertex> ScreenQuad(float x0, float y0, float x1, float y1, std::uint32_t colour,
                                            float z = 0.5f) {
  return {{x0, y0, z, 1, colour, 0, 0}, {x1, y0, z, 1, colour, 1, 0}, {x0, y1, z, 1, colour, 0, 1},
          {x1, y1, z, 1, colour, 1, 1}};
}

inline HRESULT DrawScreenQuad(PGfxDevice &device, const std::vector<ScreenVertex> &quad) {
  device.SetFVF(kPGfxFvfScreen);
  return device.DrawPrimitiveUP(PGfxPrimitive::TriangleStrip, 2, quad.data(), sizeof(ScreenVertex));
}
