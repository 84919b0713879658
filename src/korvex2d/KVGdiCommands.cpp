/*
 * Implements the exported pen, brush, font and text-colour setters and the line, rectangle, oval,
 * pixel and text commands. The setters replace objects held in the library. The drawing commands
 * read them on each call and fall back to stock objects when none is set. Each drawing command
 * makes a KVGdi over the current target for that call only. It returns 1 whether or not a target
 * exists, drawing nothing without one; only PlotKV reports -1, for a texture target.
 */
#include <algorithm>
#include <cstdint>
#include <string>

#include "KVGdi.h"
#include "KVLibrary.h"
#include "KVParams.h"
#include "Korvex2DDll.h"

using namespace kv;

namespace {

// The stock objects of a fresh device context stand in where none was set.
const KVPen& CurrentPen() {
    static const KVPen stock;
    // A null pen means the stock pen: black, one pixel wide, solid.
    return Lib().pen ? *Lib().pen : stock;
}

const KVBrush& CurrentBrush() {
    static const KVBrush stock;
    return Lib().brush ? *Lib().brush : stock;
}

// fill 0: outline only; 1: the current brush; anything else leaves the context's
// brush, which is the stock white one since every draw gets a fresh context.
const KVBrush* FillBrush(int32_t fill) { return fill == 0 ? nullptr : &CurrentBrush(); }

// Used for x + w and y + h, which can pass the 32-bit range. For example, x = INT32_MAX - 5 with w
// = 10 gives INT32_MAX.
int32_t Clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

}  // namespace

extern "C" {

int LineKV(const void* in, int, void*) {
    KVParams p(in);
    const int32_t x1 = p.Int(), y1 = p.Int(), x2 = p.Int(), y2 = p.Int();
    // The pen is read at each call, so a later SetPenKV affects only the lines drawn after it.
    if (KVSurface* t = Lib().Target()) KVGdi(*t).Line(CurrentPen(), x1, y1, x2, y2);
    return 1;
}

int RectKV(const void* in, int, void*) {
    KVParams p(in);
    const int32_t x = p.Int(), y = p.Int(), w = p.Int(), h = p.Int(), fill = p.Int();
    if (KVSurface* t = Lib().Target())
        KVGdi(*t).Rectangle(CurrentPen(), FillBrush(fill), x, y, Clamp32(int64_t{x} + w), Clamp32(int64_t{y} + h));
    return 1;
}

int OvalKV(const void* in, int, void*) {
    KVParams p(in);
    const int32_t x = p.Int(), y = p.Int(), w = p.Int(), h = p.Int(), fill = p.Int();
    if (KVSurface* t = Lib().Target())
        KVGdi(*t).Ellipse(CurrentPen(), FillBrush(fill), x, y, Clamp32(int64_t{x} + w), Clamp32(int64_t{y} + h));
    return 1;
}

int PlotKV(const void* in, int, void*) {
    KVParams p(in);
    const int32_t x = p.Int(), y = p.Int(), r = p.Int(), g = p.Int(), b = p.Int();
    KVSurface* t = Lib().Target();
    // A texture target is refused with -1 before any drawing.
    if (t && t->IsTexture()) return -1;
    if (t) KVGdi(*t).SetPixel(x, y, MakeColorRef(r, g, b));
    return 1;
}

int TextKV(const void* in, int, void*) {
    KVParams p(in);
    const int32_t x = p.Int(), y = p.Int();
    const std::string text = p.Str();
    KVLibrary& L = Lib();
    KVSurface* t = L.Target();
    if (!t) return 1;
    // Without a chosen font, a default one is opened and dropped on each call. If it fails to
    // open, nothing is drawn but 1 is still returned.
    if (!L.font) {
        // The context's default font.
        auto f = std::make_unique<KVFont>();
        if (!f->Open(KVFontRequest{})) return 1;
        f->Draw(*t, x, y, text, L.textColor);
        return 1;
    }
    L.font->Draw(*t, x, y, text, L.textColor);
    return 1;
}

int SetFontKV(const void* in, int, void*) {
    KVParams p(in);
    KVFontRequest request;
    request.height = p.Int();
    const int32_t weight = p.Int();
    // A weight flag of 0 asks for 200, 1 asks for 700, and any other value asks for 0.
    request.weight = weight == 0 ? 200 : weight == 1 ? 700 : 0;
    request.italic = p.Int() != 0;
    request.underline = p.Int() != 0;
    request.face = p.Str();
    KVLibrary& L = Lib();
    auto f = std::make_unique<KVFont>();
    // A failed open clears the font, so later text uses the default font rather than the previous
    // one.
    if (f->Open(request)) L.font = std::move(f);
    else L.font.reset();
    return 1;
}

int SetFontColorKV(const void* in, int, void*) {
    KVParams p(in);
    const int32_t r = p.Int(), g = p.Int(), b = p.Int();
    Lib().textColor = MakeColorRef(r, g, b);
    return 1;
}

int SetPenKV(const void* in, int, void*) {
    KVParams p(in);
    const int32_t r = p.Int(), g = p.Int(), b = p.Int(), width = p.Int(), style = p.Int();
    auto pen = std::make_unique<KVPen>();
    pen->color = MakeColorRef(r, g, b);
    // Widths 0 and 1 both take the one-pixel path in KVGdi::Line, where pen styles apply.
    pen->width = std::clamp(width, 0, 4096);
    // Style 0 and out-of-range values give Solid; 5 gives Null, which draws no outline.
    pen->style = style >= 1 && style <= 5 ? static_cast<PenStyle>(style) : PenStyle::Solid;
    Lib().pen = std::move(pen);
    return 1;
}

int SetBrushKV(const void* in, int, void*) {
    KVParams p(in);
    const int32_t r = p.Int(), g = p.Int(), b = p.Int(), hatched = p.Int(), kind = p.Int();
    KVLibrary& L = Lib();
    // Any other hatched value drops the brush, so fills use the stock white one.
    if (hatched != 0 && hatched != 1) {
        L.brush.reset();
        return 1;
    }
    auto brush = std::make_unique<KVBrush>();
    brush->color = MakeColorRef(r, g, b);
    brush->hatched = hatched == 1;
    // An unknown hatch kind falls back to Horizontal.
    brush->hatch = kind >= 0 && kind <= 5 ? static_cast<Hatch>(kind) : Hatch::Horizontal;
    L.brush = std::move(brush);
    return 1;
}

}  // extern "C"
