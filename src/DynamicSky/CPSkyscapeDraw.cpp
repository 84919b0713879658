// The sky's picture: a dome coloured from the keyframe's gradient with the
// sun's glow over it, the cloud layers' billboards and the volume clouds'
// puffs, all behind the world.
#include "DynamicSky/CPSkyscape.h"

#include "Render/CPBillboard.h"
#include "platform/gfx/PGfxDevice.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr float kPi = 3.14159265f;
// The sky is drawn with the camera's projection pushed out this far, so
// clouds beyond the world's far plane still show.
constexpr float kSkyFar = 100000.0f;
// The dome closes below the horizon in the horizon's colour, so no edge
// shows where the world has no ground.
constexpr float kBelowHorizon = -1.0f;

// Copies the 16 floats as they lie in memory, so both matrix types must share one layout.
CPMatrix FromGfx(const PGfxMatrix &m) {
  CPMatrix out;
  std::memcpy(&out[0][0], m.m, sizeof m.m);
  return out;
}

std::uint32_t Colour(const CPVector3 &c, float alpha) {
  // Channels are 0 … 1 and round to the nearest byte: 0.5 gives 128.
  const auto byte = [](float x) { return static_cast<std::uint32_t>(std::clamp(x, 0.0f, 1.0f) * 255.0f + 0.5f); };
  return (byte(alpha) << 24) | (byte(c.r) << 16) | (byte(c.g) << 8) | byte(c.b);
}

// The gradient at height t (0 the horizon, 1 the zenith), 0 … 255.
CPVector3 GradientAt(const std::vector<CPVector3> &points, const CPVector3 &none, float t) {
  // With no points, the fallback colour is used; Draw passes the fog colour.
  if (points.empty())
    return none;
  if (points.size() == 1)
    return points[0];
  // For three points at t = 0.75, x is 1.5, i is 1 and s is 0.5, the midpoint of points 1 and 2.
  // At t = 1, i is capped at 1 and s is 1, giving the last point. A t below 0 clamps to the
  // horizon colour.
  const float x = std::clamp(t, 0.0f, 1.0f) * static_cast<float>(points.size() - 1);
  const std::size_t i = std::min(static_cast<std::size_t>(x), points.size() - 2);
  const float s = x - static_cast<float>(i);
  return points[i] + (points[i + 1] - points[i]) * s;
}

struct Quads {
  std::vector<CPMeshVertex> vertices;
  std::vector<std::uint16_t> indices;
  // 16-bit indices hold this many quads.
  static constexpr std::size_t kMost = 16383;

  bool Add(const CPVector3 &centre, const CPVector3 &right, const CPVector3 &up, float width, float height,
           std::uint32_t colour) {
    // Each quad takes 4 vertices and 6 indices. 16383 quads use 65532 vertices, the most that fit
    // 16-bit indices in whole quads.
    const std::size_t n = vertices.size() / 4;
    if (n >= kMost)
      return false;
    vertices.resize(vertices.size() + 4);
    indices.resize(indices.size() + 6);
    // The quad faces along up × right; its vertex numbers start at n · 4.
    WriteBillboard(&vertices[n * 4], &indices[n * 6], static_cast<int>(n * 4), centre, right * width, up * height,
                   glm::cross(up, right), colour);
    return true;
  }
};

} // namespace

void CPSkyscape::Draw(PRender &render) {
  // The lights are applied even when no sky is drawn.
  render.ApplyLights();
  PGfxDevice *device = render.GetDevice();
  if (keyframes_.empty() || !device)
    return;
  const PGfxDeviceState &state = device->State();
  const CPMatrix view = FromGfx(state.Transform(PGfxTransform::View));
  CPMatrix projection = FromGfx(state.Transform(PGfxTransform::Projection));
  // Only a perspective view has a sky.
  if (projection[2][3] != 1.0f || projection[2][2] == 0.0f || projection[2][2] == 1.0f)
    return;
  // For a perspective matrix, −m32/m22 gives the near plane. The far plane is then moved to
  // kSkyFar while the near plane is kept. A zero or unit m22 is refused above because it would
  // divide by zero.
  const float nearPlane = -projection[3][2] / projection[2][2];
  projection[2][2] = kSkyFar / (kSkyFar - nearPlane);
  projection[3][2] = -nearPlane * kSkyFar / (kSkyFar - nearPlane);
  const CPMatrix viewProjection = cpm::Multiply(view, projection);
  const CPMatrix inverse = cpm::Inverse(view);
  // The inverse view's first two axes give the camera's right and up, which face the billboards to
  // the screen.
  const CPVector3 right = glm::normalize(CPVector3(inverse[0])), up = glm::normalize(CPVector3(inverse[1]));
  const CPVector3 eye = cpm::GetTranslation(inverse);
  // The world transform is saved here and restored after drawing, along with the mesh vertex
  // format.
  const PGfxMatrix world = state.Transform(PGfxTransform::World);

  DrawDome(viewProjection, eye);
  DrawLayers(viewProjection, eye, right, up);
  DrawClouds(viewProjection, eye, right, up);

  device->SetTransform(PGfxTransform::World, world);
  device->SetFVF(kPGfxFvfMesh);
}

void CPSkyscape::DrawDome(const CPMatrix &viewProjection, const CPVector3 &eye) {
  if (!(domeRadius_ > 0.0f) || !std::isfinite(domeRadius_))
    return;
  // 32 segments give 8 rows, so 10 rings of 33 vertices. Even at 64 segments, 18 × 65 vertices fit
  // 16-bit indices.
  const int around = std::clamp(domeSegments_, 3, 64), rows = std::max(2, around / 4);
  const float height = domeHeight_ > 0.0f && std::isfinite(domeHeight_) ? domeHeight_ : domeRadius_;
  std::vector<CPMeshVertex> vertices;
  std::vector<std::uint16_t> indices;
  // One row below the horizon, then rows up to the zenith.
  for (int r = -1; r <= rows; ++r) {
    // t = −1 puts the lowest ring at the bottom pole. GradientAt clamps t, so that ring gets the
    // horizon colour.
    const float t = r < 0 ? kBelowHorizon : static_cast<float>(r) / static_cast<float>(rows);
    const float elevation = t * kPi / 2.0f;
    const CPVector3 colour = GradientAt(state_.gradient, state_.fog, t) / 255.0f;
    for (int a = 0; a <= around; ++a) {
      const float azimuth = static_cast<float>(a) / static_cast<float>(around) * 2.0f * kPi;
      const CPVector3 d(std::cos(elevation) * std::cos(azimuth), std::cos(elevation) * std::sin(azimuth),
                        std::sin(elevation));
      CPMeshVertex v{};
      v.x = d.x * domeRadius_;
      v.y = d.y * domeRadius_;
      v.z = d.z * height;
      v.nx = d.x, v.ny = d.y, v.nz = d.z;
      v.diffuse = Colour(colour, 1.0f);
      // The texture repeats twice around, and a full turn of the dome angle shifts it by exactly
      // one repeat. v is 1 at the horizon (and below it) and 0 at the zenith.
      v.u0 = static_cast<float>(a) / static_cast<float>(around) * 2.0f + state_.angle / (2.0f * kPi);
      v.v0 = 1.0f - std::max(t, 0.0f);
      v.u1 = v.u0, v.v1 = v.v0;
      vertices.push_back(v);
    }
  }
  const int stride = around + 1;
  // Each cell between two rings makes two triangles, (rows + 1) · around · 6 indices in all.
  for (int r = 0; r <= rows; ++r)
    for (int a = 0; a < around; ++a) {
      const int below = r * stride + a, above = below + stride;
      for (int i : {below, above, below + 1, below + 1, above, above + 1})
        indices.push_back(static_cast<std::uint16_t>(i));
    }
  if (!dome_.SetGeometry(vertices, indices))
    return;
  // The dome is centred on the eye, offset by domeCentre, so the camera never comes nearer to it.
  const CPMatrix wvp = cpm::Multiply(cpm::Translation(eye + domeCentre_), viewProjection);
  dome_.Draw(false, wvp);
  // The sun's glow, towards where its light comes from.
  const float length = glm::length(state_.lightDirection);
  if (length > 0.0f && std::isfinite(length)) {
    // The sun lies opposite the light's direction. A second pass with the other effect draws its
    // glow using that direction and the sun colour.
    const CPVector3 sun = -state_.lightDirection / length, c = state_.sunColour / 255.0f;
    dome_.Draw(true, wvp, [&](PGfxEffect &e) {
      if (PGfxHandle h = e.GetParameterByName("g_vSunDirection"))
        e.SetVector(h, {sun.x, sun.y, sun.z, 0.0f});
      if (PGfxHandle h = e.GetParameterByName("g_vSunColor"))
        e.SetVector(h, {c.r, c.g, c.b, 1.0f});
    });
  }
}

void CPSkyscape::DrawLayers(const CPMatrix &viewProjection, const CPVector3 &eye, const CPVector3 &right,
                            const CPVector3 &up) {
  Quads quads;
  // A negative cloudLight darkens the layers to black instead of inverting them.
  const CPVector3 tint = state_.cloudColour / 255.0f * std::max(state_.cloudLight, 0.0f);
  // Only layers present both in the file and in the keyframe are drawn. A NaN opacity is skipped
  // like 0.
  for (std::size_t l = 0; l < layers_.size() && l < state_.layers.size(); ++l) {
    const CPSkyKeyframe::Layer &k = state_.layers[l];
    if (!k.shown || !(k.opacity > 0.0f))
      continue;
    const CPCloudLayer &layer = layers_[l];
    for (const CPCloudLayer::Billboard &b : layer.Billboards()) {
      const float half = b.size * layer.GetSize() * 0.5f;
      // Each billboard sits at the layer's radius from the eye, turned by the keyframe's angle.
      // Its height is half its width. Billboards past the quad limit are dropped.
      quads.Add(eye + layer.Direction(b, k.angle) * layer.GetRadius(), right, up, half, half * 0.5f,
                Colour(tint, k.opacity));
    }
  }
  if (!quads.vertices.empty() && layerObject_.SetGeometry(quads.vertices, quads.indices))
    layerObject_.Draw(false, viewProjection);
}

void CPSkyscape::DrawClouds(const CPMatrix &viewProjection, const CPVector3 &eye, const CPVector3 &right,
                            const CPVector3 &up) {
  struct Puff {
    CPVector3 centre;
    float width, height, distance;
    std::uint32_t colour;
  };
  std::vector<Puff> puffs;
  const float length = glm::length(state_.lightDirection);
  const CPVector3 towardsSun = length > 0.0f && std::isfinite(length) ? -state_.lightDirection / length
                                                                       : CPVector3(0.0f, 0.0f, 1.0f);
  const CPVector3 tint = state_.cloudColour / 255.0f * std::max(state_.cloudLight, 0.0f);
  for (const CPCloudGroup *g : active_)
    for (const CPCloudGroup::Member &m : g->clouds) {
      const CPCloud &cloud = *m.cloud;
      const float alpha = g->alpha * cloud.alpha;
      if (!(alpha > 0.0f))
        continue;
      const CPVector3 lit(cloud.data.values[2], cloud.data.values[3], cloud.data.values[4]);
      const CPVector3 shaded(cloud.data.values[5], cloud.data.values[6], cloud.data.values[7]);
      for (const CPPuff &p : cloud.data.puffs) {
        // A puff facing the sun takes the lit colour, one facing away the shaded colour, and one
        // at right angles the midpoint.
        const float light = 0.5f + 0.5f * glm::dot(p.shading, towardsSun);
        const CPVector3 colour = (shaded + (lit - shaded) * light) / 255.0f * tint;
        const CPVector3 centre = cloud.position + p.position;
        const float distance = glm::length(centre - eye);
        if (std::isfinite(distance))
          puffs.push_back({centre, p.sizeA, p.sizeB, distance, Colour(colour, std::clamp(p.f, 0.0f, 1.0f) * alpha)});
      }
    }
  // Far puffs first, so the near ones blend over them.
  std::sort(puffs.begin(), puffs.end(), [](const Puff &a, const Puff &b) { return a.distance > b.distance; });
  Quads quads;
  // Because the list runs far to near, the nearest puffs are the ones left out once the quad limit
  // is reached.
  for (const Puff &p : puffs)
    if (!quads.Add(p.centre, right, up, p.width, p.height, p.colour))
      break;
  if (!quads.vertices.empty() && cloudObject_.SetGeometry(quads.vertices, quads.indices))
    cloudObject_.Draw(false, viewProjection);
}
