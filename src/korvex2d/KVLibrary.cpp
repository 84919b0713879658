/*
 * The library's shared state and the image bookkeeping every command uses: Lib() returns the one
 * KVLibrary, Target and SurfaceOf resolve buffer numbers and image handles to surfaces, and
 * AddImage turns a filled surface into a table record using the automatic handle and mask
 * settings. New surfaces take the display's pixel format, so a display must be open before any
 * image can be made.
 */
#include "KVLibrary.h"

namespace kv {

KVLibrary& Lib() {
    // A function-local static, built on first call and shared by all commands.
    static KVLibrary lib;
    return lib;
}

KVSurface* KVLibrary::Target() {
    if (!open) return nullptr;
    switch (bufferKind) {
    case 1: return display.Front();
    case 2: return display.Back();
    // Any bufferKind other than 1 and 2 draws into currentImage; an unknown or freed image gives
    // null.
    default: {
        KVImageRecord* img = images.Find(currentImage);
        return img ? img->surface.get() : nullptr;
    }
    }
}

KVSurface* KVLibrary::SurfaceOf(int32_t handle) {
    if (handle == 1) return display.Front();
    if (handle == 2) return display.Back();
    KVImageRecord* img = images.Find(handle);
    return img ? img->surface.get() : nullptr;
}

void KVLibrary::MakeBackBufferCurrent() {
    bufferKind = 2;
    currentImage = 0;
}

int KVLibrary::FreeAllImages() {
    // The target moves off an image first, since every image it could name is about to go.
    if (bufferKind == 3) MakeBackBufferCurrent();
    return images.Clear();
}

std::unique_ptr<KVSurface> KVLibrary::NewImageSurface(int width, int height, bool is3D) {
    // 3D surfaces need a device with 3D; otherwise null, which AddImage and the commands treat as
    // failure.
    if (!open || (is3D && !has3D)) return nullptr;
    return KVSurface::Create(width, height, display.Format(), &display.Palette(), is3D);
}

std::unique_ptr<KVSurface> KVLibrary::NewTexture(int width, int height, int alphaMode) {
    if (!open || !has3D) return nullptr;
    KVPixelFormat f = display.Format();
    if (alphaMode == 1) {
        // Alpha mode 1 at 16 bits replaces the format with 4 bits per channel; at other depths
        // only an alpha mask on the top byte is added.
        if (f.bpp == 16) f = KVPixelFormat{16, 0xF00, 0xF0, 0xF, 0xF000};
        else f.amask = 0xFF000000u;
    }
    return KVSurface::Create(width, height, f, nullptr, true);
}

uint64_t KVLibrary::VideoBytesUsed() const {
    if (!open) return 0;
    // Two display buffers with rows padded to 4 bytes: 641 pixels at 24 bits are 1923 bytes,
    // padded to 1924; 640x480 at 16 bits gives 2 * 480 * 1280 = 1228800.
    uint64_t n = 2ull * static_cast<uint64_t>(display.Height()) * ((display.Width() * (display.Depth() / 8) + 3) & ~3);
    for (const KVImageRecord* r = images.First(); r; r = r->next)
        if (r->surface && r->memoryMode == 0) n += r->surface->Size();
    return n;
}

bool ValidAnimation(const KVAnimation& a, int width, int height) {
    return a.frameWidth > 0 && a.frameHeight > 0 && a.frameWidth <= width && a.frameHeight <= height;
}

int32_t KVLibrary::AddImage(std::unique_ptr<KVSurface> surface, int32_t memoryMode, bool is3D,
                            const KVAnimation* animation) {
    if (!surface) return 0;
    auto rec = std::make_unique<KVImageRecord>();
    KVSurface& s = *surface;
    // Without an animation the single frame is the whole image.
    rec->width = rec->frameWidth = s.Width();
    rec->height = rec->frameHeight = s.Height();
    rec->memoryMode = static_cast<uint8_t>(memoryMode);
    if (animation) {
        rec->animated = 1;
        rec->frameWidth = animation->frameWidth;
        rec->frameHeight = animation->frameHeight;
        rec->firstFrame = animation->firstFrame;
        rec->frameCount = animation->frameCount;
        // E.g. a 256-wide strip with 32-wide frames has 8 frames per row; the frame width comes
        // from ValidAnimation in LoadImageKV or from an existing animated record in CopyImageKV.
        rec->framesPerRow = s.Width() / animation->frameWidth;
    }
    if (autoMidHandle) {
        rec->handleX = rec->frameWidth / 2;
        rec->handleY = rec->frameHeight / 2;
    }
    // The colour mask wins when both settings are on; a mask pixel outside this image leaves it
    // unmasked.
    if (autoMask) {
        rec->masked = 1;
        rec->maskColor = s.MatchColor(autoMaskR, autoMaskG, autoMaskB);
    } else if (autoMaskPixel && autoMaskPixelX >= 0 && autoMaskPixelY >= 0 && autoMaskPixelX < s.Width() &&
               autoMaskPixelY < s.Height()) {
        rec->masked = 1;
        rec->maskColor = s.GetPixel(autoMaskPixelX, autoMaskPixelY);
    }
    if (rec->masked) s.SetColorKey(true, rec->maskColor);
    if (is3D) {
        rec->is3D = 1;
        rec->record3D = std::make_unique<KVImage3D>();
    }
    rec->surface = std::move(surface);
    return static_cast<int32_t>(images.Add(std::move(rec)));
}

void KVLibrary::ReplaceSurface(KVImageRecord& image, std::unique_ptr<KVSurface> surface) {
    // The frame size is reset to the whole image, while the animated flag and frame count are left
    // as they were.
    image.width = image.frameWidth = surface->Width();
    image.height = image.frameHeight = surface->Height();
    if (autoMidHandle) {
        image.handleX = image.width / 2;
        image.handleY = image.height / 2;
    }
    // The new surface is keyed with the record's existing mask colour value, not one matched again
    // for it.
    if (image.masked) surface->SetColorKey(true, image.maskColor);
    image.surface = std::move(surface);
}

}  // namespace kv
