#pragma once

#include "core/CPResult.h"
#include "platform/gfx/PGfxTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

class PGfxDevice;
struct PGfxDeviceLink;

// Every resource keeps its contents in memory as well (the managed pool's
// copy), so a device reset loses nothing and a lock can hand out memory
// without a round trip to the driver.
class PGfxResource {
public:
  virtual ~PGfxResource();
  PGfxResource(const PGfxResource &) = delete;
  PGfxResource &operator=(const PGfxResource &) = delete;

protected:
  explicit PGfxResource(std::shared_ptr<PGfxDeviceLink> link);
  PGfxDevice *Device() const;
  PGfxDeviceLink *Link() const { return link_.get(); }

private:
  std::shared_ptr<PGfxDeviceLink> link_;
};

class PGfxBuffer : public PGfxResource {
public:
  // Size 0 locks from offset to the end. A range outside the buffer, or a
  // second lock before the unlock, is refused.
  HRESULT Lock(std::uint32_t offset, std::uint32_t size, void **data, std::uint32_t flags);
  HRESULT Unlock();

  std::uint32_t Size() const { return static_cast<std::uint32_t>(data_.size()); }
  bool IsLocked() const { return locked_; }
  const std::uint8_t *Data() const { return data_.data(); }

protected:
  PGfxBuffer(std::shared_ptr<PGfxDeviceLink> link, std::uint32_t size);
  // The locked range changed (not called for read-only locks).
  virtual void Upload(std::uint32_t offset, std::uint32_t size, bool discard);

private:
  std::vector<std::uint8_t> data_;
  bool locked_ = false;
  bool readOnly_ = false;
  bool discard_ = false;
  std::uint32_t lockOffset_ = 0, lockSize_ = 0;
};

class PGfxVertexBuffer : public PGfxBuffer {
public:
  std::uint32_t Fvf() const { return fvf_; }

protected:
  PGfxVertexBuffer(std::shared_ptr<PGfxDeviceLink> link, std::uint32_t size, std::uint32_t fvf)
      : PGfxBuffer(std::move(link), size), fvf_(fvf) {}

private:
  std::uint32_t fvf_;
};

// 16-bit indices.
class PGfxIndexBuffer : public PGfxBuffer {
protected:
  PGfxIndexBuffer(std::shared_ptr<PGfxDeviceLink> link, std::uint32_t size) : PGfxBuffer(std::move(link), size) {}
};

struct PGfxLockedRect {
  std::int32_t pitch = 0; // bytes per row (per block row for DXT)
  void *bits = nullptr;
};

struct PGfxLevelDesc {
  PGfxFormat format = PGfxFormat::Unknown;
  std::uint32_t width = 0, height = 0;
};

// A 2D or cube texture with its mip chain. Level 0 is the largest.
class PGfxTexture : public PGfxResource {
public:
  ~PGfxTexture() override;
  bool IsCube() const { return faces_ == 6; }
  PGfxFormat Format() const { return format_; }
  std::uint32_t Width() const { return width_; }
  std::uint32_t Height() const { return height_; }
  std::uint32_t Levels() const { return levels_; }
  std::uint32_t Usage() const { return usage_; }

  HRESULT GetLevelDesc(std::uint32_t level, PGfxLevelDesc *desc) const;

  // Render targets cannot be locked. 2D textures use face PositiveX.
  HRESULT LockRect(std::uint32_t level, PGfxLockedRect *rect, std::uint32_t flags) {
    return LockRect(PGfxCubeFace::PositiveX, level, rect, flags);
  }
  HRESULT UnlockRect(std::uint32_t level) { return UnlockRect(PGfxCubeFace::PositiveX, level); }
  HRESULT LockRect(PGfxCubeFace face, std::uint32_t level, PGfxLockedRect *rect, std::uint32_t flags);
  HRESULT UnlockRect(PGfxCubeFace face, std::uint32_t level);

  // The most detailed level used when sampling; returns the previous one.
  std::uint32_t SetLod(std::uint32_t lod);
  std::uint32_t GetLod() const { return lod_; }

  // The in-memory copy of a level (empty for render targets).
  const std::vector<std::uint8_t> &LevelData(PGfxCubeFace face, std::uint32_t level) const;

protected:
  PGfxTexture(std::shared_ptr<PGfxDeviceLink> link, PGfxFormat format, std::uint32_t width, std::uint32_t height,
              std::uint32_t levels, std::uint32_t faces, std::uint32_t usage);
  std::vector<std::uint8_t> &MutableLevel(std::uint32_t face, std::uint32_t level);
  std::uint32_t Faces() const { return faces_; }
  virtual void UploadLevel(std::uint32_t face, std::uint32_t level);
  virtual void LodChanged() {}

private:
  PGfxFormat format_;
  std::uint32_t width_, height_, levels_, faces_, usage_;
  std::uint32_t lod_ = 0;
  std::vector<std::vector<std::uint8_t>> data_; // face * levels + level
  std::vector<bool> locked_;
};

// Width or height of a mip level.
inline std::uint32_t PGfxLevelSize(std::uint32_t size, std::uint32_t level) {
  size >>= level;
  return size ? size : 1;
}

// Levels of a full chain down to 1 x 1.
std::uint32_t PGfxFullChainLevels(std::uint32_t width, std::uint32_t height);
