/*
 * Draws text into a KVSurface with FreeType, after fontconfig has picked a font file. KVFont::Open
 * turns the request's family, weight and slant into a file and opens a face from the process-wide
 * FreeType library. It then sizes the face from the GDI-style height and records how much bolding
 * or slanting must be simulated. Draw then loads, adjusts, culls and renders each byte's glyph in
 * monochrome and plots the set bits in the converted colour. Draw does nothing until Open has
 * stored a face, and ReleaseFontLookup finalises fontconfig only after a lookup has initialised
 * it.
 */
#include "KVText.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>

#include "KVGdi.h"

namespace kv {

namespace {

// The library is created once, on the first call, and shared by every font; when initialisation
// fails every later call also answers null, so Open fails.
FT_Library FreeType() {
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) l = nullptr;
        return l;
    }();
    return lib;
}

// Zero or negative weights mean the regular weight 400; anything else passes through unchanged.
int GdiWeight(int32_t weight) { return weight <= 0 ? 400 : weight; }

// The font file fontconfig picks for the family, weight and slant; a family that is
// not installed falls back to DejaVu Sans rather than to whatever the default is.
bool g_fontconfigUp = false;

// The first attempt uses the requested family and accepts the match only if fontconfig really
// returned that family (case-insensitively); otherwise the second attempt takes whatever match
// DejaVu Sans yields. An empty family makes the first attempt also ask for DejaVu Sans.
// foundWeight and foundItalic are written only when a file is found.
std::string FindFontFile(const std::string& family, int weight, bool italic, int& foundWeight, bool& foundItalic) {
    std::string file;
    if (!FcInit()) return file;
    // Marks that FcInit succeeded, so ReleaseFontLookup knows FcFini has something to undo.
    g_fontconfigUp = true;
    for (int attempt = 0; attempt < 2 && file.empty(); ++attempt) {
        const std::string fam = attempt == 0 && !family.empty() ? family : "DejaVu Sans";
        FcPattern* pat = FcPatternCreate();
        FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(fam.c_str()));
        FcPatternAddInteger(pat, FC_WEIGHT, FcWeightFromOpenType(weight));
        FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        FcConfigSubstitute(nullptr, pat, FcMatchPattern);
        FcDefaultSubstitute(pat);
        FcResult res;
        FcPattern* match = FcFontMatch(nullptr, pat, &res);
        if (match) {
            FcChar8* got = nullptr;
            FcChar8* f = nullptr;
            const bool sameFamily = FcPatternGetString(match, FC_FAMILY, 0, &got) == FcResultMatch &&
                                    FcStrCmpIgnoreCase(got, reinterpret_cast<const FcChar8*>(fam.c_str())) == 0;
            if ((sameFamily || attempt == 1) && FcPatternGetString(match, FC_FILE, 0, &f) == FcResultMatch) {
                file = reinterpret_cast<const char*>(f);
                int w = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
                FcPatternGetInteger(match, FC_WEIGHT, 0, &w);
                FcPatternGetInteger(match, FC_SLANT, 0, &slant);
                // Converted back to the OpenType scale so Open can compare it with the requested
                // weight.
                foundWeight = FcWeightToOpenType(w);
                foundItalic = slant != FC_SLANT_ROMAN;
            }
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pat);
    }
    return file;
}

}  // namespace

void ReleaseFontLookup() {
    // Clearing the flag makes a second call a no-op until another lookup initialises fontconfig
    // again.
    if (g_fontconfigUp) FcFini();
    g_fontconfigUp = false;
}

KVFont::~KVFont() {
    if (face_) FT_Done_Face(static_cast<FT_Face>(face_));
}

// Returns false when FreeType, fontconfig or the face cannot be loaded; the request is stored
// first, so the underline flag is kept even then.
bool KVFont::Open(const KVFontRequest& request) {
    request_ = request;
    FT_Library lib = FreeType();
    if (!lib) return false;
    const int weight = GdiWeight(request.weight);
    int foundWeight = 400;
    bool foundItalic = false;
    file_ = FindFontFile(request.face, weight, request.italic, foundWeight, foundItalic);
    if (file_.empty()) return false;
    FT_Face face = nullptr;
    if (FT_New_Face(lib, file_.c_str(), 0, &face) != 0) return false;
    face_ = face;
    // GDI heights: positive is the cell (ascent + descent), negative the character height.
    int64_t h = request.height == 0 ? 16 : std::llabs(static_cast<int64_t>(request.height));
    // A zero height takes 16 pixels, and a very large one is capped at 2048 pixels.
    h = std::min<int64_t>(h, 2048);
    // Fractional sizes keep a positive height's cell exact.
    double em = static_cast<double>(h);
    double ascent = em * face->ascender / std::max<double>(face->units_per_EM, 1);
    if (request.height >= 0) {
        const double cellUnits = static_cast<double>(face->ascender - face->descender);
        if (cellUnits > 0) {
            // Example: height 20, ascender 1900, descender -500 and 2048 units per em give a cell
            // of 2400 units, so em = 20*2048/2400 ≈ 17.07 px and ascent ≈ 15.83, rounded to 16.
            // With height -20 the em stays 20 and the ascent is 20*1900/2048 ≈ 18.6, giving 19.
            em = h * face->units_per_EM / cellUnits;
            ascent = h * face->ascender / cellUnits;
        }
    }
    // Sizes are in 26.6 fixed point at 72 dpi, so one point is one pixel; the size never goes
    // below 1 px.
    FT_Set_Char_Size(face, 0, std::max<FT_F26Dot6>(64, static_cast<FT_F26Dot6>(em * 64)), 72, 72);
    ascent_ = static_cast<int>(std::lround(ascent));
    // A face that is not as heavy or light as asked is thickened or thinned, as GDI simulates bold.
    embolden_ = static_cast<long>(std::lround((weight - foundWeight) / 300.0 * em * 64.0 / 24.0));
    shear_ = request.italic && !foundItalic;
    return true;
}

// Coordinates are relative to the surface, and every pixel outside it is dropped by put.
void KVFont::Draw(KVSurface& s, int x, int y, const std::string& text, uint32_t colorRef) {
    FT_Face face = static_cast<FT_Face>(face_);
    if (!face) return;
    const uint32_t value = ColorRefToSurface(s, colorRef);
    auto put = [&](int64_t px, int64_t py) {
        if (px >= 0 && py >= 0 && px < s.Width() && py < s.Height())
            s.SetPixel(static_cast<int>(px), static_cast<int>(py), value);
    };
    int64_t penX = x;
    // The baseline lies ascent_ pixels below the cell's top edge.
    const int64_t baseline = static_cast<int64_t>(y) + ascent_;
    for (unsigned char ch : text) {
        // Bytes are Latin-1 characters.
        if (FT_Load_Char(face, ch, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO) != 0) continue;
        FT_GlyphSlot g = face->glyph;
        if (g->format == FT_GLYPH_FORMAT_OUTLINE) {
            if (embolden_) FT_Outline_Embolden(&g->outline, embolden_);
            if (shear_) {
                // The xy term adds a fraction of y to x, so points above the baseline lean right.
                FT_Matrix m{0x10000, 0x0366A, 0, 0x10000};  // about 12 degrees
                FT_Outline_Transform(&g->outline, &m);
            }
        }
        // Only thickening widens the advance; the 26.6 advance is truncated to whole pixels.
        const int64_t advance = (g->advance.x + (embolden_ > 0 ? embolden_ : 0)) >> 6;
        if (g->format == FT_GLYPH_FORMAT_OUTLINE) {
            // Rasterising a large glyph costs; one that cannot touch the surface is only passed over.
            FT_BBox box;
            FT_Outline_Get_CBox(&g->outline, &box);
            // The control box is rounded outward and padded one pixel, so the cull never drops a
            // glyph that touches the surface edge.
            const int64_t left = penX + (box.xMin >> 6) - 1, right = penX + ((box.xMax + 63) >> 6) + 1;
            const int64_t top = baseline - ((box.yMax + 63) >> 6) - 1, bottom = baseline - (box.yMin >> 6) + 1;
            if (right < 0 || left >= s.Width() || bottom < 0 || top >= s.Height()) {
                penX += advance;
                continue;
            }
        }
        // A glyph that fails to render is skipped without advancing the pen.
        if (FT_Render_Glyph(g, FT_RENDER_MODE_MONO) != 0) continue;
        const FT_Bitmap& bm = g->bitmap;
        for (unsigned row = 0; row < bm.rows; ++row) {
            // Each row of a mono bitmap is pitch bytes, with eight pixels per byte and the
            // leftmost pixel in the high bit.
            const unsigned char* src = bm.buffer + static_cast<int64_t>(row) * bm.pitch;
            for (unsigned col = 0; col < bm.width; ++col)
                if (src[col >> 3] & (0x80 >> (col & 7))) put(penX + g->bitmap_left + col, baseline - g->bitmap_top + row);
        }
        penX += advance;
    }
    // The underline runs from x to the final pen position, and only when at least one glyph
    // advanced the pen.
    if (request_.underline && penX > x) {
        int thick = std::max(1, static_cast<int>(FT_MulFix(face->underline_thickness, face->size->metrics.y_scale) >> 6));
        // underline_position is negative below the baseline in font units, so subtracting its
        // scaled pixel value moves downward.
        int64_t uy = baseline - (FT_MulFix(face->underline_position, face->size->metrics.y_scale) >> 6);
        for (int t = 0; t < thick; ++t)
            for (int64_t px = x; px < penX; ++px) put(px, uy + t);
    }
}

}  // namespace kv
