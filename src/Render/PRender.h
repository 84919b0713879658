#pragma once

#include "Render/CPBaseCamera.h"
#include "Render/CPMeshVertex.h"
#include "core/CPManagedObject.h"
#include "core/CPSmartPointer.h"
#include "platform/gfx/PGfxResources.h"
#include "platform/gfx/PGfxTypes.h"
#include "world/CPMath.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class CPMaterial;
class CPQuadTreeNode;
class CPRenderList;
class PGfxDevice;
class PGfxIndexBuffer;
class PGfxTexture;
class PGfxVertexBuffer;
class PIVertexBuffer;

// Geometry of one static mesh, shared by every object that names its key.
struct CPStaticMesh {
  std::unique_ptr<PGfxVertexBuffer> vertexBuffer;
  std::unique_ptr<PGfxIndexBuffer> indexBuffer;
  std::int32_t vertexCount = 0;
  std::int32_t triangleCount = 0;
  std::vector<CPMeshVertex> vertices;
  std::vector<std::uint16_t> indices;
};

struct CPCameraSlot {
  std::int32_t changes = 0;
  std::int32_t id = 0;
  CPSmartPointer<CPBaseCamera> camera;
  bool overridden = false;
  CPMatrix matrix{1.0f};
};

// A pre-transformed screen vertex: x, y in pixels, z, 1/w, colour, u, v.
struct CPScreenVertex {
  float x, y, z, rhw;
  std::uint32_t diffuse;
  float u, v;
};
static_assert(sizeof(CPScreenVertex) == 28);

// The level sky, drawn first in each frame; the sky side provides it.
class CPRenderSky {
public:
  virtual ~CPRenderSky() = default;
  // Reads the sky description of the level ("skyscape%d.txt").
  virtual bool Load(int level) = 0;
  // A frame of that many seconds; the sky's lighting reaches the renderer
  // through its hooks.
  virtual void Update(float frameTime) = 0;
  virtual void Draw(class PRender &render) = 0;
};

// The render manager: the front through which the rest of the engine
// reaches the graphics device, and the per-level and per-frame state that
// several parts share. One instance; the host creates it and sets its device.
class PRender : public CPManagedObject {
public:
  static constexpr int kMaxLights = 30;
  static constexpr int kScreenCameraSlot = 195;
  static constexpr std::uint32_t kDebugLineColor = 0xFFFF0000u;

  PRender();
  ~PRender() override;

  std::uint32_t GetMemorySize() const override { return sizeof(PRender); }
  std::string GetTypeName() const override { return "PRender"; }

  static PRender *Instance() { return instance_; }

  // Set by the host.
  void SetDevice(PGfxDevice *device);
  PGfxDevice *GetDevice() const { return device_; }
  void SetMaxAnisotropy(int value) { maxAnisotropy_ = value; }
  void SetFadeMaximum(int value) { fadeMaximum_ = value; }
  int GetFadeMaximum() const { return fadeMaximum_; }
  void SetFogColor(std::uint32_t color) { fogColor_ = color; }
  std::uint32_t GetFogColor() const { return fogColor_; }
  void SetDefaultShadowMaterial(CPMaterial *material);
  CPMaterial *GetDefaultShadowMaterial() const { return shadowMaterial_.Get(); }
  // A grid of columns × rows cells covering the screen.
  void SetBlurGrid(int columns, int rows);
  void SetRenderList(CPRenderList *list);
  void SetStaticLayer(PIVertexBuffer *layer);
  CPRenderList *GetRenderList() const;
  PIVertexBuffer *GetStaticLayer() const;
  // Opens the static layer over its whole capacity for the level's static
  // geometry; false (logged) without a layer or when it does not lock.
  bool BeginStaticLayer();
  // Closes it; what was written is drawn from the next frame on.
  void EndStaticLayer();
  using SkyFactory = std::unique_ptr<CPRenderSky> (*)();
  void SetSkyFactory(SkyFactory factory) { skyFactory_ = factory; }
  // The factory every renderer made from now on starts with.
  static void SetDefaultSkyFactory(SkyFactory factory) { defaultSkyFactory_ = factory; }
  // The level's directional light, kept by the level. Each frame adds it to
  // its lights; whoever changes it (the sky) calls LevelLightChanged so the
  // level can follow.
  void SetLevelLight(PGfxLight *light, std::function<void()> changed = {});
  PGfxLight *GetLevelLight() const { return levelLight_; }
  void LevelLightChanged();

  // Level defaults, texture filtering, loading screen, sky.
  void ResetRenderStates();
  void SetSamplerStates();
  void DrawLoadingScreen(int percent);
  void LoadSky(int level);
  CPRenderSky *GetSky() const { return sky_.get(); }

  CPVector3 WorldToScreen(const CPVector3 &p) const;
  void SetViewProjection(const CPMatrix &m) { viewProjection_ = m; }
  const CPMatrix &GetViewProjection() const { return viewProjection_; }

  // Lights collected for the next frame.
  void AddLight(const PGfxLight &light);
  void ApplyLights();
  int GetLightCount() const { return lightCount_; }
  const PGfxLight &GetListedLight(int i) const { return lights_[i]; }
  const PGfxLight &GetDirectionalLight() const { return directionalLight_; }

  void SetCameraSlot(int id, CPBaseCamera *camera);
  void SetCameraMatrix(int id, const CPMatrix &matrix);
  const CPCameraSlot *GetCameraSlot(int id) const;

  void SetFade(float value);
  float GetFade() const { return fade_; }
  void SetMotionBlur(float amount);
  bool IsMotionBlurOn() const { return motionBlurOn_; }
  float GetMotionBlur() const { return motionBlur_; }
  void SetRadialBlur(float amount) { radialBlur_ = amount; }
  float GetRadialBlur() const { return radialBlur_; }
  void SetLightCoeff(float value) { lightCoeff_ = value; }
  float GetLightCoeff() const { return lightCoeff_; }
  void SetBlurAlpha(std::uint8_t value) { blurAlpha_ = value; }
  std::uint8_t GetBlurAlpha() const { return blurAlpha_; }
  void SetBlurCentre(float c);
  const std::vector<CPScreenVertex> &GetBlurGrid() const { return blurGrid_; }
  const std::vector<CPVector2> &GetBlurDirections() const { return blurDirections_; }

  void SetAmbient(std::uint32_t color, float r, float g, float b);
  std::uint32_t GetAmbient() const { return ambient_; }
  void SetAmbientColor(std::uint32_t color) { ambient_ = color; }
  void SetSecondaryColor(float r, float g, float b) { secondary_[0] = r, secondary_[1] = g, secondary_[2] = b; }
  const float *GetSecondaryColor() const { return secondary_; }

  void AddDebugLine(std::uint32_t color, const CPVector3 &a, const CPVector3 &b);
  bool HasDebugLines() const { return debugLines_; }
  const std::vector<CPMeshVertex> &GetDebugLineVertices() const { return debugLineVertices_; }
  void ClearDebugLines();

  // The key is matched in lower case; the data of a key already stored are
  // ignored. Null when the buffers cannot be created.
  CPStaticMesh *GetStaticMesh(const std::string &key, const CPMeshVertex *vertices, const std::uint16_t *indices,
                              int vertexCount, int indexCount);
  void ReleaseStaticMeshes();
  std::size_t StaticMeshCount() const { return staticMeshes_.size(); }

  // The level's scene quadtree, culled in each frame.
  void SetSceneTree(CPQuadTreeNode *root) { sceneTree_ = root; }
  CPQuadTreeNode *GetSceneTree() const { return sceneTree_; }

  void AddSubmittedObjects(int n) { submittedObjects_ += n; }
  int GetSubmittedObjects() const { return submittedObjects_; }

  // Draws and presents one frame of the world as seen from a camera slot.
  // Returns false (and draws nothing) when there is no device or the slot
  // has no camera.
  bool RenderFrame(int cameraSlot, float time);

  // Pre-transformed quads over the frame: no depth, no light, no fog,
  // blended.
  static void SetScreenQuadStates(PGfxDevice &d);

private:
  void AimBlurGrid(float c);
  void DrawScreenQuad(const CPScreenVertex *strip, PGfxTexture *texture);
  void DrawPostEffects();
  void DrawScreens(float time);
  void FinishFrame(float time);
  // The running video that is shown full screen, if any.
  static class PAVIPlayer *FullScreenVideo();
  void DrawFullScreenVideo();
  void EndCopy(bool fogWasOn);
  // Motion and radial blur: the world is drawn into a target texture, then
  // blended with the earlier frames and smeared onto the back buffer.
  PGfxTexture *BeginBlur();
  void EndBlur(PGfxTexture &frame);
  void SetWorldStates();
  void DrawDebugLines();
  PGfxTexture *LoadScreenTexture(const char *path, std::unique_ptr<PGfxTexture> &texture);

  static PRender *instance_;

  std::unordered_map<std::string, std::unique_ptr<CPStaticMesh>> staticMeshes_;
  bool motionBlurOn_ = false;
  float motionBlur_ = 0.0f;
  float lightCoeff_ = 1.0f;
  std::uint8_t blurAlpha_ = 255;
  std::int32_t submittedObjects_ = 0;
  CPSmartPointer<CPMaterial> shadowMaterial_;
  bool debugLines_ = false;
  std::vector<CPMeshVertex> debugLineVertices_;
  PGfxLight lights_[kMaxLights];
  std::int32_t lightCount_ = 0;
  PGfxDevice *device_ = nullptr;
  std::map<std::int32_t, CPCameraSlot> cameraSlots_;
  CPRenderList *renderList_ = nullptr;
  PIVertexBuffer *staticLayer_ = nullptr;
  float fade_ = 0.0f;
  std::int32_t fadeMaximum_ = 255;
  std::uint32_t ambient_ = 0;
  float secondary_[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  float radialBlur_ = 0.0f;
  std::vector<CPScreenVertex> blurGrid_;
  std::vector<CPVector2> blurDirections_;
  std::int32_t gridColumns_ = 0, gridRows_ = 0;
  std::int32_t maxAnisotropy_ = 1;
  std::unique_ptr<PGfxTexture> blurTargets_[2];
  int blurCurrent_ = 0;
  bool blurHistory_ = false;
  std::unique_ptr<CPRenderSky> sky_;
  static SkyFactory defaultSkyFactory_;
  SkyFactory skyFactory_ = defaultSkyFactory_;
  // The frame time the sky last saw; below 0 until its first frame.
  float skyTime_ = -1.0f;
  PGfxLight *levelLight_ = nullptr;
  std::function<void()> levelLightChanged_;
  CPMatrix viewProjection_{1.0f};
  PGfxLight directionalLight_;
  std::unique_ptr<PGfxTexture> loadingBackground_;
  std::unique_ptr<PGfxTexture> loadingBar_;
  std::uint32_t fogColor_ = 0;
  std::unique_ptr<CPBaseCamera> screenCamera_;
  std::vector<CPMeshVertex> screenVertices_;
  std::vector<std::uint16_t> screenIndices_;
  CPQuadTreeNode *sceneTree_ = nullptr;
};

// The same sixteen floats in the device's matrix type.
PGfxMatrix ToGfx(const CPMatrix &m);

// Adds the renderer's script functions to the script tables.
void RegisterRenderFunctions();
