/* End-to-end test of libKorvex2DDll.so as an outside client sees it: results,
   pixels read back through the library, and image files written byte by byte. */
#include "korvex2d_client.h"

#include <sys/stat.h>
#include <unistd.h>

static int g_bpp = 32;
static char g_dir[256];

#define RGB(r, g, b) (((uint32_t)(r) << 16) | ((uint32_t)(g) << 8) | (uint32_t)(b))

/* One pixel of a buffer or image, read back through the library. */
static uint32_t px(int buffer, int x, int y) {
    kv_block b = {{0}, 0};
    unsigned char out[4] = {0, 0, 0, 0};
    kv_put32(&b, buffer);
    kv_put32(&b, x);
    kv_put32(&b, y);
    kv_put32(&b, 1);
    kv_put32(&b, 1);
    kv_call("ReadPixelFastKV", &b, out);
    uint32_t v = 0;
    for (int i = g_bpp / 8 - 1; i >= 0; i--) v = (v << 8) | out[i];
    return v;
}

static const char *path(const char *name) {
    static char buf[4][512];
    static int next;
    char *p = buf[next++ & 3];
    snprintf(p, 512, "%s/%s", g_dir, name);
    return p;
}

/* ---- Windows bitmap files written byte by byte ---- */

typedef struct {
    unsigned char *data;
    size_t size, cap;
} bytes;

static void b8(bytes *b, unsigned v) {
    if (b->size == b->cap) {
        b->cap = b->cap ? b->cap * 2 : 256;
        b->data = realloc(b->data, b->cap);
    }
    b->data[b->size++] = (unsigned char)v;
}
static void b16(bytes *b, unsigned v) { b8(b, v & 0xFF); b8(b, (v >> 8) & 0xFF); }
static void b32(bytes *b, uint32_t v) { b16(b, v & 0xFFFF); b16(b, v >> 16); }

static void save(const char *file, bytes *b) {
    FILE *f = fopen(file, "wb");
    fwrite(b->data, 1, b->size, f);
    fclose(f);
    free(b->data);
    memset(b, 0, sizeof *b);
}

/* File header and 40-byte information header; extra = colour table or masks. */
static void bmp_headers(bytes *b, int w, int h, int bpp, unsigned compression, size_t extra, size_t image) {
    b8(b, 'B'); b8(b, 'M');
    b32(b, (uint32_t)(14 + 40 + extra + image));
    b32(b, 0);
    b32(b, (uint32_t)(14 + 40 + extra));
    b32(b, 40); b32(b, (uint32_t)w); b32(b, (uint32_t)h);
    b16(b, 1); b16(b, (unsigned)bpp);
    b32(b, compression); b32(b, (uint32_t)image);
    b32(b, 2835); b32(b, 2835);
    b32(b, bpp <= 8 ? 256 : 0); b32(b, 0);
}

/* A 24-bit bottom-up bitmap of colours pix[y * w + x]. */
static void write_bmp24(const char *file, int w, int h, const uint32_t *pix) {
    bytes b = {0};
    int pitch = (w * 3 + 3) & ~3;
    bmp_headers(&b, w, h, 24, 0, 0, (size_t)pitch * h);
    for (int y = h - 1; y >= 0; y--) {
        for (int x = 0; x < w; x++) {
            uint32_t c = pix[y * w + x];
            b8(&b, c & 0xFF); b8(&b, (c >> 8) & 0xFF); b8(&b, (c >> 16) & 0xFF);
        }
        for (int i = w * 3; i < pitch; i++) b8(&b, 0);
    }
    save(file, &b);
}

/* A palette file: entry i holds pal[i] (0xRRGGBB), stored blue first. */
static void write_palette(const char *file, const uint32_t *pal) {
    bytes b = {0};
    bmp_headers(&b, 1, 1, 8, 0, 1024, 4);
    for (int i = 0; i < 256; i++) { b8(&b, pal[i] & 0xFF); b8(&b, (pal[i] >> 8) & 0xFF); b8(&b, pal[i] >> 16); b8(&b, 0); }
    b32(&b, 0);
    save(file, &b);
}

/* ---- tests ---- */

static void test_before_graphics(void) {
    CHECK_EQ(((int (*)(void))kv_symbol("loadDLL"))(), 1);
    CHECK_EQ(kv("GetVersionKV", 0), 155);
    CHECK_EQ(kv("GraphicsBufferKV", 0), 1);
    CHECK_EQ(kv("CreateImageKV", 4, 10, 10, 0, 0), 0);
    CHECK_EQ(kv("ClsKV", 4, -1, -1, -1, -1), 0);
    CHECK_EQ(kv("FlipKV", 0), 0);
    CHECK_EQ(kv("DrawImageKV", 4, 4096, 0, 0, 0), 0);
    CHECK_EQ(kv("EndGraphicsKV", 0), 0);
    CHECK_EQ(kv_graphics(640, 480, 12, "bad depth", ""), 4);
    CHECK_EQ(kv_graphics(0, 480, 32, "no width", ""), 4);
    CHECK_EQ(kv("GraphicsBufferKV", 0), 1);
    /* A missing parameter block reads as zeros rather than crashing. */
    CHECK_EQ(kv_call("GraphicsKV", NULL, NULL), 4);
}

static void test_buffers(void) {
    CHECK_EQ(kv("GraphicsBufferKV", 0), 2);
    CHECK_EQ(kv("FrontBufferKV", 0), 1);
    CHECK_EQ(kv("BackBufferKV", 0), 2);
    CHECK_EQ((uint32_t)kv("ClsColorKV", 3, 255, 0, 0), 0xFF0000);
    CHECK_EQ(kv("ClsKV", 4, -1, -1, -1, -1), 1);
    CHECK_EQ(px(2, 0, 0), 0xFF0000);
    CHECK_EQ(px(2, 639, 479), 0xFF0000);
    CHECK_EQ(px(1, 0, 0), 0);
    CHECK_EQ((uint32_t)kv("ClsColorKV", 3, 0, 0, 255), 0xFF);
    CHECK_EQ(kv("ClsKV", 4, 10, 10, 5, 5), 1);
    CHECK_EQ(px(2, 10, 10), 0xFF);
    CHECK_EQ(px(2, 14, 14), 0xFF);
    CHECK_EQ(px(2, 15, 14), 0xFF0000);
    /* A rectangle leaving the surface is refused whole by the colour fill. */
    CHECK(kv("ClsKV", 4, 630, 0, 20, 5) < 0);
    CHECK_EQ(px(2, 635, 0), 0xFF0000);
    /* Flipping shows the back buffer and hands the old front back. */
    CHECK_EQ(kv("FlipKV", 0), 1);
    CHECK_EQ(px(1, 10, 10), 0xFF);
    CHECK_EQ(px(2, 10, 10), 0);
    kv_fill(1, -1, -1, -1, -1, 0, 0, 0);
    kv_fill(2, -1, -1, -1, -1, 0, 0, 0);
    CHECK_EQ(px(1, 10, 10), 0);
    /* ReadPixelKV works on the current buffer and checks its bounds. */
    unsigned char out[4] = {9, 9, 9, 9};
    kv_block b = {{0}, 0};
    kv_put32(&b, 640);
    kv_put32(&b, 0);
    CHECK_EQ(kv_call("ReadPixelKV", &b, out), -1);
    CHECK_EQ(out[0], 9);
    b.size = 0;
    kv_put32(&b, 0);
    kv_put32(&b, 480);
    CHECK_EQ(kv_call("ReadPixelKV", &b, out), -2);
    CHECK_EQ(kv("ReadPixelFastKV", 5, 2, -1, 0, 0, 0), -3);
}

static void test_draw_clipping(void) {
    int img = kv("CreateImageKV", 4, 16, 8, 0, 0);
    CHECK(img > 2);
    CHECK_EQ(kv("SetBufferKV", 1, img), img);
    CHECK_EQ(kv("GraphicsBufferKV", 0), img);
    kv("ClsColorKV", 3, 0, 255, 0);
    CHECK_EQ(kv("ClsKV", 4, -1, -1, -1, -1), 1);
    kv("SetBufferKV", 1, 2);

    CHECK_EQ(kv("DrawImageKV", 4, img, 640, 0, 0), -11);
    CHECK_EQ(kv("DrawImageKV", 4, img, -16, 0, 0), -10);
    CHECK_EQ(kv("DrawImageKV", 4, img, 0, -8, 0), -12);
    CHECK_EQ(kv("DrawImageKV", 4, img, 0, 480, 0), -13);
    for (int x = 620; x < 640; x++) CHECK_EQ(px(2, x, 0), 0);
    for (int x = 0; x < 4; x++) CHECK_EQ(px(2, x, 0), 0);

    /* x = -frame width + 1: exactly one column reaches the screen. */
    CHECK_EQ(kv("DrawImageKV", 4, img, -15, 0, 0), 0);
    CHECK_EQ(px(2, 0, 0), 0x00FF00);
    CHECK_EQ(px(2, 0, 7), 0x00FF00);
    CHECK_EQ(px(2, 1, 0), 0);
    CHECK_EQ(px(2, 0, 8), 0);
    /* The right and bottom edges clip the same way. */
    CHECK_EQ(kv("DrawImageKV", 4, img, 639, 472, 0), 0);
    CHECK_EQ(px(2, 639, 479), 0x00FF00);
    CHECK_EQ(px(2, 638, 479), 0);
    CHECK_EQ(px(2, 639, 471), 0);

    /* The handle moves the frame; rejection is judged after it. */
    CHECK_EQ(kv("HandleImageKV", 3, img, 8, 4), 1);
    CHECK_EQ(kv("ImageXHandleKV", 1, img), 8);
    CHECK_EQ(kv("ImageYHandleKV", 1, img), 4);
    CHECK_EQ(kv("DrawImageKV", 4, img, 648, 100, 0), -11);
    CHECK_EQ(kv("DrawImageKV", 4, img, 647, 104, 0), 0);
    CHECK_EQ(px(2, 639, 100), 0x00FF00);
    CHECK_EQ(px(2, 638, 100), 0);
    CHECK_EQ(kv("MidHandleKV", 1, img), 1);
    CHECK_EQ(kv("ImageXHandleKV", 1, img), 8);

    /* The direct-call twins draw the same way. */
    kv_direct draw = (kv_direct)kv_symbol("DrawImageUL"), block = (kv_direct)kv_symbol("DrawBlockUL");
    CHECK_EQ(draw(img, 640 + 8, 0, 0), -11);
    CHECK_EQ(draw(img, 108, 204, 0), 0);
    CHECK_EQ(px(2, 100, 200), 0x00FF00);
    CHECK_EQ(px(2, 115, 207), 0x00FF00);
    CHECK_EQ(block(img, 8, -4, 0), -12);
    kv_fill(2, -1, -1, -1, -1, 0, 0, 0);
    kv("FreeImageKV", 1, img);
}

static void test_animation(void) {
    /* Eight 10 x 10 frames, four per row; cell (c, r) is a colour of its own. */
    uint32_t pix[40 * 20];
    for (int y = 0; y < 20; y++)
        for (int x = 0; x < 40; x++) pix[y * 40 + x] = RGB(10 + (x / 10) * 60, 20 + (y / 10) * 100, 30);
    write_bmp24(path("strip.bmp"), 40, 20, pix);

    int strip = kv_load_image(0, 10, 10, 2, 8, path("strip.bmp"));
    CHECK(strip > 2);
    CHECK_EQ(kv("ImageWidthKV", 1, strip), 40);
    CHECK_EQ(kv("DrawImageKV", 4, strip, 100, 100, 7), 0);
    CHECK_EQ(px(2, 100, 100), RGB(70, 120, 30)); /* frame 7: column 1 of row 1 */
    CHECK_EQ(px(2, 109, 109), RGB(70, 120, 30));
    CHECK_EQ(px(2, 110, 100), 0);
    CHECK_EQ(px(2, 100, 110), 0);
    CHECK_EQ(kv("DrawImageKV", 4, strip, 200, 100, 2), 0);
    CHECK_EQ(px(2, 200, 100), RGB(10, 20, 30));
    /* Frame rejection uses the frame size, not the strip's. */
    CHECK_EQ(kv("DrawImageKV", 4, strip, -10, 0, 2), -10);
    CHECK_EQ(kv("DrawImageKV", 4, strip, -9, 0, 5), 0);
    CHECK_EQ(px(2, 0, 0), RGB(190, 20, 30));

    /* The same strip made animated after creation. */
    int plain = kv_load_image(0, 0, 0, 0, 1, path("strip.bmp"));
    CHECK(plain > 2);
    CHECK_EQ(kv("MakeAnimatedKV", 5, plain, 10, 10, 2, 8), 1);
    CHECK_EQ(kv("DrawBlockKV", 4, plain, 300, 300, 7), 0);
    CHECK_EQ(px(2, 305, 305), RGB(70, 120, 30));
    CHECK_EQ(kv("MakeAnimatedKV", 5, plain, 0, 10, 0, 1), 0);
    CHECK_EQ(kv("MakeAnimatedKV", 5, plain, 41, 10, 0, 1), 0);
    CHECK_EQ(kv("MakeAnimatedKV", 5, 2, 10, 10, 0, 1), 0);
    CHECK_EQ(kv("MakeAnimatedKV", 5, 0, 10, 10, 0, 1), -1);
    /* Animated images cannot turn or be stretched. */
    CHECK_EQ(kv("RotateImageKV", 2, plain, 90), 0);
    CHECK_EQ(kv("ResizeImageKV", 3, plain, 5, 5), -4);
    /* Mid handle of an animated image is the frame's centre. */
    CHECK_EQ(kv("MidHandleKV", 1, plain), 1);
    CHECK_EQ(kv("ImageXHandleKV", 1, plain), 5);
    /* Frame sizes that do not fit are refused at load time too. */
    CHECK_EQ(kv_load_image(0, 0, 10, 0, 4, path("strip.bmp")), 0);
    kv_fill(2, -1, -1, -1, -1, 0, 0, 0);
    kv("FreeAllImagesKV", 0);
}

/* A 10 x 20 image whose pixel (x, y) is RGB(0, x, y) + 1. */
static int make_pattern(int w, int h) {
    int img = kv("CreateImageKV", 4, w, h, 0, 0);
    kv("SetBufferKV", 1, img);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            kv("ClsColorKV", 3, 1, x, y);
            kv("ClsKV", 4, x, y, 1, 1);
        }
    kv("SetBufferKV", 1, 2);
    return img;
}

static void test_rotation(void) {
    const int w = 10, h = 20;
    int img = make_pattern(w, h);
    CHECK_EQ(kv("RotateImageKV", 2, img, 90), 1);
    CHECK_EQ(kv("ImageWidthKV", 1, img), 20);
    CHECK_EQ(kv("ImageHeightKV", 1, img), 10);
    int bad = 0;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            if (px(img, h - 1 - y, x) != RGB(1, x, y)) bad++;
    CHECK_EQ(bad, 0);
    /* 450 degrees is one more quarter turn: the image is now upside down. */
    CHECK_EQ(kv("RotateImageKV", 2, img, 450), 1);
    CHECK_EQ(kv("ImageWidthKV", 1, img), 10);
    bad = 0;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            if (px(img, w - 1 - x, h - 1 - y) != RGB(1, x, y)) bad++;
    CHECK_EQ(bad, 0);
    kv("FreeImageKV", 1, img);

    img = make_pattern(w, h);
    CHECK_EQ(kv("RotateImageKV", 2, img, -90), 3);
    CHECK_EQ(kv("ImageWidthKV", 1, img), 20);
    bad = 0;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            if (px(img, y, w - 1 - x) != RGB(1, x, y)) bad++;
    CHECK_EQ(bad, 0);
    CHECK_EQ(kv("RotateImageKV", 2, img, 45), 0);
    CHECK_EQ(kv("ImageWidthKV", 1, img), 20);
    /* Automatic mid handle re-centres a turned image. */
    kv("AutoMidHandleKV", 1, 1);
    CHECK_EQ(kv("RotateImageKV", 2, img, 90), 1);
    CHECK_EQ(kv("ImageXHandleKV", 1, img), 5);
    CHECK_EQ(kv("ImageYHandleKV", 1, img), 10);
    kv("AutoMidHandleKV", 1, 0);
    CHECK_EQ(kv("RotateImageKV", 2, 2, 90), 0);
    CHECK_EQ(kv("RotateImageKV", 2, 0, 90), 0);
    kv("FreeAllImagesKV", 0);
}

static void test_resize_and_flip(void) {
    int img = kv("CreateImageKV", 4, 2, 2, 0, 0);
    kv_fill(img, 0, 0, 1, 1, 10, 0, 0);
    kv_fill(img, 1, 0, 1, 1, 20, 0, 0);
    kv_fill(img, 0, 1, 1, 1, 30, 0, 0);
    kv_fill(img, 1, 1, 1, 1, 40, 0, 0);
    CHECK_EQ(kv("ResizeImageKV", 3, img, 4, 4), 1);
    CHECK_EQ(kv("ImageWidthKV", 1, img), 4);
    CHECK_EQ(px(img, 1, 1), RGB(10, 0, 0));
    CHECK_EQ(px(img, 2, 1), RGB(20, 0, 0));
    CHECK_EQ(px(img, 1, 2), RGB(30, 0, 0));
    CHECK_EQ(px(img, 3, 3), RGB(40, 0, 0));
    CHECK_EQ(kv("FlipImageKV", 2, img, 0), 1);
    CHECK_EQ(px(img, 0, 0), RGB(20, 0, 0));
    CHECK_EQ(px(img, 3, 3), RGB(30, 0, 0));
    CHECK_EQ(kv("FlipImageKV", 2, img, 1), 1);
    CHECK_EQ(px(img, 0, 0), RGB(40, 0, 0));
    CHECK_EQ(kv("FlipImageKV", 2, img, 2), 1);
    CHECK_EQ(px(img, 0, 0), RGB(10, 0, 0));
    CHECK_EQ(kv("FlipImageKV", 2, img, 7), 1);
    CHECK_EQ(px(img, 0, 0), RGB(10, 0, 0));
    CHECK_EQ(kv("ResizeImageKV", 3, img, 0, 4), -3);
    CHECK_EQ(kv("ResizeImageKV", 3, 0, 4, 4), -1);
    CHECK_EQ(kv("ResizeImageKV", 3, 2, 4, 4), 0);
    CHECK_EQ(kv("FlipImageKV", 2, 1, 0), 0);
    /* The mask survives a new surface. */
    CHECK_EQ(kv("MaskImageKV", 4, img, 10, 0, 0), 0);
    CHECK_EQ(kv("ResizeImageKV", 3, img, 8, 8), 1);
    kv_fill(2, 0, 0, 8, 8, 0, 0, 99);
    CHECK_EQ(kv("DrawImageKV", 4, img, 0, 0, 0), 0);
    CHECK_EQ(px(2, 0, 0), RGB(0, 0, 99));
    CHECK_EQ(px(2, 3, 3), RGB(0, 0, 99));
    CHECK_EQ(px(2, 4, 0), RGB(20, 0, 0));
    CHECK_EQ(px(2, 7, 7), RGB(40, 0, 0));
    kv_fill(2, -1, -1, -1, -1, 0, 0, 0);
    kv("FreeAllImagesKV", 0);
}

static void test_overlap_and_collision(void) {
    int a = kv("CreateImageKV", 4, 10, 10, 0, 0), b = kv("CreateImageKV", 4, 10, 10, 0, 0);
    CHECK_EQ(kv("ImagesOverlapKV", 6, a, 0, 0, b, 10, 0), 0);
    CHECK_EQ(kv("ImagesOverlapKV", 6, a, 0, 0, b, 9, 0), 1);
    CHECK_EQ(kv("ImagesOverlapKV", 6, a, 0, 0, b, 0, 10), 0);
    CHECK_EQ(kv("ImagesOverlapKV", 6, a, 0, 0, b, -9, -9), 1);
    CHECK_EQ(kv("ImagesOverlapKV", 6, 0, 0, 0, b, 9, 0), -1);
    CHECK_EQ(kv("ImagesOverlapKV", 6, a, 0, 0, 0, 9, 0), -2);
    /* Black pixels of unmasked images never collide. */
    CHECK_EQ(kv("ImagesCollideKV", 8, a, 0, 0, 0, b, 0, 0, 0), 0);
    kv_fill(b, -1, -1, -1, -1, 255, 255, 255);
    CHECK_EQ(kv("ImagesCollideKV", 8, a, 0, 0, 0, b, 0, 0, 0), 0);
    /* One white pixel of a at (9, 5) meets b's first column only at that row. */
    kv_fill(a, 9, 5, 1, 1, 255, 255, 255);
    CHECK_EQ(kv("ImagesCollideKV", 8, a, 0, 0, 0, b, 9, 0, 0), 1);
    CHECK_EQ(kv("ImagesCollideKV", 8, a, 0, 0, 0, b, 9, 6, 0), 0);
    CHECK_EQ(kv("ImagesCollideKV", 8, a, 0, 0, 0, b, 10, 0, 0), 0);
    /* A mask colour makes those pixels transparent. */
    CHECK_EQ(kv("MaskImageKV", 4, b, 255, 255, 255), 0);
    CHECK_EQ(kv("ImagesCollideKV", 8, a, 0, 0, 0, b, 9, 0, 0), 0);
    CHECK_EQ(kv("ImagesCollideKV", 8, 0, 0, 0, 0, b, 9, 0, 0), -1);
    CHECK_EQ(kv("ImagesCollideKV", 8, a, 0, 0, 0, 0, 9, 0, 0), -2);
    /* Handles shift the frames. */
    kv("HandleImageKV", 3, b, 1, 0);
    CHECK_EQ(kv("ImagesOverlapKV", 6, a, 0, 0, b, 10, 0), 1);
    /* Frames of animated images are compared cell against cell. */
    int s = kv("CreateImageKV", 4, 20, 10, 0, 0);
    kv_fill(s, 10, 0, 10, 10, 0, 255, 0);
    kv("MakeAnimatedKV", 5, s, 10, 10, 0, 2);
    CHECK_EQ(kv("ImagesCollideKV", 8, a, 0, 0, 0, s, 5, 5, 0), 0);
    CHECK_EQ(kv("ImagesCollideKV", 8, a, 0, 0, 0, s, 5, 5, 1), 1);
    int freed = kv("CreateImageKV", 4, 10, 10, 0, 0);
    kv("FreeImageKV", 1, freed);
    CHECK_EQ(kv("ImagesCollideKV", 8, freed, 0, 0, 0, a, 0, 0, 0), -3);
    CHECK_EQ(kv("ImagesCollideKV", 8, a, 0, 0, 0, freed, 0, 0, 0), -4);
    kv("FreeAllImagesKV", 0);
}

static void test_masks_and_automatic_settings(void) {
    /* Pixels: magenta, red, magenta, red. */
    int img = kv("CreateImageKV", 4, 4, 1, 0, 0);
    kv_fill(img, -1, -1, -1, -1, 255, 0, 255);
    kv_fill(img, 1, 0, 1, 1, 255, 0, 0);
    kv_fill(img, 3, 0, 1, 1, 255, 0, 0);
    CHECK_EQ(kv("GetValueKV", 1, img), 0);
    CHECK_EQ(kv("MaskImageKV", 4, img, 255, 0, 255), 0);
    CHECK_EQ((uint32_t)kv("GetValueKV", 1, img), 0xFF00FF);
    for (int sel = 0; sel <= 6; sel++) CHECK_EQ(kv("GetValueKV", 1, sel), 0);
    kv_fill(2, 0, 0, 10, 10, 0, 0, 255);
    CHECK_EQ(kv("DrawImageKV", 4, img, 0, 0, 0), 0);
    CHECK_EQ(px(2, 0, 0), 0xFF);
    CHECK_EQ(px(2, 1, 0), 0xFF0000);
    CHECK_EQ(px(2, 2, 0), 0xFF);
    CHECK_EQ(kv("DrawBlockKV", 4, img, 0, 1, 0), 0);
    CHECK_EQ(px(2, 0, 1), 0xFF00FF);
    CHECK_EQ(px(2, 1, 1), 0xFF0000);
    /* Rectangle draws keep the key; CopyRectKV never does. */
    CHECK_EQ(kv("DrawImageRectKV", 7, img, 0, 2, 0, 0, 4, 1), 0);
    CHECK_EQ(px(2, 0, 2), 0xFF);
    CHECK_EQ(px(2, 1, 2), 0xFF0000);
    CHECK_EQ(kv("CopyRectKV", 8, 0, 0, 4, 1, 0, 3, img, 2), 0);
    CHECK_EQ(px(2, 0, 3), 0xFF00FF);
    kv_fill(2, -1, -1, -1, -1, 0, 0, 0);

    CHECK_EQ(kv("AutoMidHandleKV", 1, 1), 1);
    int c = kv("CreateImageKV", 4, 10, 6, 0, 0);
    CHECK_EQ(kv("ImageXHandleKV", 1, c), 5);
    CHECK_EQ(kv("ImageYHandleKV", 1, c), 3);
    CHECK_EQ(kv("AutoMidHandleKV", 1, 7), 7); /* only 0 and 1 change it */
    c = kv("CreateImageKV", 4, 4, 4, 0, 0);
    CHECK_EQ(kv("ImageXHandleKV", 1, c), 2);
    CHECK_EQ(kv("AutoMidHandleKV", 1, 0), 0);
    c = kv("CreateImageKV", 4, 4, 4, 0, 0);
    CHECK_EQ(kv("ImageXHandleKV", 1, c), 0);

    CHECK_EQ(kv("AutoMaskImageKV", 4, 1, 0, 255, 77), 77);
    c = kv("CreateImageKV", 4, 4, 4, 0, 0);
    CHECK_EQ((uint32_t)kv("GetValueKV", 1, c), RGB(0, 255, 77));

    /* Masking by pixel reads the loaded image and switches the colour mask off. */
    uint32_t pix[4] = {RGB(1, 2, 3), RGB(4, 5, 6), RGB(7, 8, 9), RGB(10, 11, 12)};
    write_bmp24(path("four.bmp"), 2, 2, pix);
    CHECK_EQ(kv("AutoMaskImagePixelKV", 3, 1, 1, 0), 0);
    c = kv_load_image(0, 0, 0, 0, 1, path("four.bmp"));
    CHECK_EQ((uint32_t)kv("GetValueKV", 1, c), RGB(4, 5, 6));
    CHECK_EQ(kv("AutoMaskImagePixelKV", 3, 1, -1, 5), 5); /* negative: no change */
    c = kv_load_image(0, 0, 0, 0, 1, path("four.bmp"));
    CHECK_EQ((uint32_t)kv("GetValueKV", 1, c), RGB(4, 5, 6));
    CHECK_EQ(kv("AutoMaskImagePixelKV", 3, 1, 5, 5), 5); /* outside the image: not masked */
    c = kv_load_image(0, 0, 0, 0, 1, path("four.bmp"));
    CHECK_EQ(kv("GetValueKV", 1, c), 0);
    kv("AutoMaskImageKV", 4, 1, 10, 11, 12);
    c = kv_load_image(0, 0, 0, 0, 1, path("four.bmp"));
    CHECK_EQ((uint32_t)kv("GetValueKV", 1, c), RGB(10, 11, 12));
    CHECK_EQ(kv("AutoMaskImagePixelKV", 3, 0, 0, 0), 0);
    kv("AutoMaskImageKV", 4, 0, 0, 0, 0);
    c = kv_load_image(0, 0, 0, 0, 1, path("four.bmp"));
    CHECK_EQ(kv("GetValueKV", 1, c), 0);
    kv("FreeAllImagesKV", 0);
}

static void test_handles(void) {
    int img = kv("CreateImageKV", 4, 10, 12, 1, 0);
    CHECK(img > 6);
    const int unknown = img + 1000;
    CHECK_EQ(kv("MaskImageKV", 4, unknown, 0, 0, 0), -1);
    CHECK_EQ(kv("HandleImageKV", 3, unknown, 1, 1), -1);
    CHECK_EQ(kv("MidHandleKV", 1, -5), -1);
    CHECK_EQ(kv("DrawImageKV", 4, unknown, 0, 0, 0), 0);
    CHECK_EQ(kv("ImageWidthKV", 1, unknown), 0);
    CHECK_EQ(kv("GetValueKV", 1, unknown), 0);
    CHECK_EQ(kv("CopyImageKV", 3, unknown, 0, 0), 0);
    CHECK_EQ(kv("DrawImageRectKV", 7, unknown, 0, 0, 0, 0, 1, 1), -1);
    CHECK_EQ(kv("MaskImageKV", 4, 2, 0, 0, 0), 0);
    CHECK_EQ(kv("HandleImageKV", 3, 1, 0, 0), 0);
    CHECK_EQ(kv("ImageWidthKV", 1, 2), 0);
    CHECK_EQ(kv("DrawImageKV", 4, 1, 0, 0, 0), 0);
    CHECK_EQ(kv("DrawImageRectKV", 7, 2, 0, 0, 0, 0, 1, 1), 0);
    CHECK_EQ(kv("SetBufferKV", 1, unknown), unknown);
    CHECK_EQ(kv("GraphicsBufferKV", 0), 2);

    /* A freed image keeps its record without a surface. */
    CHECK_EQ(kv("SetBufferKV", 1, img), img);
    CHECK_EQ(kv("FreeImageKV", 1, img), 0);
    CHECK_EQ(kv("GraphicsBufferKV", 0), 2);
    CHECK_EQ(kv("MaskImageKV", 4, img, 0, 0, 0), -2);
    CHECK_EQ(kv("HandleImageKV", 3, img, 1, 1), -2);
    CHECK_EQ(kv("MakeAnimatedKV", 5, img, 1, 1, 0, 1), -2);
    CHECK_EQ(kv("ImageWidthKV", 1, img), 10);
    CHECK_EQ(kv("ImageHeightKV", 1, img), 12);
    CHECK_EQ(kv("ImageXHandleKV", 1, img), 0);
    CHECK_EQ(kv("DrawImageKV", 4, img, 0, 0, 0), 0);
    CHECK_EQ(kv("DrawImageRectKV", 7, img, 0, 0, 0, 0, 1, 1), -1);
    CHECK_EQ(kv("ResizeImageKV", 3, img, 4, 4), -1);
    CHECK_EQ(kv("SetBufferKV", 1, img), img);
    CHECK_EQ(kv("GraphicsBufferKV", 0), 2);

    /* CopyRectKV: -1 / -2 for the source, -3 / -4 for the destination. */
    int live = kv("CreateImageKV", 4, 4, 4, 0, 0);
    CHECK_EQ(kv("CopyRectKV", 8, 0, 0, 1, 1, 0, 0, 0, live), -1);
    CHECK_EQ(kv("CopyRectKV", 8, 0, 0, 1, 1, 0, 0, unknown, live), -1);
    CHECK_EQ(kv("CopyRectKV", 8, 0, 0, 1, 1, 0, 0, img, live), -2);
    CHECK_EQ(kv("CopyRectKV", 8, 0, 0, 1, 1, 0, 0, live, 0), -3);
    CHECK_EQ(kv("CopyRectKV", 8, 0, 0, 1, 1, 0, 0, live, img), -4);
    CHECK_EQ(kv("CopyRectKV", 8, 0, 0, 1, 1, 700, 0, live, 2), 0);
    kv_fill(1, 0, 0, 2, 2, 0, 77, 0);
    CHECK_EQ(kv("CopyRectKV", 8, 0, 0, 2, 2, 1, 1, 1, live), 0);
    CHECK_EQ(px(live, 2, 2), RGB(0, 77, 0));
    CHECK_EQ(px(live, 0, 0), 0);
    CHECK_EQ(kv("CopyRectKV", 8, 1, 1, 1, 1, 5, 5, live, -1), 0);
    CHECK_EQ(px(2, 5, 5), RGB(0, 77, 0));
    kv_fill(1, -1, -1, -1, -1, 0, 0, 0);
    kv_fill(2, -1, -1, -1, -1, 0, 0, 0);
    CHECK_EQ(kv("DrawImageRectKV", 7, live, 700, 0, 0, 0, 2, 2), 0);

    /* A copy repeats the pixels and the animation, not the mask or the handle. */
    kv_fill(live, 0, 0, 2, 4, 1, 2, 3);
    kv("MaskImageKV", 4, live, 1, 2, 3);
    kv("HandleImageKV", 3, live, 1, 1);
    kv("MakeAnimatedKV", 5, live, 2, 4, 0, 2);
    int copy = kv("CopyImageKV", 3, live, 1, 0);
    CHECK(copy > 2 && copy != live);
    CHECK_EQ(kv("ImageWidthKV", 1, copy), 4);
    CHECK_EQ(px(copy, 0, 0), RGB(1, 2, 3));
    CHECK_EQ(px(copy, 2, 2), RGB(0, 77, 0));
    CHECK_EQ(kv("GetValueKV", 1, copy), 0);
    CHECK_EQ(kv("ImageXHandleKV", 1, copy), 0);
    CHECK_EQ(kv("DrawImageKV", 4, copy, 50, 50, 1), 0);
    CHECK_EQ(px(2, 50, 50), 0);
    CHECK_EQ(px(2, 50, 52), RGB(0, 77, 0));
    CHECK_EQ(px(2, 52, 50), 0);
    kv_fill(2, -1, -1, -1, -1, 0, 0, 0);

    /* After FreeAllImagesKV every old handle names nothing. */
    CHECK_EQ(kv("FreeAllImagesKV", 0), 3);
    CHECK_EQ(kv("MaskImageKV", 4, img, 0, 0, 0), -1);
    CHECK_EQ(kv("ImageWidthKV", 1, live), 0);
    CHECK_EQ(kv("FreeAllImagesKV", 0), 0);
    int again = kv("CreateImageKV", 4, 2, 2, 0, 0);
    CHECK(again != img && again != live && again != copy);
    kv("FreeAllImagesKV", 0);
}

static void test_3d_images(void) {
    int t = kv("CreateImageKV", 4, 8, 8, 0, 1);
    CHECK(t > 2);
    CHECK_EQ(kv("SetBufferKV", 1, t), t);
    CHECK_EQ(kv("ClsKV", 4, -1, -1, -1, -1), 0);
    CHECK_EQ(kv("ReadPixelKV", 2, 0, 0), -3);
    kv("SetBufferKV", 1, 2);
    /* Drawing a 3D image is a device-context copy. */
    CHECK_EQ(kv("DrawImageKV", 4, t, 20, 20, 0), 1);
    CHECK_EQ(kv("MakeAnimatedKV", 5, t, 4, 4, 0, 4), -3);
    CHECK_EQ(kv("RotateImageKV", 2, t, 90), 0);
    CHECK_EQ(kv("ResizeImageKV", 3, t, 4, 4), -3);
    CHECK_EQ(kv("FlipImageKV", 2, t, 0), 0);
    CHECK_EQ(kv("ReadPixelFastKV", 5, t, 0, 0, 1, 1), 0);
    int plain = kv("CreateImageKV", 4, 8, 8, 0, 0);
    kv_fill(plain, -1, -1, -1, -1, 0, 50, 0);
    int t2 = kv("CopyImageKV", 3, plain, 0, 1);
    CHECK(t2 > 2);
    kv("MakeAnimatedKV", 5, plain, 4, 4, 0, 4);
    CHECK_EQ(kv("CopyImageKV", 3, plain, 0, 1), 0);
    CHECK_EQ(kv("DrawImageKV", 4, t2, 0, 0, 0), 1);
    CHECK_EQ(px(2, 7, 7), RGB(0, 50, 0));
    kv_fill(2, -1, -1, -1, -1, 0, 0, 0);
    kv("FreeAllImagesKV", 0);
}

static void test_bitmap_files(void) {
    uint32_t pix[6] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(1, 2, 3), RGB(200, 100, 50), RGB(0, 0, 0)};
    write_bmp24(path("six.bmp"), 3, 2, pix);
    int img = kv_load_image(1, 0, 0, 0, 1, path("six.bmp"));
    CHECK(img > 2);
    CHECK_EQ(kv("ImageWidthKV", 1, img), 3);
    CHECK_EQ(kv("ImageHeightKV", 1, img), 2);
    for (int i = 0; i < 6; i++) CHECK_EQ(px(img, i % 3, i / 3), pix[i]);

    /* 8-bit RLE with a colour table. */
    bytes b = {0};
    bmp_headers(&b, 4, 2, 8, 1, 1024, 12);
    for (int i = 0; i < 256; i++) { b8(&b, i); b8(&b, 255 - i); b8(&b, 7); b8(&b, 0); }
    b8(&b, 4); b8(&b, 3);                      /* bottom row: four of entry 3 */
    b8(&b, 0); b8(&b, 0);                      /* end of line */
    b8(&b, 0); b8(&b, 3); b8(&b, 5); b8(&b, 6); b8(&b, 9); b8(&b, 0); /* absolute run 5, 6, 9 */
    b8(&b, 0); b8(&b, 1);                      /* end of bitmap */
    save(path("rle.bmp"), &b);
    img = kv_load_image(0, 0, 0, 0, 1, path("rle.bmp"));
    CHECK(img > 2);
    CHECK_EQ(px(img, 0, 1), RGB(7, 252, 3));
    CHECK_EQ(px(img, 3, 1), RGB(7, 252, 3));
    CHECK_EQ(px(img, 0, 0), RGB(7, 250, 5));
    CHECK_EQ(px(img, 2, 0), RGB(7, 246, 9));
    CHECK_EQ(px(img, 3, 0), RGB(7, 255, 0)); /* not written: entry 0 */

    /* 16-bit 565 bit fields, and 32-bit top-down. */
    bmp_headers(&b, 2, 1, 16, 3, 12, 4);
    b32(&b, 0xF800); b32(&b, 0x07E0); b32(&b, 0x001F);
    b16(&b, 0xF800); b16(&b, 0x001F);
    save(path("565.bmp"), &b);
    img = kv_load_image(0, 0, 0, 0, 1, path("565.bmp"));
    CHECK_EQ(px(img, 0, 0), RGB(255, 0, 0));
    CHECK_EQ(px(img, 1, 0), RGB(0, 0, 255));
    bmp_headers(&b, 1, -2, 32, 0, 0, 8);
    b32(&b, 0xFF102030); b32(&b, 0x00405060);
    save(path("top.bmp"), &b);
    img = kv_load_image(0, 0, 0, 0, 1, path("top.bmp"));
    CHECK_EQ(px(img, 0, 0), 0x102030); /* the unused byte does not reach the surface */
    CHECK_EQ(px(img, 0, 1), 0x405060);

    /* Broken and missing files give 0. */
    FILE *f = fopen(path("short.bmp"), "wb");
    fwrite("BM\x10\0\0\0\0\0\0\0\x36\0\0\0", 1, 14, f);
    fclose(f);
    CHECK_EQ(kv_load_image(0, 0, 0, 0, 1, path("short.bmp")), 0);
    CHECK_EQ(kv_load_image(0, 0, 0, 0, 1, path("missing.bmp")), 0);

    /* A Targa file is for the image-file library only. */
    write_bmp24(path("same.bmp"), 3, 2, pix);
    bytes t = {0};
    b8(&t, 0); b8(&t, 0); b8(&t, 2);
    for (int i = 0; i < 5; i++) b8(&t, 0);
    b16(&t, 0); b16(&t, 0); b16(&t, 3); b16(&t, 2); b8(&t, 24); b8(&t, 0x20);
    for (int i = 0; i < 6; i++) { b8(&t, pix[i] & 0xFF); b8(&t, (pix[i] >> 8) & 0xFF); b8(&t, pix[i] >> 16); }
    save(path("six.tga"), &t);
    CHECK_EQ(kv_load_image(0, 0, 0, 0, 1, path("six.tga")), 0);
    CHECK_EQ(kv("LoadFreeImageKV", 0), 1);
    CHECK_EQ(kv("LoadFreeImageKV", 0), 1);
    img = kv_load_image(0, 0, 0, 0, 1, path("six.tga"));
    CHECK(img > 2);
    for (int i = 0; i < 6; i++) CHECK_EQ(px(img, i % 3, i / 3), pix[i]);
    img = kv_load_image(0, 0, 0, 0, 1, path("same.bmp"));
    for (int i = 0; i < 6; i++) CHECK_EQ(px(img, i % 3, i / 3), pix[i]);
    img = kv_load_image(0, 0, 0, 0, 1, path("rle.bmp"));
    CHECK_EQ(px(img, 2, 0), RGB(7, 246, 9));
    CHECK_EQ(kv_load_image(0, 0, 0, 0, 1, path("missing.png")), 0);
    kv("FreeAllImagesKV", 0);
}

static void test_depth16(void) {
    CHECK_EQ(kv_graphics(320, 240, 16, "Korvex2D e2e 16", ""), 1);
    g_bpp = 16;
    CHECK_EQ(kv("ClsColorKV", 3, 255, 0, 0), 0xF800);
    CHECK_EQ(kv("ClsColorKV", 3, 0, 255, 0), 0x07E0);
    CHECK_EQ(kv("ClsColorKV", 3, 8, 4, 8), 0x0821);
    kv("ClsColorKV", 3, 255, 0, 0);
    kv("ClsKV", 4, -1, -1, -1, -1);
    unsigned char out[4] = {0};
    CHECK_EQ(kv_call("ReadPixelKV", &(kv_block){{0}, 8}, out), 16);
    CHECK_EQ(out[0], 0x00);
    CHECK_EQ(out[1], 0xF8);
    uint32_t pix[2] = {RGB(255, 255, 255), RGB(0, 0, 255)};
    write_bmp24(path("two.bmp"), 2, 1, pix);
    int img = kv_load_image(0, 0, 0, 0, 1, path("two.bmp"));
    CHECK_EQ(px(img, 0, 0), 0xFFFF);
    CHECK_EQ(px(img, 1, 0), 0x001F);
    CHECK_EQ(kv("MaskImageKV", 4, img, 255, 255, 255), 0);
    CHECK_EQ(kv("GetValueKV", 1, img), 0xFFFF);
    CHECK_EQ(kv("DrawImageKV", 4, img, 0, 0, 0), 0);
    CHECK_EQ(px(2, 0, 0), 0xF800);
    CHECK_EQ(px(2, 1, 0), 0x001F);
    int b = kv("CreateImageKV", 4, 2, 1, 0, 0);
    kv_fill(b, -1, -1, -1, -1, 255, 255, 255);
    CHECK_EQ(kv("ImagesCollideKV", 8, img, 0, 0, 0, b, 0, 0, 0), 1);
    CHECK_EQ(kv("ImagesCollideKV", 8, img, 0, 0, 0, b, -1, 0, 0), 0);
    CHECK(kv("CreateImageKV", 4, 4, 4, 0, 1) > 2);
    CHECK_EQ(kv("EndGraphicsKV", 0), 3);
}

static void test_depth24(void) {
    CHECK_EQ(kv_graphics(320, 240, 24, "Korvex2D e2e 24", ""), 1);
    g_bpp = 24;
    CHECK_EQ(kv("ClsColorKV", 3, 1, 2, 3), 0x010203);
    kv("ClsKV", 4, -1, -1, -1, -1);
    unsigned char out[4] = {0};
    CHECK_EQ(kv_call("ReadPixelKV", &(kv_block){{0}, 8}, out), 24);
    CHECK_EQ(out[0], 3);
    CHECK_EQ(out[2], 1);
    /* No 3D device at 24 bits. */
    CHECK_EQ(kv("CreateImageKV", 4, 4, 4, 0, 1), 0);
    int a = kv("CreateImageKV", 4, 3, 3, 0, 0);
    kv_fill(a, 1, 1, 1, 1, 0, 0, 1);
    int b = kv("CreateImageKV", 4, 3, 3, 0, 0);
    kv_fill(b, -1, -1, -1, -1, 255, 255, 255);
    CHECK_EQ(kv("ImagesCollideKV", 8, a, 0, 0, 0, b, 1, 1, 0), 1);
    CHECK_EQ(kv("ImagesCollideKV", 8, a, 0, 0, 0, b, 2, 2, 0), 0);
    CHECK_EQ(kv("DrawImageKV", 4, a, 0, 0, 0), 0);
    CHECK_EQ(px(2, 1, 1), 1);
    CHECK_EQ(px(2, 0, 0), 0);
    CHECK_EQ(kv("EndGraphicsKV", 0), 2);
}

static void test_depth8(void) {
    uint32_t pal[256];
    for (int i = 0; i < 256; i++) pal[i] = RGB(i, i, i);
    pal[1] = RGB(255, 0, 0);
    pal[2] = RGB(0, 255, 0);
    pal[3] = RGB(0, 0, 255);
    write_palette(path("pal.bmp"), pal);
    CHECK_EQ(kv_graphics(320, 240, 8, "Korvex2D e2e 8", path("pal.bmp")), 1);
    g_bpp = 8;
    CHECK_EQ(kv("ClsColorKV", 3, 250, 5, 0), 1);
    CHECK_EQ(kv("ClsColorKV", 3, 0, 0, 240), 3);
    CHECK_EQ(kv("ClsColorKV", 3, 100, 100, 100), 100);
    kv("ClsKV", 4, -1, -1, -1, -1);
    unsigned char out[4] = {0};
    CHECK_EQ(kv_call("ReadPixelKV", &(kv_block){{0}, 8}, out), 8);
    CHECK_EQ(out[0], 100);
    uint32_t pix[3] = {RGB(240, 20, 0), RGB(10, 230, 10), RGB(61, 59, 60)};
    write_bmp24(path("three.bmp"), 3, 1, pix);
    int img = kv_load_image(0, 0, 0, 0, 1, path("three.bmp"));
    CHECK_EQ(px(img, 0, 0), 1);
    CHECK_EQ(px(img, 1, 0), 2);
    CHECK_EQ(px(img, 2, 0), 60);
    CHECK_EQ(kv("MaskImageKV", 4, img, 0, 255, 0), 0);
    CHECK_EQ(kv("GetValueKV", 1, img), 2);
    CHECK_EQ(kv("DrawImageKV", 4, img, 0, 0, 0), 0);
    CHECK_EQ(px(2, 0, 0), 1);
    CHECK_EQ(px(2, 1, 0), 100);
    CHECK_EQ(kv("CreateImageKV", 4, 4, 4, 0, 1), 0);
    CHECK_EQ(kv("EndGraphicsKV", 0), 1);
    /* A palette file that cannot be read leaves the palette black. */
    CHECK_EQ(kv_graphics(320, 240, 8, "Korvex2D e2e 8", path("nothing.bmp")), 1);
    CHECK_EQ(kv("ClsColorKV", 3, 255, 255, 255), 0);
    kv("EndGraphicsKV", 0);
}

static void test_end_graphics(void) {
    CHECK_EQ(kv_graphics(64, 48, 32, "Korvex2D e2e end", ""), 1);
    g_bpp = 32;
    int a = kv("CreateImageKV", 4, 4, 4, 0, 0);
    kv("CreateImageKV", 4, 4, 4, 0, 0);
    kv("FreeImageKV", 1, a);
    kv("SetBufferKV", 1, kv("CreateImageKV", 4, 4, 4, 0, 0));
    /* A second GraphicsKV replaces the display and its images. */
    CHECK_EQ(kv_graphics(64, 48, 32, "Korvex2D e2e end", ""), 1);
    CHECK_EQ(kv("GraphicsBufferKV", 0), 2);
    CHECK_EQ(kv("ImageWidthKV", 1, a), 0);
    a = kv("CreateImageKV", 4, 4, 4, 0, 0);
    kv("CreateImageKV", 4, 4, 4, 0, 0);
    kv("FreeImageKV", 1, a);
    CHECK_EQ(kv("EndGraphicsKV", 0), 2);
    CHECK_EQ(kv("EndGraphicsKV", 0), 0);
    CHECK_EQ(kv("GraphicsBufferKV", 0), 1);
    CHECK_EQ(kv("CreateImageKV", 4, 4, 4, 0, 0), 0);
    CHECK_EQ(kv("ClsColorKV", 3, 1, 1, 1), 0);
    CHECK_EQ(kv("FlipKV", 0), 0);
    CHECK_EQ(kv("ReadPixelFastKV", 5, 2, 0, 0, 1, 1), -4);
}

int main(void) {
    snprintf(g_dir, sizeof g_dir, "/tmp/korvex2d_e2e_%d", (int)getpid());
    if (mkdir(g_dir, 0700) != 0) return 1;
    kv_open_library(KORVEX2D_LIBRARY);
    test_before_graphics();
    CHECK_EQ(kv_graphics(640, 480, 32, "Korvex2D e2e", ""), 1);
    test_buffers();
    test_draw_clipping();
    test_animation();
    test_rotation();
    test_resize_and_flip();
    test_overlap_and_collision();
    test_masks_and_automatic_settings();
    test_handles();
    test_3d_images();
    test_bitmap_files();
    CHECK_EQ(kv("EndGraphicsKV", 0), 0);
    test_depth16();
    test_depth24();
    test_depth8();
    test_end_graphics();
    char cmd[300];
    snprintf(cmd, sizeof cmd, "rm -rf %s", g_dir);
    if (system(cmd) != 0) fprintf(stderr, "could not remove %s\n", g_dir);
    printf("%d passed, %d failed\n", kv_passed, kv_failed);
    return kv_failed ? 1 : 0;
}
