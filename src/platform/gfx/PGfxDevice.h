#pragma once

#include "core/CPResult.h"
#include "platform/gfx/PGfxEffect.h"
#include "platform/gfx/PGfxImage.h"
#include "platform/gfx/PGfxResources.h"
#include "platform/gfx/PGfxTypes.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

// Everything the device draws with, as set through it.
struct PGfxDeviceState {
  std::array<std::uint32_t, kPGfxRenderStateCount> render{};
  std::array<std::array<std::uint32_t, kPGfxSamplerStateCount>, kPGfxSamplerCount> sampler{};
  std::array<std::array<std::uint32_t, kPGfxStageStateCount>, kPGfxStageCount> stage{};
  std::array<PGfxMatrix, kPGfxTransformCount> transform{};
  std::array<PGfxLight, kPGfxMaxLights> light{};
  std::array<bool, kPGfxMaxLights> lightEnabled{};
  PGfxMaterial material;
  PGfxViewport viewport;
  std::uint32_t fvf = 0;
  const PGfxVertexBuffer *stream = nullptr;
  std::uint32_t streamOffset = 0, streamStride = 0;
  const PGfxIndexBuffer *indices = nullptr;
  std::array<const PGfxTexture *, kPGfxSamplerCount> texture{};
  const PGfxTexture *renderTarget = nullptr; // null: the back buffer

  std::uint32_t Render(PGfxRenderState s) const { return render[static_cast<int>(s)]; }
  float RenderFloat(PGfxRenderState s) const { return PGfxBitsFloat(Render(s)); }
  std::uint32_t Sampler(int i, PGfxSamplerState s) const { return sampler[i][static_cast<int>(s)]; }
  std::uint32_t Stage(int i, PGfxStageState s) const { return stage[i][static_cast<int>(s)]; }
  const PGfxMatrix &Transform(PGfxTransform t) const { return transform[static_cast<int>(t)]; }
};

struct PGfxDeviceOptions {
  std::uint32_t width = 1024, height = 768;
  // Draw into a window (gl on SDL2) instead of offscreen.
  bool window = false;
  std::string title = "Velbrook Rally";
  // "gl" or "null"; empty: the environment's VELBROOK_GFX, else gl when it
  // can be created, null otherwise.
  std::string backend;
};

enum class PGfxDeviceStatus { Ok, Lost, NotReset };

// The graphics device. States are kept by the device and used by the draws
// that follow; a failed call changes nothing and returns an error code.
class PGfxDevice {
public:
  virtual ~PGfxDevice();
  PGfxDevice(const PGfxDevice &) = delete;
  PGfxDevice &operator=(const PGfxDevice &) = delete;

  virtual const char *BackendName() const = 0;
  std::uint32_t BackBufferWidth() const { return width_; }
  std::uint32_t BackBufferHeight() const { return height_; }
  // Highest anisotropy the samplers accept.
  virtual std::uint32_t MaxAnisotropy() const = 0;

  // Resources. Lengths in bytes; levels 0 gives the full mip chain.
  HRESULT CreateVertexBuffer(std::uint32_t length, std::uint32_t fvf, std::unique_ptr<PGfxVertexBuffer> *buffer);
  HRESULT CreateIndexBuffer(std::uint32_t length, std::unique_ptr<PGfxIndexBuffer> *buffer);
  HRESULT CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels, std::uint32_t usage,
                        PGfxFormat format, std::unique_ptr<PGfxTexture> *texture);
  HRESULT CreateCubeTexture(std::uint32_t edge, std::uint32_t levels, PGfxFormat format,
                            std::unique_ptr<PGfxTexture> *texture);
  // From the bytes of a PNG, BMP, TGA, JPG or DDS file; the format comes
  // from the file. levels 0 keeps a DDS file's chain or builds a full one,
  // 1 keeps the top level only. A cube texture needs a DDS cube map. info,
  // when given, receives what the file holds.
  HRESULT CreateTextureFromFileInMemory(const void *bytes, std::size_t size, std::uint32_t levels, bool cube,
                                        std::unique_ptr<PGfxTexture> *texture, PGfxImageInfo *info = nullptr);

  // Effects. The source is an effect file (docs/effect-files.md); errors,
  // when given, receives the parser's or the shader compiler's message.
  HRESULT CreateEffect(const std::string &name, const void *source, std::size_t size, PGfxEffectPool *pool,
                       std::unique_ptr<PGfxEffect> *effect, std::string *errors = nullptr);

  // States.
  HRESULT SetRenderState(PGfxRenderState state, std::uint32_t value);
  HRESULT SetRenderStateFloat(PGfxRenderState state, float value) {
    return SetRenderState(state, PGfxFloatBits(value));
  }
  HRESULT SetSamplerState(std::uint32_t sampler, PGfxSamplerState state, std::uint32_t value);
  HRESULT SetTextureStageState(std::uint32_t stage, PGfxStageState state, std::uint32_t value);
  HRESULT SetTransform(PGfxTransform transform, const PGfxMatrix &matrix);
  HRESULT SetLight(std::uint32_t index, const PGfxLight &light);
  HRESULT LightEnable(std::uint32_t index, bool enable);
  HRESULT SetMaterial(const PGfxMaterial &material);
  HRESULT SetViewport(const PGfxViewport &viewport);
  HRESULT SetFVF(std::uint32_t fvf);
  HRESULT SetStreamSource(const PGfxVertexBuffer *buffer, std::uint32_t offset, std::uint32_t stride);
  HRESULT SetIndices(const PGfxIndexBuffer *buffer);
  HRESULT SetTexture(std::uint32_t sampler, const PGfxTexture *texture);
  // A render-target texture, or null for the back buffer. The viewport
  // becomes the whole target.
  HRESULT SetRenderTarget(const PGfxTexture *target);
  const PGfxDeviceState &State() const { return state_; }

  // Frame. Clear works on the viewport of the current target.
  HRESULT Clear(std::uint32_t flags, PGfxColor color, float z, std::uint32_t stencil);
  HRESULT BeginScene();
  HRESULT EndScene();
  HRESULT Present();
  std::uint32_t SceneCount() const { return scenes_; }

  // Draws from the stream source with the vertex format set by SetFVF; a
  // stride shorter than that format's vertex is refused.
  HRESULT DrawPrimitive(PGfxPrimitive type, std::uint32_t startVertex, std::uint32_t primCount);
  // Indices from the index buffer, each plus baseVertex; minIndex and
  // numVertices bound the vertices used.
  HRESULT DrawIndexedPrimitive(PGfxPrimitive type, std::int32_t baseVertex, std::uint32_t minIndex,
                               std::uint32_t numVertices, std::uint32_t startIndex, std::uint32_t primCount);
  // Vertices (and 16-bit indices) from memory, used before the call returns.
  HRESULT DrawPrimitiveUP(PGfxPrimitive type, std::uint32_t primCount, const void *vertices, std::uint32_t stride);
  HRESULT DrawIndexedPrimitiveUP(PGfxPrimitive type, std::uint32_t minIndex, std::uint32_t numVertices,
                                 std::uint32_t primCount, const std::uint16_t *indices, const void *vertices,
                                 std::uint32_t stride);

  // Wall time the backend has spent carrying out draws, clears, target
  // changes, presents and uploads since the device was made; the rest of a
  // frame is the engine's own work.
  double BackendSeconds() const;

  // The back buffer (or the bound render target) as RGBA rows top-down.
  // D3DERR_NOTAVAILABLE on a backend without pixels.
  virtual HRESULT ReadBackBuffer(PGfxImage *image) = 0;

  // Lost devices: draws do nothing and Present reports D3DERR_DEVICELOST
  // until Reset. Reset (allowed at any time) sets every state to its
  // default and may change the back buffer's size (0 keeps it); resources
  // survive it.
  PGfxDeviceStatus TestCooperativeLevel() const { return status_; }
  HRESULT Reset(std::uint32_t width = 0, std::uint32_t height = 0);

  // The effect pass that draws replace the built-in pipeline with; set by
  // PGfxEffect.
  void BindEffectPass(const PGfxEffect *effect);
  const PGfxEffect *BoundEffect() const { return effect_; }

  // Resources tell the device they are going, so it stops using them.
  void Forget(const void *resource);

protected:
  PGfxDevice(std::uint32_t width, std::uint32_t height);
  const std::shared_ptr<PGfxDeviceLink> &Link() const { return link_; }
  void SetStatus(PGfxDeviceStatus status) { status_ = status; }
  bool InScene() const { return inScene_; }

  virtual HRESULT NewVertexBuffer(std::uint32_t length, std::uint32_t fvf,
                                  std::unique_ptr<PGfxVertexBuffer> *buffer) = 0;
  virtual HRESULT NewIndexBuffer(std::uint32_t length, std::unique_ptr<PGfxIndexBuffer> *buffer) = 0;
  virtual HRESULT NewTexture(PGfxFormat format, std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                             std::uint32_t faces, std::uint32_t usage, std::unique_ptr<PGfxTexture> *texture) = 0;
  virtual HRESULT NewEffect(const std::string &name, std::shared_ptr<const PGfxEffectFile> file,
                            PGfxEffectPool *pool, std::unique_ptr<PGfxEffect> *effect, std::string *errors) = 0;

  // A draw that passed the checks; every vertex it reads lies in
  // vertices[0, vertexSpan).
  struct Draw {
    PGfxPrimitive type;
    std::uint32_t primCount;
    std::uint32_t count; // indices when indexed, else vertices
    const std::uint8_t *vertices;
    std::uint32_t vertexSpan;
    std::uint32_t stride;
    const std::uint16_t *indices; // null when not indexed
    std::uint32_t first;          // first vertex, or first index in the index buffer
    const PGfxVertexBuffer *buffer; // the stream source, null for drawing from memory
    std::uint32_t bufferOffset;
    std::int32_t baseVertex;
  };
  virtual void Execute(const Draw &draw) = 0;
  virtual void ExecuteClear(std::uint32_t flags, PGfxColor color, float z, std::uint32_t stencil) = 0;
  virtual HRESULT ExecutePresent() = 0;
  virtual void ExecuteSetRenderTarget(const PGfxTexture *target) = 0;
  virtual HRESULT ExecuteReset(std::uint32_t width, std::uint32_t height) = 0;

private:
  void SetDefaults();
  HRESULT CheckDraw(PGfxPrimitive type, std::uint32_t primCount, std::uint32_t stride) const;

  std::shared_ptr<PGfxDeviceLink> link_;
  PGfxDeviceState state_;
  std::uint32_t width_, height_;
  PGfxDeviceStatus status_ = PGfxDeviceStatus::Ok;
  bool inScene_ = false;
  std::uint32_t scenes_ = 0;
  const PGfxEffect *effect_ = nullptr;
};

// The backend of options.backend, VELBROOK_GFX or the automatic choice; null
// (and a line in the log) when the asked-for backend cannot be created.
std::unique_ptr<PGfxDevice> PGfxCreateDevice(const PGfxDeviceOptions &options);
