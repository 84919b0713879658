/*
 * Exported image commands that read their arguments from a packed parameter block with KVParams
 * and act on the image records of the single library state from Lib(). Loading, creating and
 * copying each build a surface with NewImageSurface and hand it to AddImage, which applies the
 * automatic handle and mask settings stored by AutoMidHandleKV, AutoMaskImageKV and
 * AutoMaskImagePixelKV. The other commands resolve their handle through Find, so buffer handles,
 * unknown handles and freed images are told apart the same way everywhere.
 */
#include <cstdint>
#include <string>

#include "KVBlit.h"
#include "KVLibrary.h"
#include "KVParams.h"
#include "Korvex2DDll.h"

using namespace kv;

namespace {

// Codes shared by the commands that take one image: 0 for a buffer handle,
// -1 for 0 or a handle that names no image, -2 for an image without surface.
enum class Lookup { Buffer, Null, Empty, Ok };

// Handles 1 and 2 are the buffers and are never looked up in the table, so img stays null for
// them; a freed image still has its record, so img is set and the result is Empty.
Lookup Find(int32_t handle, KVImageRecord*& img) {
    img = nullptr;
    if (handle == 1 || handle == 2) return Lookup::Buffer;
    img = Lib().images.Find(handle);
    if (!img) return Lookup::Null;
    return img->surface ? Lookup::Ok : Lookup::Empty;
}

// Ok also maps to -2, so callers turn to Code only after ruling Ok out.
int Code(Lookup l) {
    switch (l) {
    case Lookup::Buffer: return 0;
    case Lookup::Null: return -1;
    default: return -2;
    }
}

}  // namespace

extern "C" {

int LoadFreeImageKV(const void*, int, void*) { return Lib().freeImage.Load() ? 1 : 0; }

int LoadImageKV(const void* in, int, void*) {
    KVParams p(in);
    const int32_t mode = p.Int();
    KVAnimation anim;
    anim.frameWidth = p.Int();
    anim.frameHeight = p.Int();
    anim.firstFrame = static_cast<uint8_t>(p.Int());
    // The full 32-bit count decides below whether the image is animated, while only its low byte
    // is stored: a count of 1 gives a still image, any other count an animated one.
    const int32_t count = p.Int();
    anim.frameCount = static_cast<uint8_t>(count);
    const std::string file = p.Str();
    KVLibrary& L = Lib();
    // The parameters are read before this check, so a closed library returns 0 without opening the
    // file.
    if (!L.open) return 0;

    KVDib dib;
    // FreeImage decodes the file once LoadFreeImageKV has loaded it; otherwise only the built-in
    // bitmap decoder is tried.
    if (L.freeImage.Loaded()) {
        if (!L.freeImage.LoadFile(file, dib)) return 0;
    } else {
        std::vector<uint8_t> bytes;
        if (!ReadWholeFile(file, bytes) || !DecodeBitmapFile(bytes.data(), bytes.size(), dib)) return 0;
    }
    const bool animated = count != 1;
    // The frame layout is checked against the decoded size before any surface is made.
    if (animated && !ValidAnimation(anim, dib.width, dib.height)) return 0;
    std::unique_ptr<KVSurface> s = L.NewImageSurface(dib.width, dib.height, false);
    if (!s) return 0;
    DibToSurface(dib, *s);
    return L.AddImage(std::move(s), mode, false, animated ? &anim : nullptr);
}

int CreateImageKV(const void* in, int, void*) {
    KVParams p(in);
    const int32_t w = p.Int(), h = p.Int(), mode = p.Int(), is3D = p.Int();
    KVLibrary& L = Lib();
    std::unique_ptr<KVSurface> s = L.NewImageSurface(w, h, is3D != 0);
    if (!s) return 0;
    return L.AddImage(std::move(s), mode, is3D != 0, nullptr);
}

int CopyImageKV(const void* in, int, void*) {
    KVParams p(in);
    const int32_t handle = p.Int(), mode = p.Int(), is3D = p.Int();
    KVImageRecord* src;
    if (Find(handle, src) != Lookup::Ok) return 0;
    if (is3D && src->animated) return 0;
    KVLibrary& L = Lib();
    std::unique_ptr<KVSurface> s = L.NewImageSurface(src->surface->Width(), src->surface->Height(), is3D != 0);
    if (!s) return 0;
    // When either side is a texture the copy goes through GdiCopy; only the Blit path can make the
    // command fail here.
    if (s->IsTexture() || src->surface->IsTexture()) {
        GdiCopy(*s, 0, 0, *src->surface, 0, 0, s->Width(), s->Height());
    } else if (Blit(*s, s->Bounds(), *src->surface, src->surface->Bounds(), false) != DD_OK) {
        return 0;
    }
    // The copy keeps the source's frame layout, but its handle, mask and 3D state come from the
    // current automatic settings applied in AddImage.
    KVAnimation anim{src->frameWidth, src->frameHeight, src->firstFrame, src->frameCount};
    return L.AddImage(std::move(s), mode, is3D != 0, src->animated ? &anim : nullptr);
}

int FreeImageKV(const void* in, int, void*) {
    KVParams p(in);
    const int32_t handle = p.Int();
    KVImageRecord* img;
    if (Find(handle, img) != Lookup::Ok) return 0;
    // The record stays in the table without a surface, so later commands on this handle see Empty;
    // the result is 0 in every case.
    img->surface.reset();
    img->record3D.reset();
    KVLibrary& L = Lib();
    // If the freed image was the drawing target, Target would now give null for it, so drawing
    // moves to the back buffer.
    if (L.bufferKind == 3 && L.currentImage == handle) L.MakeBackBufferCurrent();
    return 0;
}

int FreeAllImagesKV(const void*, int, void*) { return Lib().FreeAllImages(); }

int MaskImageKV(const void* in, int, void*) {
    KVParams p(in);
    const int32_t handle = p.Int(), r = p.Int(), g = p.Int(), b = p.Int();
    KVImageRecord* img;
    const Lookup l = Find(handle, img);
    // Buffers give 0, unknown handles -1, freed images -2.
    if (l != Lookup::Ok) return Code(l);
    // MatchColor turns the RGB into the surface's own pixel value, which is both stored for
    // GetValueKV and set as the colour key.
    img->maskColor = img->surface->MatchColor(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b));
    img->masked = 1;
    img->surface->SetColorKey(true, img->maskColor);
    return DD_OK;
}

int AutoMaskImageKV(const void* in, int, void*) {
    KVParams p(in);
    const int32_t on = p.Int(), r = p.Int(), g = p.Int(), b = p.Int();
    KVLibrary& L = Lib();
    // Turning the colour mask on switches the pixel mask off, so at most one automatic mask mode
    // is on; turning it off leaves the pixel mode as it was.
    if (on) {
        L.autoMask = true;
        L.autoMaskR = static_cast<uint8_t>(r);
        L.autoMaskG = static_cast<uint8_t>(g);
        L.autoMaskB = static_cast<uint8_t>(b);
        L.autoMaskPixel = false;
    } else {
        L.autoMask = false;
    }
    return b;
}

int AutoMaskImagePixelKV(const void* in, int, void*) {
    KVParams p(in);
    const int32_t on = p.Int(), x = p.Int(), y = p.Int();
    KVLibrary& L = Lib();
    // Negative coordinates change nothing, even when turning the mode off; AddImage also ignores
    // coordinates that fall outside a new image, leaving it unmasked.
    if (x < 0 || y < 0) return y;
    if (!on) {
        L.autoMaskPixel = false;
    } else {
        L.autoMaskPixel = true;
        L.autoMaskPixelX = x;
        L.autoMaskPixelY = y;
        L.autoMask = false;
    }
    return y;
}

int HandleImageKV(const void* in, int, void*) {
    KVParams p(in);
    const int32_t handle = p.Int(), x = p.Int(), y = p.Int();
    KVImageRecord* img;
    const Lookup l = Find(handle, img);
    if (l != Lookup::Ok) return Code(l);
    img->handleX = x;
    img->handleY = y;
    return 1;
}

int MidHandleKV(const void* in, int, void*) {
    KVParams p(in);
    KVImageRecord* img;
    const Lookup l = Find(p.Int(), img);
    if (l != Lookup::Ok) return Code(l);
    // The handle is the centre of one frame, not of the whole image: a 256-wide strip of 32-wide
    // frames gets handleX 16.
    img->handleX = img->frameWidth / 2;
    img->handleY = img->frameHeight / 2;
    return 1;
}

int AutoMidHandleKV(const void* in, int, void*) {
    KVParams p(in);
    const int32_t on = p.Int();
    // Values other than 0 and 1 leave the setting unchanged but are still returned.
    if (on == 0 || on == 1) Lib().autoMidHandle = on == 1;
    return on;
}

int ImageWidthKV(const void* in, int, void*) {
    KVParams p(in);
    KVImageRecord* img;
    // Only img is used: buffers and unknown handles give 0, while a freed image still reports its
    // recorded size.
    Find(p.Int(), img);
    return img ? img->width : 0;
}

int ImageHeightKV(const void* in, int, void*) {
    KVParams p(in);
    KVImageRecord* img;
    Find(p.Int(), img);
    return img ? img->height : 0;
}

int ImageXHandleKV(const void* in, int, void*) {
    KVParams p(in);
    KVImageRecord* img;
    // Unlike the size queries, these need the image to still have a surface.
    return Find(p.Int(), img) == Lookup::Ok ? img->handleX : 0;
}

int ImageYHandleKV(const void* in, int, void*) {
    KVParams p(in);
    KVImageRecord* img;
    return Find(p.Int(), img) == Lookup::Ok ? img->handleY : 0;
}

int MakeAnimatedKV(const void* in, int, void*) {
    KVParams p(in);
    const int32_t handle = p.Int();
    KVAnimation anim;
    anim.frameWidth = p.Int();
    anim.frameHeight = p.Int();
    anim.firstFrame = static_cast<uint8_t>(p.Int());
    anim.frameCount = static_cast<uint8_t>(p.Int());
    KVImageRecord* img;
    const Lookup l = Find(handle, img);
    if (l != Lookup::Ok) return Code(l);
    // 3D images refuse animation with their own code, checked before the frame layout.
    if (img->is3D) return -3;
    // A frame that does not fit the image would leave no frames per row.
    if (!ValidAnimation(anim, img->width, img->height)) return 0;
    img->animated = 1;
    img->frameWidth = anim.frameWidth;
    img->frameHeight = anim.frameHeight;
    img->firstFrame = anim.firstFrame;
    img->frameCount = anim.frameCount;
    // Rows hold whole frames only, e.g. width 100 with frame width 30 gives 3.
    img->framesPerRow = img->width / anim.frameWidth;
    return 1;
}

int GetValueKV(const void* in, int, void*) {
    KVParams p(in);
    const int32_t v = p.Int();
    // Handles 0 to 6 give 0 without any lookup; other handles give the stored mask colour of an
    // image that still has a surface.
    if (v >= 0 && v <= 6) return 0;
    KVImageRecord* img;
    return Find(v, img) == Lookup::Ok ? static_cast<int>(img->maskColor) : 0;
}

}  // extern "C"
