#pragma once
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "KVSurface.h"

namespace kv {

// The 3D-image state drawn by the textured-quad commands.
struct KVImage3D {
    uint8_t textureAlpha = 0;
    uint8_t cornerAlphasOn = 0;
    int32_t cornerAlphas[4] = {255, 255, 255, 255};
    int32_t tint = 0xFFFFFF;
    uint8_t filter = 0;
};

struct KVImageRecord {
    uint32_t id = 0;
    std::unique_ptr<KVSurface> surface;  // null once the image was freed
    int32_t width = 0, height = 0;
    int32_t handleX = 0, handleY = 0;
    uint8_t masked = 0;
    uint32_t maskColor = 0;
    uint8_t memoryMode = 0;
    uint8_t is3D = 0;
    std::unique_ptr<KVImage3D> record3D;
    uint8_t animated = 0;
    int32_t frameWidth = 0, frameHeight = 0;
    uint8_t firstFrame = 0, frameCount = 1;
    int32_t framesPerRow = 1;
    KVImageRecord* prev = nullptr;
    KVImageRecord* next = nullptr;
};

// Every image, in creation order, named by 32-bit ids that are never addresses.
// Ids start above the buffer handles and GetValueKV's selectors, and are not
// reused while the process lives (short of wrapping), so a stale handle names nothing.
class KVImageTable {
public:
    static constexpr uint32_t kFirstId = 0x1000;

    // The record a handle names, or null (0, the buffers 1 and 2, unknown ids).
    KVImageRecord* Find(int32_t handle) const;
    // Takes the record, gives it an id and appends it to the list; returns the id (0 when full).
    uint32_t Add(std::unique_ptr<KVImageRecord> record);
    // Releases every record; returns how many there were.
    int Clear();
    KVImageRecord* First() const { return first_; }

private:
    std::unordered_map<uint32_t, std::unique_ptr<KVImageRecord>> byId_;
    KVImageRecord* first_ = nullptr;
    KVImageRecord* last_ = nullptr;
    uint32_t nextId_ = kFirstId;
};

}  // namespace kv
