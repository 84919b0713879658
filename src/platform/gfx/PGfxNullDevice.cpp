/*
 * Device with no GPU: its buffers, textures and effects are the base classes alone, so their
 * in-memory copies are all that exists. Each draw, clear and present reaching the Execute hooks is
 * recorded into vectors and a counter. Draws, Clears and PresentCount expose the records, and
 * ClearRecords empties them between checks.
 */
#include "platform/gfx/PGfxNullDevice.h"

#include "platform/gfx/PGfxEffectFile.h"

namespace {

class NullVertexBuffer : public PGfxVertexBuffer {
public:
  NullVertexBuffer(std::shared_ptr<PGfxDeviceLink> link, std::uint32_t size, std::uint32_t fvf)
      : PGfxVertexBuffer(std::move(link), size, fvf) {}
};

class NullIndexBuffer : public PGfxIndexBuffer {
public:
  NullIndexBuffer(std::shared_ptr<PGfxDeviceLink> link, std::uint32_t size) : PGfxIndexBuffer(std::move(link), size) {}
};

class NullTexture : public PGfxTexture {
public:
  NullTexture(std::shared_ptr<PGfxDeviceLink> link, PGfxFormat format, std::uint32_t width, std::uint32_t height,
              std::uint32_t levels, std::uint32_t faces, std::uint32_t usage)
      : PGfxTexture(std::move(link), format, width, height, levels, faces, usage) {}
};

class NullEffect : public PGfxEffect {
public:
  NullEffect(std::shared_ptr<PGfxDeviceLink> link, std::string name, std::shared_ptr<const PGfxEffectFile> file,
             PGfxEffectPool *pool)
      : PGfxEffect(std::move(link), std::move(name), std::move(file), pool) {}
};

} // namespace

PGfxNullDevice::PGfxNullDevice(std::uint32_t width, std::uint32_t height) : PGfxDevice(width, height) {}

// There are no pixels to read back, so this never succeeds.
HRESULT PGfxNullDevice::ReadBackBuffer(PGfxImage *) { return D3DERR_NOTAVAILABLE; }

// Only the status changes; buffers and textures are left as they are.
void PGfxNullDevice::LoseDevice() { SetStatus(PGfxDeviceStatus::NotReset); }

void PGfxNullDevice::ClearRecords() {
  draws_.clear();
  clears_.clear();
  presents_ = 0;
}

HRESULT PGfxNullDevice::NewVertexBuffer(std::uint32_t length, std::uint32_t fvf,
                                        std::unique_ptr<PGfxVertexBuffer> *buffer) {
  *buffer = std::make_unique<NullVertexBuffer>(Link(), length, fvf);
  return S_OK;
}

HRESULT PGfxNullDevice::NewIndexBuffer(std::uint32_t length, std::unique_ptr<PGfxIndexBuffer> *buffer) {
  *buffer = std::make_unique<NullIndexBuffer>(Link(), length);
  return S_OK;
}

HRESULT PGfxNullDevice::NewTexture(PGfxFormat format, std::uint32_t width, std::uint32_t height,
                                   std::uint32_t levels, std::uint32_t faces, std::uint32_t usage,
                                   std::unique_ptr<PGfxTexture> *texture) {
  *texture = std::make_unique<NullTexture>(Link(), format, width, height, levels, faces, usage);
  return S_OK;
}

// Always succeeds and never writes to the error text.
HRESULT PGfxNullDevice::NewEffect(const std::string &name, std::shared_ptr<const PGfxEffectFile> file,
                                  PGfxEffectPool *pool, std::unique_ptr<PGfxEffect> *effect, std::string *) {
  *effect = std::make_unique<NullEffect>(Link(), name, std::move(file), pool);
  return S_OK;
}

void PGfxNullDevice::Execute(const Draw &draw) {
  PGfxDrawRecord r;
  // The call kind follows from two facts: whether a vertex buffer is bound and whether indices
  // were given.
  if (draw.buffer)
    r.call = draw.indices ? PGfxDrawRecord::Call::IndexedPrimitive : PGfxDrawRecord::Call::Primitive;
  else
    r.call = draw.indices ? PGfxDrawRecord::Call::IndexedPrimitiveUP : PGfxDrawRecord::Call::PrimitiveUP;
  r.type = draw.type;
  r.primCount = draw.primCount;
  r.baseVertex = draw.baseVertex;
  r.stride = draw.stride;
  r.buffer = draw.buffer;
  if (draw.indices) {
    // Vertices are copied from vertex 0 up to the highest index plus baseVertex, so index values
    // stay valid against the copy; with no indices highest stays 0 and one vertex is still copied.
    r.indices.assign(draw.indices, draw.indices + draw.count);
    std::uint32_t highest = 0;
    for (std::uint16_t i : r.indices)
      highest = std::max<std::uint32_t>(highest, i + draw.baseVertex);
    r.vertices.assign(draw.vertices, draw.vertices + std::size_t(highest + 1) * draw.stride);
  } else {
    // Without indices only the count vertices starting at draw.first are kept.
    const std::uint8_t *first = draw.vertices + std::size_t(draw.first) * draw.stride;
    r.vertices.assign(first, first + std::size_t(draw.count) * draw.stride);
  }
  // The whole device state is copied as of this draw, so later state changes do not alter the
  // record.
  r.state = State();
  if (const PGfxEffect *effect = BoundEffect()) {
    r.effect = effect->Name();
    r.technique = effect->TechniqueName();
    r.pass = effect->ActivePassIndex();
    for (const PGfxEffect::Parameter &p : effect->Parameters())
      r.parameters[p.desc.name] = *p.value;
  }
  draws_.push_back(std::move(r));
}

void PGfxNullDevice::ExecuteClear(std::uint32_t flags, PGfxColor color, float z, std::uint32_t stencil) {
  // Viewport and render target are taken from the state at the moment of the clear.
  clears_.push_back({flags, color, z, stencil, State().viewport, State().renderTarget});
}

HRESULT PGfxNullDevice::ExecutePresent() {
  ++presents_;
  return S_OK;
}
