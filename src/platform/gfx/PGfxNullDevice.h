#pragma once

#include "platform/gfx/PGfxDevice.h"

#include <map>
#include <string>
#include <vector>

// A draw as the null device saw it: the call, the whole device state, the
// effect pass in use with its parameter values, and the vertices and indices
// it read (copied, so they can be checked after the caller's memory is gone).
struct PGfxDrawRecord {
  enum class Call { Primitive, IndexedPrimitive, PrimitiveUP, IndexedPrimitiveUP };
  Call call = Call::Primitive;
  PGfxPrimitive type = PGfxPrimitive::TriangleList;
  std::uint32_t primCount = 0;
  std::int32_t baseVertex = 0;
  std::uint32_t stride = 0;
  const PGfxVertexBuffer *buffer = nullptr;
  std::vector<std::uint8_t> vertices; // from vertex 0 of the indices on
  std::vector<std::uint16_t> indices;
  PGfxDeviceState state;
  std::string effect; // name of the effect whose pass drew, empty for the built-in pipeline
  std::string technique;
  std::int32_t pass = -1;
  std::map<std::string, PGfxParameterValue> parameters;
};

struct PGfxClearRecord {
  std::uint32_t flags = 0;
  PGfxColor color = 0;
  float z = 0;
  std::uint32_t stencil = 0;
  PGfxViewport viewport;
  const PGfxTexture *target = nullptr;
};

// Keeps buffers, textures and states in memory and records every draw; no
// pixels.
class PGfxNullDevice : public PGfxDevice {
public:
  PGfxNullDevice(std::uint32_t width, std::uint32_t height);

  const char *BackendName() const override { return "null"; }
  std::uint32_t MaxAnisotropy() const override { return 16; }
  HRESULT ReadBackBuffer(PGfxImage *image) override;

  // Loses the device as a lost window or a mode change would.
  void LoseDevice();

  const std::vector<PGfxDrawRecord> &Draws() const { return draws_; }
  const std::vector<PGfxClearRecord> &Clears() const { return clears_; }
  std::uint32_t PresentCount() const { return presents_; }
  void ClearRecords();

protected:
  HRESULT NewVertexBuffer(std::uint32_t length, std::uint32_t fvf,
                          std::unique_ptr<PGfxVertexBuffer> *buffer) override;
  HRESULT NewIndexBuffer(std::uint32_t length, std::unique_ptr<PGfxIndexBuffer> *buffer) override;
  HRESULT NewTexture(PGfxFormat format, std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                     std::uint32_t faces, std::uint32_t usage, std::unique_ptr<PGfxTexture> *texture) override;
  HRESULT NewEffect(const std::string &name, std::shared_ptr<const PGfxEffectFile> file, PGfxEffectPool *pool,
                    std::unique_ptr<PGfxEffect> *effect, std::string *errors) override;
  void Execute(const Draw &draw) override;
  void ExecuteClear(std::uint32_t flags, PGfxColor color, float z, std::uint32_t stencil) override;
  HRESULT ExecutePresent() override;
  void ExecuteSetRenderTarget(const PGfxTexture *) override {}
  HRESULT ExecuteReset(std::uint32_t, std::uint32_t) override { return S_OK; }

private:
  std::vector<PGfxDrawRecord> draws_;
  std::vector<PGfxClearRecord> clears_;
  std::uint32_t presents_ = 0;
};
