#pragma once
#include <cstdint>
#include <memory>

#include "KVBitmapReader.h"
#include "KVDibConvert.h"
#include "KVDisplay.h"
#include "KVFreeImage.h"
#include "KVGdi.h"
#include "KVImage.h"
#include "KVMouse.h"
#include "KVQuad.h"
#include "KVText.h"

namespace kv {

// Frame layout of an animation strip.
struct KVAnimation {
    int32_t frameWidth = 0, frameHeight = 0;
    uint8_t firstFrame = 0, frameCount = 1;
};

// The process-wide library state: one display at a time, used from one thread.
struct KVLibrary {
    KVDisplay display;
    bool open = false;

    int bufferKind = 1;  // 1 front, 2 back, 3 image
    int32_t currentImage = 0;
    int format16 = 0;
    uint32_t clearColor = 0;

    bool autoMidHandle = false;
    bool autoMask = false;
    uint8_t autoMaskR = 0, autoMaskG = 0, autoMaskB = 0;
    bool autoMaskPixel = false;
    int32_t autoMaskPixelX = 0, autoMaskPixelY = 0;

    KVImageTable images;
    KVFreeImage freeImage;
    int textureAlphaMode = 0;
    bool has3D = false;

    int32_t mouseX = 0, mouseY = 0;
    bool windowsMouseReleased = false;
    int32_t mouseSpeed = 2;
    KVMouse mouse;
    int cursorCount = 0;
    int32_t cursorX = 0, cursorY = 0;  // the system pointer where no window system tells
    KVPalette paletteTable{};           // handed to the display palette by SetPaletteKV  // the system pointer shows while it is not negative

    // Device-context objects: none until set (the stock ones stand in).
    std::unique_ptr<KVPen> pen;
    std::unique_ptr<KVBrush> brush;
    std::unique_ptr<KVFont> font;
    uint32_t textColor = 0xFFFFFF;

    // The 3D device: the quad template, culling, and what it needs of texture sizes.
    KVVertex quad[4];
    bool cull = false;
    bool texturePow2 = true;
    bool textureSquare = true;

    // The surface drawing commands draw into; null while no display is open.
    KVSurface* Target();
    // A buffer handle (1, 2) or an image's surface; null otherwise.
    KVSurface* SurfaceOf(int32_t handle);
    void MakeBackBufferCurrent();
    // Releases every image record; returns how many there were.
    int FreeAllImages();

    // A new image surface in the display's format (a texture for 3D images).
    std::unique_ptr<KVSurface> NewImageSurface(int width, int height, bool is3D);
    // Builds the record around a filled surface: handle, automatic mask, animation,
    // 3D state; appends it and returns its handle (0 on failure).
    int32_t AddImage(std::unique_ptr<KVSurface> surface, int32_t memoryMode, bool is3D, const KVAnimation* animation);
    // Rebuilds the record around a replaced surface of a new size.
    void ReplaceSurface(KVImageRecord& image, std::unique_ptr<KVSurface> surface);
    // A texture surface in the format the device offers for the alpha mode.
    std::unique_ptr<KVSurface> NewTexture(int width, int height, int alphaMode);
    // Bytes of surfaces held in video memory: the buffers and images of memory mode 0.
    uint64_t VideoBytesUsed() const;
};

KVLibrary& Lib();

bool ValidAnimation(const KVAnimation& a, int width, int height);

}  // namespace kv
