/*
 * Holds one sky piece's GPU resources and draws it. The three loaders read a whole file and build
 * a texture or effect on the current render device. Each first drops the old resource and sets the
 * changed flag. SetGeometry copies vertex and index arrays into buffers that are reused while they
 * are big enough and the device has not changed. Draw runs only once geometry exists on the device
 * the buffers were made on; it binds the chosen effect's standard parameters and issues one
 * indexed triangle-list draw per effect pass.
 */
#include "DynamicSky/VertexObject.h"

#include "Render/CPEffect.h"
#include "Render/PRender.h"
#include "core/CPFileReader.h"
#include "core/CPLog.h"
#include "platform/gfx/PGfxDevice.h"

#include <cstring>

namespace {

// Null when no renderer exists; each caller then fails or skips its work.
PGfxDevice *Device() {
  PRender *render = PRender::Instance();
  return render ? render->GetDevice() : nullptr;
}

// The whole file, or false (logged) when it does not read.
bool ReadWhole(const std::string &path, CPFileReader &reader) {
  if (FAILED(reader.Load())) {
    GetLog().Print(0, "Sky: \"%s\" cannot be read\n", path.c_str());
    return false;
  }
  return true;
}

} // namespace

VertexObject::VertexObject() = default;

VertexObject::~VertexObject() = default;

bool VertexObject::LoadTexture(const std::string &path) {
  // changed_ is set before anything can fail, so even a failed load that leaves the texture absent
  // reports a change.
  changed_ = true;
  // The old texture is released first, so after a failure the object has no texture rather than
  // the previous one.
  texture_.reset();
  CPFileReader reader(path, false);
  PGfxDevice *device = Device();
  if (!device || !ReadWhole(path, reader))
    return false;
  HRESULT hr = device->CreateTextureFromFileInMemory(reader.Data(), reader.Size(), 0, false, &texture_);
  if (FAILED(hr)) {
    DXERROR(hr);
    GetLog().Print(0, "Sky: no texture from \"%s\"\n", path.c_str());
    texture_.reset();
    return false;
  }
  return true;
}

bool VertexObject::CreateEffect(const std::string &path, std::unique_ptr<PGfxEffect> &effect) {
  changed_ = true;
  effect.reset();
  CPFileReader reader(path, false);
  PGfxDevice *device = Device();
  if (!device || !ReadWhole(path, reader))
    return false;
  std::string errors;
  // Compiler messages are written into errors and logged with the path.
  HRESULT hr = device->CreateEffect(path, reader.Data(), reader.Size(), nullptr, &effect, &errors);
  if (FAILED(hr)) {
    DXERROR(hr);
    GetLog().Print(0, "Sky: effect \"%s\" does not compile:\n%s\n", path.c_str(), errors.c_str());
    effect.reset();
    return false;
  }
  // Only technique 0 is selected, even if the file defines several techniques.
  effect->SetTechnique(effect->GetTechnique(0));
  return true;
}

bool VertexObject::LoadEffect(const std::string &path) { return CreateEffect(path, effect_); }

bool VertexObject::LoadSecondEffect(const std::string &path) { return CreateEffect(path, secondEffect_); }

bool VertexObject::SetGeometry(const std::vector<CPMeshVertex> &vertices, const std::vector<std::uint16_t> &indices) {
  PGfxDevice *device = Device();
  // Counts are zeroed up front so any failure below leaves Draw nothing to draw, because it needs
  // at least 3 indices.
  vertexCount_ = indexCount_ = 0;
  if (!device || vertices.empty() || indices.empty())
    return false;
  // Buffers made on another device are dropped so they are rebuilt on this one; device_ then
  // records which device owns them.
  if (device != device_) {
    vertexBuffer_.reset();
    indexBuffer_.reset();
    device_ = device;
  }
  // Example: 100 vertices and 300 indices need 100 * sizeof(CPMeshVertex) bytes and 600 bytes.
  const std::size_t vertexBytes = vertices.size() * sizeof(CPMeshVertex);
  const std::size_t indexBytes = indices.size() * sizeof(std::uint16_t);
  // Buffers only grow: a smaller mesh reuses a larger buffer and fills just its leading bytes.
  if (!vertexBuffer_ || vertexBuffer_->Size() < vertexBytes) {
    vertexBuffer_.reset();
    if (HRESULT hr = device->CreateVertexBuffer(static_cast<std::uint32_t>(vertexBytes), kMeshVertexFormat,
                                                &vertexBuffer_);
        FAILED(hr)) {
      DXERROR(hr);
      return false;
    }
  }
  if (!indexBuffer_ || indexBuffer_->Size() < indexBytes) {
    indexBuffer_.reset();
    if (HRESULT hr = device->CreateIndexBuffer(static_cast<std::uint32_t>(indexBytes), &indexBuffer_); FAILED(hr)) {
      DXERROR(hr);
      return false;
    }
  }
  void *data = nullptr;
  // A failed lock returns with the counts still zero, while the buffers stay allocated for the
  // next call.
  if (FAILED(vertexBuffer_->Lock(0, static_cast<std::uint32_t>(vertexBytes), &data, 0)))
    return false;
  std::memcpy(data, vertices.data(), vertexBytes);
  vertexBuffer_->Unlock();
  if (FAILED(indexBuffer_->Lock(0, static_cast<std::uint32_t>(indexBytes), &data, 0)))
    return false;
  std::memcpy(data, indices.data(), indexBytes);
  indexBuffer_->Unlock();
  // Counts are set only after both copies succeed.
  vertexCount_ = vertices.size();
  indexCount_ = indices.size();
  return true;
}

void VertexObject::Draw(bool second, const CPMatrix &worldViewProjection,
                        const std::function<void(PGfxEffect &)> &parameters) {
  PGfxEffect *effect = second ? secondEffect_.get() : effect_.get();
  PGfxDevice *device = Device();
  // Nothing is drawn when the chosen effect is absent, when the device differs from the one the
  // buffers were made on, or when there are fewer than 3 indices.
  if (!effect || !device || device != device_ || indexCount_ < 3)
    return;
  // Parameters the effect does not declare are left unset; the callback runs after these, so it
  // can override them.
  if (PGfxHandle h = effect->GetParameterByName("g_mWorldViewProjection"))
    effect->SetMatrix(h, ToGfx(worldViewProjection));
  if (PGfxHandle h = effect->GetParameterByName("tex0"))
    effect->SetTexture(h, texture_.get());
  if (parameters)
    parameters(*effect);
  device->SetFVF(kMeshVertexFormat);
  device->SetStreamSource(vertexBuffer_.get(), 0, sizeof(CPMeshVertex));
  device->SetIndices(indexBuffer_.get());
  ForEachPass(*effect, [&](PGfxEffect &) {
    // Triangles are the index count divided by 3, so 300 indices draw 100 triangles and a
    // remainder of 1 or 2 indices is ignored.
    device->DrawIndexedPrimitive(PGfxPrimitive::TriangleList, 0, 0, static_cast<std::uint32_t>(vertexCount_), 0,
                                 static_cast<std::uint32_t>(indexCount_ / 3));
  });
}

// Only the effects take part in device loss and reset; the buffers and texture are kept as they
// are.
void VertexObject::OnLostDevice() {
  for (PGfxEffect *e : {effect_.get(), secondEffect_.get()})
    if (e)
      e->OnLostDevice();
}

void VertexObject::OnResetDevice() {
  for (PGfxEffect *e : {effect_.get(), secondEffect_.get()})
    if (e)
      e->OnResetDevice();
}
