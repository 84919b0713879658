/*
 * Base classes for device resources: each keeps a link to its device and a plain in-memory copy of
 * its contents. Buffers and textures hand that memory out through Lock/LockRect and push changes
 * through the Upload/UploadLevel hooks on unlock; these do nothing here and backends override
 * them. Each unlock's upload runs inside a PGfxBackendTimer on the link. A resource tells the
 * device to forget it on destruction, and a texture also tells PGfxEffect.
 */
#include "platform/gfx/PGfxResources.h"

#include "core/CPLog.h"
#include "platform/gfx/PGfxDevice.h"
#include "platform/gfx/PGfxDeviceLink.h"
#include "platform/gfx/PGfxEffect.h"

#include <algorithm>

PGfxResource::PGfxResource(std::shared_ptr<PGfxDeviceLink> link) : link_(std::move(link)) {}

PGfxResource::~PGfxResource() {
  // Skipped when there is no link or the link no longer has a device.
  if (link_ && link_->device)
    link_->device->Forget(this);
}

PGfxDevice *PGfxResource::Device() const { return link_ ? link_->device : nullptr; }

PGfxBuffer::PGfxBuffer(std::shared_ptr<PGfxDeviceLink> link, std::uint32_t size)
    : PGfxResource(std::move(link)), data_(size) {}

HRESULT PGfxBuffer::Lock(std::uint32_t offset, std::uint32_t size, void **data, std::uint32_t flags) {
  // One lock at a time; a second Lock before Unlock fails.
  if (!data || locked_)
    return D3DERR_INVALIDCALL;
  // offset may equal the size; with size 0 the lock is then empty, and Unlock uploads nothing.
  if (offset > data_.size())
    return D3DERR_INVALIDCALL;
  if (size == 0)
    size = static_cast<std::uint32_t>(data_.size()) - offset;
  // Compared against the bytes left after offset so that offset + size cannot overflow.
  if (size > data_.size() - offset)
    return D3DERR_INVALIDCALL;
  locked_ = true;
  readOnly_ = flags & kPGfxLockReadOnly;
  discard_ = flags & kPGfxLockDiscard;
  lockOffset_ = offset;
  lockSize_ = size;
  *data = data_.data() + offset;
  return S_OK;
}

HRESULT PGfxBuffer::Unlock() {
  if (!locked_)
    return D3DERR_INVALIDCALL;
  locked_ = false;
  // Read-only and empty locks skip the upload; discard is passed on to the backend as it was
  // requested.
  if (!readOnly_ && lockSize_ > 0) {
    PGfxBackendTimer timer(Link());
    Upload(lockOffset_, lockSize_, discard_);
  }
  return S_OK;
}

void PGfxBuffer::Upload(std::uint32_t, std::uint32_t, bool) {}

std::uint32_t PGfxFullChainLevels(std::uint32_t width, std::uint32_t height) {
  std::uint32_t levels = 1;
  // Counts halvings of the larger edge: 256 x 64 gives 9 levels (256 down to 1), and 0 x 0 gives
  // 1.
  for (std::uint32_t size = std::max(width, height); size > 1; size >>= 1)
    ++levels;
  return levels;
}

PGfxTexture::PGfxTexture(std::shared_ptr<PGfxDeviceLink> link, PGfxFormat format, std::uint32_t width,
                         std::uint32_t height, std::uint32_t levels, std::uint32_t faces, std::uint32_t usage)
    : PGfxResource(std::move(link)), format_(format), width_(width), height_(height), levels_(levels),
      faces_(faces), usage_(usage), data_(std::size_t(faces) * levels), locked_(data_.size(), false) {
  // Render targets get no memory; their levels stay empty, which is what LevelData returns for
  // them.
  if (usage & kPGfxUsageRenderTarget)
    return;
  for (std::uint32_t f = 0; f < faces; ++f)
    for (std::uint32_t l = 0; l < levels; ++l)
      data_[f * levels + l].resize(std::size_t(PGfxRowPitch(format, PGfxLevelSize(width, l))) *
                                   PGfxRowCount(format, PGfxLevelSize(height, l)));
}

// PGfxEffect is told before the texture goes so it can drop this texture.
PGfxTexture::~PGfxTexture() { PGfxEffect::ForgetTexture(this); }

HRESULT PGfxTexture::GetLevelDesc(std::uint32_t level, PGfxLevelDesc *desc) const {
  if (!desc || level >= levels_)
    return D3DERR_INVALIDCALL;
  desc->format = format_;
  desc->width = PGfxLevelSize(width_, level);
  desc->height = PGfxLevelSize(height_, level);
  return S_OK;
}

HRESULT PGfxTexture::LockRect(PGfxCubeFace face, std::uint32_t level, PGfxLockedRect *rect, std::uint32_t) {
  const auto f = static_cast<std::uint32_t>(face);
  // Refused for a null rect, a level or face out of range, or a render target.
  if (!rect || level >= levels_ || f >= faces_ || (usage_ & kPGfxUsageRenderTarget))
    return D3DERR_INVALIDCALL;
  const std::size_t i = f * levels_ + level;
  // Locks are tracked per face and level, so different levels may be locked at once but one level
  // only once.
  if (locked_[i])
    return D3DERR_INVALIDCALL;
  locked_[i] = true;
  rect->pitch = static_cast<std::int32_t>(PGfxRowPitch(format_, PGfxLevelSize(width_, level)));
  rect->bits = data_[i].data();
  return S_OK;
}

HRESULT PGfxTexture::UnlockRect(PGfxCubeFace face, std::uint32_t level) {
  const auto f = static_cast<std::uint32_t>(face);
  if (level >= levels_ || f >= faces_)
    return D3DERR_INVALIDCALL;
  const std::size_t i = f * levels_ + level;
  if (!locked_[i])
    return D3DERR_INVALIDCALL;
  locked_[i] = false;
  // Unlike buffers, every texture unlock uploads the level, whatever the lock flags were.
  PGfxBackendTimer timer(Link());
  UploadLevel(f, level);
  return S_OK;
}

std::uint32_t PGfxTexture::SetLod(std::uint32_t lod) {
  const std::uint32_t previous = lod_;
  // Clamped to the last level: with 5 levels, SetLod(9) sets 4; LodChanged runs only when the
  // value differs.
  lod_ = std::min(lod, levels_ - 1);
  if (lod_ != previous)
    LodChanged();
  return previous;
}

const std::vector<std::uint8_t> &PGfxTexture::LevelData(PGfxCubeFace face, std::uint32_t level) const {
  // Out-of-range requests get a shared empty vector instead of an index into data_.
  static const std::vector<std::uint8_t> none;
  const auto f = static_cast<std::uint32_t>(face);
  if (level >= levels_ || f >= faces_)
    return none;
  return data_[f * levels_ + level];
}

std::vector<std::uint8_t> &PGfxTexture::MutableLevel(std::uint32_t face, std::uint32_t level) {
  // No range check, unlike LevelData; callers must pass a valid face and level.
  return data_[face * levels_ + level];
}

void PGfxTexture::UploadLevel(std::uint32_t, std::uint32_t) {}
