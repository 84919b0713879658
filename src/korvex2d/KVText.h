#pragma once
#include <cstdint>
#include <string>

#include "KVSurface.h"

namespace kv {

// A device-context font: height as GDI takes it (positive: cell height, negative:
// character height, 0: a default), weight 0 for the default, italic and underline.
struct KVFontRequest {
    int32_t height = 0;
    int32_t weight = 0;
    bool italic = false;
    bool underline = false;
    std::string face;
};

class KVFont {
public:
    ~KVFont();
    // Finds the face through fontconfig (DejaVu Sans when it is not installed).
    bool Open(const KVFontRequest& request);
    // Draws the bytes of text with the top-left of the text cell at (x, y).
    void Draw(KVSurface& s, int x, int y, const std::string& text, uint32_t colorRef);
    const std::string& File() const { return file_; }

private:
    void* face_ = nullptr;  // FT_Face
    KVFontRequest request_;
    std::string file_;
    int ascent_ = 0;
    long embolden_ = 0;  // 26.6 outline strength; negative thins a heavier face
    bool shear_ = false;
};

// Lets fontconfig release its configuration once no font is being looked up.
void ReleaseFontLookup();

}  // namespace kv
