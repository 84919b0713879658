/* End-to-end test of libKorvex2DDll.so as an outside client sees it: results,
   pixels read back through the library, and image files written byte by byte. */
#include "korvex2d_client.h"

#include <sys/stat.h>
#include <unistd.h>

/* Bits per pixel that px() assumes when it assembles a read-back pixel; each depth test sets it to
   match the display it opens. */
static int g_bpp = 32;
/* Per-process scratch folder created by main; path() builds file names inside it. */
static char g_dir[256];

/* Packs a colour as 0xRRGGBB, the form the library's 32-bit results are compared against. */
#define RGB(r, g, b) (((uint32_t)(r) << 16) | ((uint32_t)(g) << 8) | (uint32_t)(b))

/* One pixel of a buffer or image, read back through the library. */
static uint32_t px(int buffer, int x, int y) {
    /* Asks ReadPixelFastKV for a 1 x 1 rectangle at (x, y) of the given buffer and ignores its
       result code. out starts zeroed, so bytes the library does not write read as 0. */
    kv_block b = {{0}, 0};
    unsigned char out[4] = {0, 0, 0, 0};
    kv_put32(&b, buffer);
    kv_put32(&b, x);
    kv_put32(&b, y);
    kv_put32(&b, 1);
    kv_put32(&b, 1);
    kv_call("ReadPixelFastKV", &b, out);
    uint32_t v = 0;
    /* Assembles the first g_bpp / 8 bytes little-endian: at 32 bits the fourth byte becomes the
       top byte, and at 16 bits two bytes give the 565 word. */
    for (int i = g_bpp / 8 - 1; i >= 0; i--) v = (v << 8) | out[i];
    return v;
}

static const char *path(const char *name) {
    /* Four static buffers in rotation let up to four returned paths be alive at once, as in one
       call's arguments; a fifth call reuses the first. */
    static char buf[4][512];
    static int next;
    char *p = buf[next++ & 3];
    snprintf(p, 512, "%s/%s", g_dir, name);
    return p;
}

/* ---- Windows bitmap files written byte by byte ---- */

typedef struct {
    /* Growable byte buffer for writing image files; data is heap memory freed by save(). */
    unsigned char *data;
    size_t size, cap;
} bytes;

static void b8(bytes *b, unsigned v) {
    /* Capacity starts at 256 bytes and doubles each time it fills. */
    if (b->size == b->cap) {
        b->cap = b->cap ? b->cap * 2 : 256;
        b->data = realloc(b->data, b->cap);
    }
    b->data[b->size++] = (unsigned char)v;
}
/* Multi-byte values go out little-endian, as bitmap headers need. */
static void b16(bytes *b, unsigned v) { b8(b, v & 0xFF); b8(b, (v >> 8) & 0xFF); }
static void b32(bytes *b, uint32_t v) { b16(b, v & 0xFFFF); b16(b, v >> 16); }

static void save(const char *file, bytes *b) {
    FILE *f = fopen(file, "wb");
    /* Writes the whole buffer, then frees it and zeroes the struct so the same variable can start
       a new file, as test_bitmap_files does with b. */
    fwrite(b->data, 1, b->size, f);
    fclose(f);
    free(b->data);
    memset(b, 0, sizeof *b);
}

/* File header and 40-byte information header; extra = colour table or masks. */
static void bmp_headers(bytes *b, int w, int h, int bpp, unsigned compression, size_t extra, size_t image) {
    /* File size is 14 + 40 + extra + image, and pixel data starts at 14 + 40 + extra. For the
       palette file, extra 1024 and image 4 put the data at 1078. The colours-used field is 256 at
       8 bits or fewer, else 0. The height goes in as given, so a negative h makes a top-down file. */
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
    /* Rows are padded to a multiple of four bytes: w = 3 gives 9 bytes, rounded to 12. */
    int pitch = (w * 3 + 3) & ~3;
    bmp_headers(&b, w, h, 24, 0, 0, (size_t)pitch * h);
    /* Bottom-up: the last row of pix is written first. */
    for (int y = h - 1; y >= 0; y--) {
        for (int x = 0; x < w; x++) {
            uint32_t c = pix[y * w + x];
            /* Each pixel is stored blue, green, red. */
            b8(&b, c & 0xFF); b8(&b, (c >> 8) & 0xFF); b8(&b, (c >> 16) & 0xFF);
        }
        for (int i = w * 3; i < pitch; i++) b8(&b, 0);
    }
    save(file, &b);
}

/* A palette file: entry i holds pal[i] (0xRRGGBB), stored blue first. */
static void write_palette(const char *file, const uint32_t *pal) {
    bytes b = {0};
    /* A 1 x 1 8-bit bitmap whose 1024-byte colour table carries the palette; GraphicsKV is given
       such a file as its palette argument. */
    bmp_headers(&b, 1, 1, 8, 0, 1024, 4);
    for (int i = 0; i < 256; i++) { b8(&b, pal[i] & 0xFF); b8(&b, (pal[i] >> 8) & 0xFF); b8(&b, pal[i] >> 16); b8(&b, 0); }
    /* The single pixel's row, padded to four bytes. */
    b32(&b, 0);
    save(file, &b);
}

/* ---- tests ---- */

static void test_before_graphics(void) {
    /* Before any GraphicsKV: loadDLL returns 1, the current buffer is 1, and image, clear, flip,
       draw and end commands all give 0. */
    CHECK_EQ(((int (*)(void))kv_symbol("loadDLL"))(), 1);
    CHECK_EQ(kv("GetVersionKV", 0), 155);
    CHECK_EQ(kv("GraphicsBufferKV", 0), 1);
    CHECK_EQ(kv("CreateImageKV", 4, 10, 10, 0, 0), 0);
    CHECK_EQ(kv("ClsKV", 4, -1, -1, -1, -1), 0);
    CHECK_EQ(kv("FlipKV", 0), 0);
    CHECK_EQ(kv("DrawImageKV", 4, 4096, 0, 0, 0), 0);
    CHECK_EQ(kv("EndGraphicsKV", 0), 0);
    /* Depth 12 and width 0 are both refused with 4, and the current buffer stays 1 afterwards. */
    CHECK_EQ(kv_graphics(640, 480, 12, "bad depth", ""), 4);
    CHECK_EQ(kv_graphics(0, 480, 32, "no width", ""), 4);
    CHECK_EQ(kv("GraphicsBufferKV", 0), 1);
    /* A missing parameter block reads as zeros rather than crashing. */
    CHECK_EQ(kv_call("GraphicsKV", NULL, NULL), 4);
}

static void test_buffers(void) {
    /* With the 640 x 480 32-bit display open, buffer 1 is the front, and 2 is both the back and
       the current buffer. ClsColorKV returns the colour packed as 0xRRGGBB at this depth. */
    CHECK_EQ(kv("GraphicsBufferKV", 0), 2);
    CHECK_EQ(kv("FrontBufferKV", 0), 1);
    CHECK_EQ(kv("BackBufferKV", 0), 2);
    CHECK_EQ((uint32_t)kv("ClsColorKV", 3, 255, 0, 0), 0xFF0000);
    /* Four -1s clear the whole back buffer, corner (639, 479) included, and leave the front buffer
       black. */
    CHECK_EQ(kv("ClsKV", 4, -1, -1, -1, -1), 1);
    CHECK_EQ(px(2, 0, 0), 0xFF0000);
    CHECK_EQ(px(2, 639, 479), 0xFF0000);
    CHECK_EQ(px(1, 0, 0), 0);
    CHECK_EQ((uint32_t)kv("ClsColorKV", 3, 0, 0, 255), 0xFF);
    /* A 5 x 5 clear at (10, 10) covers 10 to 14 both ways, so (15, 14) keeps the red. */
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
    /* Both buffers are cleared to black so later checks start from zero pixels. */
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
    /* Rewinding size reuses the block for the second query. */
    b.size = 0;
    kv_put32(&b, 0);
    kv_put32(&b, 480);
    CHECK_EQ(kv_call("ReadPixelKV", &b, out), -2);
    /* A negative x in a fast read is refused with -3. */
    CHECK_EQ(kv("ReadPixelFastKV", 5, 2, -1, 0, 0, 0), -3);
}

static void test_draw_clipping(void) {
    /* A 16 x 8 green image is drawn at each edge of the 640 x 480 back buffer. A frame wholly off
       screen is refused by side, -10 left, -11 right, -12 top and -13 bottom, and draws nothing. */
    int img = kv("CreateImageKV", 4, 16, 8, 0, 0);
    CHECK(img > 2);
    /* SetBufferKV returns the buffer it made current, and GraphicsBufferKV then reports that
       buffer. */
    CHECK_EQ(kv("SetBufferKV", 1, img), img);
    CHECK_EQ(kv("GraphicsBufferKV", 0), img);
    kv("ClsColorKV", 3, 0, 255, 0);
    CHECK_EQ(kv("ClsKV", 4, -1, -1, -1, -1), 1);
    /* Back to buffer 2, so the draws below land on the back buffer. */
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
    /* With handle (8, 4) the frame's left edge is x - 8, so x = 648 starts at 640 and is refused,
       while 647 puts one column at 639. y = 104 puts that column's top at row 100. */
    CHECK_EQ(kv("DrawImageKV", 4, img, 648, 100, 0), -11);
    CHECK_EQ(kv("DrawImageKV", 4, img, 647, 104, 0), 0);
    CHECK_EQ(px(2, 639, 100), 0x00FF00);
    CHECK_EQ(px(2, 638, 100), 0);
    /* MidHandleKV sets the centre of the 16 x 8 image, (8, 4), which the x-handle read confirms. */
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
    /* Cell colours follow the 10-pixel column c and row r: red 10 + 60c, green 20 + 100r, blue
       always 30. */
    for (int y = 0; y < 20; y++)
        for (int x = 0; x < 40; x++) pix[y * 40 + x] = RGB(10 + (x / 10) * 60, 20 + (y / 10) * 100, 30);
    write_bmp24(path("strip.bmp"), 40, 20, pix);

    /* Frames are 10 x 10, numbered from 2, eight in all, four per row. Frame 7 is therefore the
       sixth cell, column 1 of row 1, which a draw at (100, 100) shows as RGB(70, 120, 30). */
    int strip = kv_load_image(0, 10, 10, 2, 8, path("strip.bmp"));
    CHECK(strip > 2);
    /* The image keeps the whole strip's width of 40, not the frame width. */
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
    /* At x = -9 only the last column of the 10-pixel frame reaches x = 0. Frame 5 is cell 3 of row
       0, so that column is red 190. */
    CHECK_EQ(kv("DrawImageKV", 4, strip, -9, 0, 5), 0);
    CHECK_EQ(px(2, 0, 0), RGB(190, 20, 30));

    /* The same strip made animated after creation. */
    int plain = kv_load_image(0, 0, 0, 0, 1, path("strip.bmp"));
    CHECK(plain > 2);
    CHECK_EQ(kv("MakeAnimatedKV", 5, plain, 10, 10, 2, 8), 1);
    CHECK_EQ(kv("DrawBlockKV", 4, plain, 300, 300, 7), 0);
    CHECK_EQ(px(2, 305, 305), RGB(70, 120, 30));
    /* Frame widths 0 and 41 do not fit the 40-pixel image and give 0. Buffer 2 gives 0 as well,
       while image 0 gives -1. */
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
    /* Paints each pixel with its own 1 x 1 clear of RGB(1, x, y), so read-back after a turn shows
       where every pixel moved; buffer 2 is made current again at the end. */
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
    /* A 90-degree turn returns 1 and swaps the sizes. Source pixel (x, y) then sits at (h - 1 - y,
       x), a clockwise quarter turn on screen. */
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
    /* -90 returns 3, and pixel (x, y) lands at (y, w - 1 - x). */
    CHECK_EQ(kv("RotateImageKV", 2, img, -90), 3);
    CHECK_EQ(kv("ImageWidthKV", 1, img), 20);
    bad = 0;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            if (px(img, y, w - 1 - x) != RGB(1, x, y)) bad++;
    CHECK_EQ(bad, 0);
    /* 45 degrees is refused with 0 and leaves the size alone. */
    CHECK_EQ(kv("RotateImageKV", 2, img, 45), 0);
    CHECK_EQ(kv("ImageWidthKV", 1, img), 20);
    /* Automatic mid handle re-centres a turned image. */
    kv("AutoMidHandleKV", 1, 1);
    CHECK_EQ(kv("RotateImageKV", 2, img, 90), 1);
    /* The +90 turn brings the 20 x 10 image back to 10 x 20, so the automatic mid handle is (5,
       10). */
    CHECK_EQ(kv("ImageXHandleKV", 1, img), 5);
    CHECK_EQ(kv("ImageYHandleKV", 1, img), 10);
    kv("AutoMidHandleKV", 1, 0);
    /* Buffer 2 and handle 0 cannot be turned. */
    CHECK_EQ(kv("RotateImageKV", 2, 2, 90), 0);
    CHECK_EQ(kv("RotateImageKV", 2, 0, 90), 0);
    kv("FreeAllImagesKV", 0);
}

static void test_resize_and_flip(void) {
    int img = kv("CreateImageKV", 4, 2, 2, 0, 0);
    /* Four 1 x 1 fills set reds 10, 20, 30 and 40, left to right and top to bottom. Resizing to 4
       x 4 repeats each pixel into a 2 x 2 block. */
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
    /* Mode 0 mirrors left to right, so top-left becomes 20 and bottom-right 30. Mode 1 then flips
       top to bottom, putting 40 top-left, and mode 2 flips both ways, bringing back 10. Mode 7
       returns 1, and top-left still reads 10. */
    CHECK_EQ(kv("FlipImageKV", 2, img, 0), 1);
    CHECK_EQ(px(img, 0, 0), RGB(20, 0, 0));
    CHECK_EQ(px(img, 3, 3), RGB(30, 0, 0));
    CHECK_EQ(kv("FlipImageKV", 2, img, 1), 1);
    CHECK_EQ(px(img, 0, 0), RGB(40, 0, 0));
    CHECK_EQ(kv("FlipImageKV", 2, img, 2), 1);
    CHECK_EQ(px(img, 0, 0), RGB(10, 0, 0));
    CHECK_EQ(kv("FlipImageKV", 2, img, 7), 1);
    CHECK_EQ(px(img, 0, 0), RGB(10, 0, 0));
    /* A zero width gives -3 and image 0 gives -1; buffer 2 and buffer 1 give 0. */
    CHECK_EQ(kv("ResizeImageKV", 3, img, 0, 4), -3);
    CHECK_EQ(kv("ResizeImageKV", 3, 0, 4, 4), -1);
    CHECK_EQ(kv("ResizeImageKV", 3, 2, 4, 4), 0);
    CHECK_EQ(kv("FlipImageKV", 2, 1, 0), 0);
    /* The mask survives a new surface. */
    CHECK_EQ(kv("MaskImageKV", 4, img, 10, 0, 0), 0);
    /* The red-10 pixel, the mask colour, becomes a 4 x 4 block at the new size. The blue fill
       below shows through there, while (4, 0) and (7, 7) draw. */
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
    /* Two 10 x 10 images only touch at an offset of 10 and overlap at 9 or -9. A bad first image
       gives -1 and a bad second -2. */
    CHECK_EQ(kv("ImagesOverlapKV", 6, a, 0, 0, b, 10, 0), 0);
    CHECK_EQ(kv("ImagesOverlapKV", 6, a, 0, 0, b, 9, 0), 1);
    CHECK_EQ(kv("ImagesOverlapKV", 6, a, 0, 0, b, 0, 10), 0);
    CHECK_EQ(kv("ImagesOverlapKV", 6, a, 0, 0, b, -9, -9), 1);
    CHECK_EQ(kv("ImagesOverlapKV", 6, 0, 0, 0, b, 9, 0), -1);
    CHECK_EQ(kv("ImagesOverlapKV", 6, a, 0, 0, 0, 9, 0), -2);
    /* Black pixels of unmasked images never collide. */
    CHECK_EQ(kv("ImagesCollideKV", 8, a, 0, 0, 0, b, 0, 0, 0), 0);
    kv_fill(b, -1, -1, -1, -1, 255, 255, 255);
    /* Even with b all white, a's black pixels meet nothing. */
    CHECK_EQ(kv("ImagesCollideKV", 8, a, 0, 0, 0, b, 0, 0, 0), 0);
    /* One white pixel of a at (9, 5) meets b's first column only at that row. */
    kv_fill(a, 9, 5, 1, 1, 255, 255, 255);
    CHECK_EQ(kv("ImagesCollideKV", 8, a, 0, 0, 0, b, 9, 0, 0), 1);
    /* b at (9, 6) starts below row 5, and at x = 10 it starts right of column 9. */
    CHECK_EQ(kv("ImagesCollideKV", 8, a, 0, 0, 0, b, 9, 6, 0), 0);
    CHECK_EQ(kv("ImagesCollideKV", 8, a, 0, 0, 0, b, 10, 0, 0), 0);
    /* A mask colour makes those pixels transparent. */
    CHECK_EQ(kv("MaskImageKV", 4, b, 255, 255, 255), 0);
    CHECK_EQ(kv("ImagesCollideKV", 8, a, 0, 0, 0, b, 9, 0, 0), 0);
    /* Missing images give -1 and -2 here too. */
    CHECK_EQ(kv("ImagesCollideKV", 8, 0, 0, 0, 0, b, 9, 0, 0), -1);
    CHECK_EQ(kv("ImagesCollideKV", 8, a, 0, 0, 0, 0, 9, 0, 0), -2);
    /* Handles shift the frames. */
    kv("HandleImageKV", 3, b, 1, 0);
    CHECK_EQ(kv("ImagesOverlapKV", 6, a, 0, 0, b, 10, 0), 1);
    /* Frames of animated images are compared cell against cell. */
    int s = kv("CreateImageKV", 4, 20, 10, 0, 0);
    /* The right half of the 20 x 10 image is green, cut into two 10 x 10 frames. Frame 0 is black
       and misses a's white pixel at (9, 5), while frame 1 covers it. */
    kv_fill(s, 10, 0, 10, 10, 0, 255, 0);
    kv("MakeAnimatedKV", 5, s, 10, 10, 0, 2);
    CHECK_EQ(kv("ImagesCollideKV", 8, a, 0, 0, 0, s, 5, 5, 0), 0);
    CHECK_EQ(kv("ImagesCollideKV", 8, a, 0, 0, 0, s, 5, 5, 1), 1);
    int freed = kv("CreateImageKV", 4, 10, 10, 0, 0);
    kv("FreeImageKV", 1, freed);
    /* A freed image gives -3 as the first image and -4 as the second. */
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
    /* GetValueKV on an image reads its mask colour, 0 before masking and 0xFF00FF after; the small
       arguments 0 to 6 all read 0. */
    CHECK_EQ(kv("GetValueKV", 1, img), 0);
    CHECK_EQ(kv("MaskImageKV", 4, img, 255, 0, 255), 0);
    CHECK_EQ((uint32_t)kv("GetValueKV", 1, img), 0xFF00FF);
    for (int sel = 0; sel <= 6; sel++) CHECK_EQ(kv("GetValueKV", 1, sel), 0);
    kv_fill(2, 0, 0, 10, 10, 0, 0, 255);
    /* DrawImageKV skips the magenta pixels, so the blue fill shows at x 0 and 2, while DrawBlockKV
       copies them as they are. */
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
    /* Corners at the ends of the 32-bit range clip without overflow and draw nothing. */
    CHECK_EQ(kv("DrawImageRectKV", 7, img, INT32_MIN + 5, 0, 100, 0, 10, 1), 0);
    CHECK_EQ(kv("DrawImageRectKV", 7, img, 0, INT32_MIN, 0, INT32_MAX - 1, 1, 1), 0);
    CHECK_EQ(kv("CopyRectKV", 8, 0, 0, 10, 1, INT32_MIN, INT32_MIN, img, 2), 0);
    CHECK_EQ(kv("CopyRectKV", 8, INT32_MAX - 20, 0, 10, 1, INT32_MIN + 3, 0, img, 2), 0);
    /* (0, 0) still holds the blue of the first keyed draw, so none of the far-off draws wrote
       there. */
    CHECK_EQ(px(2, 0, 0), 0xFF);
    kv_fill(2, -1, -1, -1, -1, 0, 0, 0);

    /* With automatic mid handle on, a new image gets its centre as handle: (5, 3) for 10 x 6, and
       2 for a 4-wide image. */
    CHECK_EQ(kv("AutoMidHandleKV", 1, 1), 1);
    int c = kv("CreateImageKV", 4, 10, 6, 0, 0);
    CHECK_EQ(kv("ImageXHandleKV", 1, c), 5);
    CHECK_EQ(kv("ImageYHandleKV", 1, c), 3);
    CHECK_EQ(kv("AutoMidHandleKV", 1, 7), 7); /* only 0 and 1 change it */
    c = kv("CreateImageKV", 4, 4, 4, 0, 0);
    CHECK_EQ(kv("ImageXHandleKV", 1, c), 2);
    /* Switched off again, new images get handle 0. */
    CHECK_EQ(kv("AutoMidHandleKV", 1, 0), 0);
    c = kv("CreateImageKV", 4, 4, 4, 0, 0);
    CHECK_EQ(kv("ImageXHandleKV", 1, c), 0);

    /* Flag 1 and colour (0, 255, 77) mask every new image with that colour; the call returns its
       last argument. */
    CHECK_EQ(kv("AutoMaskImageKV", 4, 1, 0, 255, 77), 77);
    c = kv("CreateImageKV", 4, 4, 4, 0, 0);
    CHECK_EQ((uint32_t)kv("GetValueKV", 1, c), RGB(0, 255, 77));

    /* Masking by pixel reads the loaded image and switches the colour mask off. */
    uint32_t pix[4] = {RGB(1, 2, 3), RGB(4, 5, 6), RGB(7, 8, 9), RGB(10, 11, 12)};
    write_bmp24(path("four.bmp"), 2, 2, pix);
    /* Flag 1 with pixel (1, 0) takes each loaded image's mask from that pixel, which in four.bmp
       is pix[1], RGB(4, 5, 6). */
    CHECK_EQ(kv("AutoMaskImagePixelKV", 3, 1, 1, 0), 0);
    c = kv_load_image(0, 0, 0, 0, 1, path("four.bmp"));
    CHECK_EQ((uint32_t)kv("GetValueKV", 1, c), RGB(4, 5, 6));
    CHECK_EQ(kv("AutoMaskImagePixelKV", 3, 1, -1, 5), 5); /* negative: no change */
    c = kv_load_image(0, 0, 0, 0, 1, path("four.bmp"));
    CHECK_EQ((uint32_t)kv("GetValueKV", 1, c), RGB(4, 5, 6));
    CHECK_EQ(kv("AutoMaskImagePixelKV", 3, 1, 5, 5), 5); /* outside the image: not masked */
    c = kv_load_image(0, 0, 0, 0, 1, path("four.bmp"));
    CHECK_EQ(kv("GetValueKV", 1, c), 0);
    /* A colour set afterwards masks loaded images again. */
    kv("AutoMaskImageKV", 4, 1, 10, 11, 12);
    c = kv_load_image(0, 0, 0, 0, 1, path("four.bmp"));
    CHECK_EQ((uint32_t)kv("GetValueKV", 1, c), RGB(10, 11, 12));
    /* With both automatic masks off, a loaded image gets mask 0. */
    CHECK_EQ(kv("AutoMaskImagePixelKV", 3, 0, 0, 0), 0);
    kv("AutoMaskImageKV", 4, 0, 0, 0, 0);
    c = kv_load_image(0, 0, 0, 0, 1, path("four.bmp"));
    CHECK_EQ(kv("GetValueKV", 1, c), 0);
    kv("FreeAllImagesKV", 0);
}

static void test_handles(void) {
    int img = kv("CreateImageKV", 4, 10, 12, 1, 0);
    /* unknown is a handle that was never issued, 1000 above a real one. */
    CHECK(img > 6);
    const int unknown = img + 1000;
    /* Unknown handles give -1 from MaskImageKV, HandleImageKV, MidHandleKV and DrawImageRectKV,
       but 0 from DrawImageKV, the queries and CopyImageKV. */
    CHECK_EQ(kv("MaskImageKV", 4, unknown, 0, 0, 0), -1);
    CHECK_EQ(kv("HandleImageKV", 3, unknown, 1, 1), -1);
    CHECK_EQ(kv("MidHandleKV", 1, -5), -1);
    CHECK_EQ(kv("DrawImageKV", 4, unknown, 0, 0, 0), 0);
    CHECK_EQ(kv("ImageWidthKV", 1, unknown), 0);
    CHECK_EQ(kv("GetValueKV", 1, unknown), 0);
    CHECK_EQ(kv("CopyImageKV", 3, unknown, 0, 0), 0);
    CHECK_EQ(kv("DrawImageRectKV", 7, unknown, 0, 0, 0, 0, 1, 1), -1);
    /* Buffers 1 and 2 are not images to these commands and give 0. */
    CHECK_EQ(kv("MaskImageKV", 4, 2, 0, 0, 0), 0);
    CHECK_EQ(kv("HandleImageKV", 3, 1, 0, 0), 0);
    CHECK_EQ(kv("ImageWidthKV", 1, 2), 0);
    CHECK_EQ(kv("DrawImageKV", 4, 1, 0, 0, 0), 0);
    CHECK_EQ(kv("DrawImageRectKV", 7, 2, 0, 0, 0, 0, 1, 1), 0);
    /* SetBufferKV echoes an unknown handle, but the current buffer stays 2. */
    CHECK_EQ(kv("SetBufferKV", 1, unknown), unknown);
    CHECK_EQ(kv("GraphicsBufferKV", 0), 2);

    /* A freed image keeps its record without a surface. */
    CHECK_EQ(kv("SetBufferKV", 1, img), img);
    /* Freeing the current buffer leaves buffer 2 current. Later edits give -2, but the size
       queries still report 10 x 12 and handle 0. */
    CHECK_EQ(kv("FreeImageKV", 1, img), 0);
    CHECK_EQ(kv("GraphicsBufferKV", 0), 2);
    CHECK_EQ(kv("MaskImageKV", 4, img, 0, 0, 0), -2);
    CHECK_EQ(kv("HandleImageKV", 3, img, 1, 1), -2);
    CHECK_EQ(kv("MakeAnimatedKV", 5, img, 1, 1, 0, 1), -2);
    CHECK_EQ(kv("ImageWidthKV", 1, img), 10);
    CHECK_EQ(kv("ImageHeightKV", 1, img), 12);
    CHECK_EQ(kv("ImageXHandleKV", 1, img), 0);
    CHECK_EQ(kv("DrawImageKV", 4, img, 0, 0, 0), 0);
    /* Rectangle draws and resizing give -1 on the freed image, and SetBufferKV echoes it without
       switching. */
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
    /* A destination at x 700, off buffer 2, copies nothing and gives 0. */
    CHECK_EQ(kv("CopyRectKV", 8, 0, 0, 1, 1, 700, 0, live, 2), 0);
    kv_fill(1, 0, 0, 2, 2, 0, 77, 0);
    /* The green 2 x 2 from buffer 1 lands on live at 1 to 2, so (2, 2) is green and (0, 0) stays
       black. */
    CHECK_EQ(kv("CopyRectKV", 8, 0, 0, 2, 2, 1, 1, 1, live), 0);
    CHECK_EQ(px(live, 2, 2), RGB(0, 77, 0));
    CHECK_EQ(px(live, 0, 0), 0);
    /* Destination -1 lands on buffer 2, the current buffer here. */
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
    /* Frame 1 of the copy at (50, 50) shows live's black (2, 0) at the top and its green (2, 2)
       two rows down. x 52 lies past the 2-pixel frame. */
    CHECK_EQ(kv("DrawImageKV", 4, copy, 50, 50, 1), 0);
    CHECK_EQ(px(2, 50, 50), 0);
    CHECK_EQ(px(2, 50, 52), RGB(0, 77, 0));
    CHECK_EQ(px(2, 52, 50), 0);
    kv_fill(2, -1, -1, -1, -1, 0, 0, 0);

    /* After FreeAllImagesKV every old handle names nothing. */
    CHECK_EQ(kv("FreeAllImagesKV", 0), 3);
    /* After FreeAllImagesKV even the freed record is gone, so -1 replaces -2, and a second call
       frees nothing. */
    CHECK_EQ(kv("MaskImageKV", 4, img, 0, 0, 0), -1);
    CHECK_EQ(kv("ImageWidthKV", 1, live), 0);
    CHECK_EQ(kv("FreeAllImagesKV", 0), 0);
    int again = kv("CreateImageKV", 4, 2, 2, 0, 0);
    /* A new image gets a fresh handle, none of the old ones. */
    CHECK(again != img && again != live && again != copy);
    kv("FreeAllImagesKV", 0);
}

static void test_3d_images(void) {
    /* The last CreateImageKV argument 1 makes a 3D image. Made the buffer, it refuses the clear
       with 0 and pixel reads with -3. */
    int t = kv("CreateImageKV", 4, 8, 8, 0, 1);
    CHECK(t > 2);
    CHECK_EQ(kv("SetBufferKV", 1, t), t);
    CHECK_EQ(kv("ClsKV", 4, -1, -1, -1, -1), 0);
    CHECK_EQ(kv("ReadPixelKV", 2, 0, 0), -3);
    kv("SetBufferKV", 1, 2);
    /* Drawing a 3D image is a device-context copy. */
    CHECK_EQ(kv("DrawImageKV", 4, t, 20, 20, 0), 1);
    /* Cutting frames and resizing give -3; turning, flipping and fast reads give 0. */
    CHECK_EQ(kv("MakeAnimatedKV", 5, t, 4, 4, 0, 4), -3);
    CHECK_EQ(kv("RotateImageKV", 2, t, 90), 0);
    CHECK_EQ(kv("ResizeImageKV", 3, t, 4, 4), -3);
    CHECK_EQ(kv("FlipImageKV", 2, t, 0), 0);
    CHECK_EQ(kv("ReadPixelFastKV", 5, t, 0, 0, 1, 1), 0);
    int plain = kv("CreateImageKV", 4, 8, 8, 0, 0);
    kv_fill(plain, -1, -1, -1, -1, 0, 50, 0);
    /* CopyImageKV with last argument 1 makes a 3D copy of a plain image, but not once the source
       is animated. */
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
    /* Load mode 1; the six colours come back pixel for pixel in row-major order. */
    int img = kv_load_image(1, 0, 0, 0, 1, path("six.bmp"));
    CHECK(img > 2);
    CHECK_EQ(kv("ImageWidthKV", 1, img), 3);
    CHECK_EQ(kv("ImageHeightKV", 1, img), 2);
    for (int i = 0; i < 6; i++) CHECK_EQ(px(img, i % 3, i / 3), pix[i]);

    /* 8-bit RLE with a colour table. */
    bytes b = {0};
    /* An 8-bit RLE file, compression 1, 4 x 2 with 12 bytes of codes. Table entry i is blue i,
       green 255 - i and red 7, so entry 3 reads RGB(7, 252, 3). */
    bmp_headers(&b, 4, 2, 8, 1, 1024, 12);
    for (int i = 0; i < 256; i++) { b8(&b, i); b8(&b, 255 - i); b8(&b, 7); b8(&b, 0); }
    b8(&b, 4); b8(&b, 3);                      /* bottom row: four of entry 3 */
    b8(&b, 0); b8(&b, 0);                      /* end of line */
    /* The sixth byte pads the three-index absolute run to an even length. */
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
    /* Height -2 makes the rows top-down, so the first stored pixel is row 0. */
    bmp_headers(&b, 1, -2, 32, 0, 0, 8);
    b32(&b, 0xFF102030); b32(&b, 0x00405060);
    save(path("top.bmp"), &b);
    img = kv_load_image(0, 0, 0, 0, 1, path("top.bmp"));
    CHECK_EQ(px(img, 0, 0), 0x102030); /* the unused byte does not reach the surface */
    CHECK_EQ(px(img, 0, 1), 0x405060);

    /* Broken and missing files give 0. */
    FILE *f = fopen(path("short.bmp"), "wb");
    /* Only the 14-byte file header is written, with no information header after it. */
    fwrite("BM\x10\0\0\0\0\0\0\0\x36\0\0\0", 1, 14, f);
    fclose(f);
    CHECK_EQ(kv_load_image(0, 0, 0, 0, 1, path("short.bmp")), 0);
    CHECK_EQ(kv_load_image(0, 0, 0, 0, 1, path("missing.bmp")), 0);

    /* A Targa file is for the image-file library only. */
    write_bmp24(path("same.bmp"), 3, 2, pix);
    /* An uncompressed true-colour Targa header, image type 2, for a 3 x 2 image at 24 bits.
       Descriptor 0x20 makes the rows run top-down, and the pixels follow blue first. */
    bytes t = {0};
    b8(&t, 0); b8(&t, 0); b8(&t, 2);
    for (int i = 0; i < 5; i++) b8(&t, 0);
    b16(&t, 0); b16(&t, 0); b16(&t, 3); b16(&t, 2); b8(&t, 24); b8(&t, 0x20);
    for (int i = 0; i < 6; i++) { b8(&t, pix[i] & 0xFF); b8(&t, (pix[i] >> 8) & 0xFF); b8(&t, pix[i] >> 16); }
    save(path("six.tga"), &t);
    /* The Targa file fails until LoadFreeImageKV has been called. That call returns 1 both times,
       and afterwards the Targa, the plain bitmap and the RLE file all load. */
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
    /* At 16 bits ClsColorKV returns the 565 word: (8, 4, 8) gives 1 << 11 | 1 << 5 | 1 = 0x0821. */
    CHECK_EQ(kv("ClsColorKV", 3, 255, 0, 0), 0xF800);
    CHECK_EQ(kv("ClsColorKV", 3, 0, 255, 0), 0x07E0);
    CHECK_EQ(kv("ClsColorKV", 3, 8, 4, 8), 0x0821);
    kv("ClsColorKV", 3, 255, 0, 0);
    kv("ClsKV", 4, -1, -1, -1, -1);
    unsigned char out[4] = {0};
    /* Eight zero bytes ask for pixel (0, 0). ReadPixelKV returns the depth and writes the word low
       byte first, 00 F8 for red. */
    CHECK_EQ(kv_call("ReadPixelKV", &(kv_block){{0}, 8}, out), 16);
    CHECK_EQ(out[0], 0x00);
    CHECK_EQ(out[1], 0xF8);
    uint32_t pix[2] = {RGB(255, 255, 255), RGB(0, 0, 255)};
    write_bmp24(path("two.bmp"), 2, 1, pix);
    int img = kv_load_image(0, 0, 0, 0, 1, path("two.bmp"));
    /* White and blue load as 0xFFFF and 0x001F. With white masked, the draw leaves the red
       background at (0, 0). */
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
    /* Only img's blue pixel at x 1 can collide; b at -1 covers x -1 and 0 and misses it. */
    CHECK_EQ(kv("ImagesCollideKV", 8, img, 0, 0, 0, b, -1, 0, 0), 0);
    CHECK(kv("CreateImageKV", 4, 4, 4, 0, 1) > 2);
    /* EndGraphicsKV returns 3, the images made since this GraphicsKV and not freed. */
    CHECK_EQ(kv("EndGraphicsKV", 0), 3);
}

static void test_depth24(void) {
    CHECK_EQ(kv_graphics(320, 240, 24, "Korvex2D e2e 24", ""), 1);
    g_bpp = 24;
    CHECK_EQ(kv("ClsColorKV", 3, 1, 2, 3), 0x010203);
    kv("ClsKV", 4, -1, -1, -1, -1);
    unsigned char out[4] = {0};
    /* At 24 bits the pixel comes back as three bytes, blue first. */
    CHECK_EQ(kv_call("ReadPixelKV", &(kv_block){{0}, 8}, out), 24);
    CHECK_EQ(out[0], 3);
    CHECK_EQ(out[2], 1);
    /* No 3D device at 24 bits. */
    CHECK_EQ(kv("CreateImageKV", 4, 4, 4, 0, 1), 0);
    int a = kv("CreateImageKV", 4, 3, 3, 0, 0);
    kv_fill(a, 1, 1, 1, 1, 0, 0, 1);
    int b = kv("CreateImageKV", 4, 3, 3, 0, 0);
    kv_fill(b, -1, -1, -1, -1, 255, 255, 255);
    /* a's only non-black pixel is (1, 1); b at (1, 1) covers it, and b at (2, 2) does not. */
    CHECK_EQ(kv("ImagesCollideKV", 8, a, 0, 0, 0, b, 1, 1, 0), 1);
    CHECK_EQ(kv("ImagesCollideKV", 8, a, 0, 0, 0, b, 2, 2, 0), 0);
    CHECK_EQ(kv("DrawImageKV", 4, a, 0, 0, 0), 0);
    CHECK_EQ(px(2, 1, 1), 1);
    CHECK_EQ(px(2, 0, 0), 0);
    CHECK_EQ(kv("EndGraphicsKV", 0), 2);
}

static void test_depth8(void) {
    uint32_t pal[256];
    /* A grey ramp with entries 1, 2 and 3 replaced by pure red, green and blue; ClsColorKV then
       returns the nearest entry's index. */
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
    /* Loaded colours match palette indices: near-red gives 1, near-green 2 and RGB(61, 59, 60)
       grey 60. */
    uint32_t pix[3] = {RGB(240, 20, 0), RGB(10, 230, 10), RGB(61, 59, 60)};
    write_bmp24(path("three.bmp"), 3, 1, pix);
    int img = kv_load_image(0, 0, 0, 0, 1, path("three.bmp"));
    CHECK_EQ(px(img, 0, 0), 1);
    CHECK_EQ(px(img, 1, 0), 2);
    CHECK_EQ(px(img, 2, 0), 60);
    /* Masking green makes index 2 the key, so the draw leaves the background's 100 at x 1. */
    CHECK_EQ(kv("MaskImageKV", 4, img, 0, 255, 0), 0);
    CHECK_EQ(kv("GetValueKV", 1, img), 2);
    CHECK_EQ(kv("DrawImageKV", 4, img, 0, 0, 0), 0);
    CHECK_EQ(px(2, 0, 0), 1);
    CHECK_EQ(px(2, 1, 0), 100);
    CHECK_EQ(kv("CreateImageKV", 4, 4, 4, 0, 1), 0);
    CHECK_EQ(kv("EndGraphicsKV", 0), 1);
    /* A palette file that cannot be read leaves the palette black. */
    CHECK_EQ(kv_graphics(320, 240, 8, "Korvex2D e2e 8", path("nothing.bmp")), 1);
    /* With an all-black palette, white matches entry 0. */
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
    /* Two images are left, since a was freed. A second call gives 0 and the buffer reads 1, as
       before any display. */
    CHECK_EQ(kv("EndGraphicsKV", 0), 2);
    CHECK_EQ(kv("EndGraphicsKV", 0), 0);
    CHECK_EQ(kv("GraphicsBufferKV", 0), 1);
    CHECK_EQ(kv("CreateImageKV", 4, 4, 4, 0, 0), 0);
    CHECK_EQ(kv("ClsColorKV", 3, 1, 1, 1), 0);
    CHECK_EQ(kv("FlipKV", 0), 0);
    /* A fast read with no display gives -4. */
    CHECK_EQ(kv("ReadPixelFastKV", 5, 2, 0, 0, 1, 1), -4);
}

/* ---- Drawing, pixels, palette, saving, mouse and 3D images ---- */

static int count_colour(int buffer, int x0, int y0, int w, int h, uint32_t colour) {
    /* Reads each pixel through px(), so each costs one library call and depends on g_bpp. */
    int n = 0;
    for (int y = y0; y < y0 + h; y++)
        for (int x = x0; x < x0 + w; x++) n += px(buffer, x, y) == colour;
    return n;
}

static int text_pixels(int height, int weight, int italic, int underline, const char *face, const char *text) {
    /* Sets the font, clears a 640 x 60 band at y 300 to black, draws the text at (10, 310) and
       counts the white pixels in the band. It relies on the font colour being white, as
       test_gdi_drawing sets it. */
    kv_block b = {{0}, 0};
    kv_put32(&b, height);
    kv_put32(&b, weight);
    kv_put32(&b, italic);
    kv_put32(&b, underline);
    kv_putstr(&b, face);
    CHECK_EQ(kv_call("SetFontKV", &b, NULL), 1);
    kv_fill(2, 0, 300, 640, 60, 0, 0, 0);
    b.size = 0;
    kv_put32(&b, 10);
    kv_put32(&b, 310);
    kv_putstr(&b, text);
    CHECK_EQ(kv_call("TextKV", &b, NULL), 1);
    /* Nothing lands above the text's top-left. */
    CHECK_EQ(count_colour(2, 0, 300, 640, 10, RGB(255, 255, 255)), 0);
    return count_colour(2, 0, 300, 640, 60, RGB(255, 255, 255));
}

static void test_gdi_drawing(void) {
    g_bpp = 32;
    kv_fill(2, -1, -1, -1, -1, 0, 0, 255);
    const uint32_t blue = RGB(0, 0, 255), black = 0, white = RGB(255, 255, 255), green = RGB(0, 255, 0);
    /* Stock pen and brush: fill 0 outline only, fill 1 with no brush set fills white. */
    CHECK_EQ(kv("RectKV", 5, 10, 10, 20, 10, 0), 1);
    CHECK_EQ(px(2, 10, 10), black);
    CHECK_EQ(px(2, 29, 19), black);
    CHECK_EQ(px(2, 20, 10), black);
    CHECK_EQ(px(2, 15, 15), blue);
    CHECK_EQ(px(2, 30, 20), blue);
    CHECK_EQ(kv("RectKV", 5, 40, 10, 20, 10, 1), 1);
    CHECK_EQ(px(2, 40, 10), black);
    CHECK_EQ(px(2, 45, 15), white);
    /* Null pen: the solid brush alone, one short on the right and bottom. */
    CHECK_EQ(kv("SetPenKV", 5, 255, 0, 0, 1, 5), 1);
    /* SetBrushKV takes r, g, b, a hatch flag and a hatch kind. */
    CHECK_EQ(kv("SetBrushKV", 5, 0, 255, 0, 0, 0), 1);
    kv("RectKV", 5, 70, 10, 10, 10, 1);
    CHECK_EQ(px(2, 70, 10), green);
    CHECK_EQ(px(2, 78, 18), green);
    CHECK_EQ(px(2, 79, 19), blue);
    /* Hatches leave the background between their lines. */
    static const struct { int kind, x, y; uint32_t expected; } hatch[] = {
        {4, 105, 16, 0x00FF00}, {4, 105, 17, 0x0000FF}, {5, 104, 13, 0x00FF00}, {5, 105, 13, 0x0000FF},
        {3, 105, 9, 0x00FF00}, {0, 106, 13, 0x00FF00},  {0, 105, 13, 0x0000FF}, {1, 104, 17, 0x00FF00},
        {1, 105, 17, 0x0000FF}, {2, 107, 11, 0x00FF00},  {9, 105, 16, 0x00FF00}, {9, 105, 17, 0x0000FF},
    };
    for (size_t i = 0; i < sizeof hatch / sizeof hatch[0]; i++) {
        /* Each case clears the area to blue, draws a hatched 16 x 16 rectangle at (100, 8) and
           probes one pixel that must hold green or blue. */
        kv_fill(2, 96, 0, 40, 40, 0, 0, 255);
        kv("SetBrushKV", 5, 0, 255, 0, 1, hatch[i].kind);
        kv("RectKV", 5, 100, 8, 16, 16, 1);
        CHECK_EQ(px(2, hatch[i].x, hatch[i].y), hatch[i].expected);
    }
    /* Another hatched value leaves no brush: the stock white one fills. */
    kv("SetBrushKV", 5, 0, 255, 0, 2, 0);
    kv("RectKV", 5, 140, 10, 10, 10, 1);
    CHECK_EQ(px(2, 144, 14), white);

    /* Pen styles: a dotted line, a solid one without its end point, a wide one. */
    kv("SetPenKV", 5, 255, 255, 0, 1, 2);
    CHECK_EQ(kv("LineKV", 4, 0, 100, 20, 100), 1);
    CHECK_EQ(px(2, 0, 100), RGB(255, 255, 0));
    CHECK_EQ(px(2, 2, 100), RGB(255, 255, 0));
    CHECK_EQ(px(2, 3, 100), blue);
    CHECK_EQ(px(2, 6, 100), RGB(255, 255, 0));
    kv("SetPenKV", 5, 255, 255, 0, 1, 1);
    kv("LineKV", 4, 0, 104, 40, 104);
    CHECK_EQ(px(2, 17, 104), RGB(255, 255, 0));
    CHECK_EQ(px(2, 18, 104), blue);
    kv("SetPenKV", 5, 255, 255, 0, 1, 7); /* unknown style: solid */
    /* From 0 to 10 the line stops at 9; its end point is not drawn. */
    kv("LineKV", 4, 0, 110, 10, 110);
    CHECK_EQ(px(2, 9, 110), RGB(255, 255, 0));
    CHECK_EQ(px(2, 10, 110), blue);
    /* A width of 5 covers two rows either side of y 120, so row 122 is drawn and 123 is not. */
    kv("SetPenKV", 5, 255, 0, 255, 5, 1);
    kv("LineKV", 4, 10, 120, 30, 120);
    CHECK_EQ(px(2, 20, 122), RGB(255, 0, 255));
    CHECK_EQ(px(2, 20, 123), blue);
    CHECK_EQ(px(2, 15, 120), RGB(255, 0, 255)); /* wide pens draw solid */
    /* Lines far off the surface draw nothing and do not hang. */
    CHECK_EQ(kv("LineKV", 4, -100000, -5, 100000, -5), 1);

    /* Ellipse: outline in the pen, inside in the brush, corners untouched. */
    kv("SetPenKV", 5, 255, 0, 0, 1, 0);
    kv("SetBrushKV", 5, 0, 255, 0, 0, 0);
    /* The 20 x 20 ellipse at (200, 10) has its outline at x 200 and 219 on row 20, its inside in
       green, and its corner (200, 10) untouched. */
    CHECK_EQ(kv("OvalKV", 5, 200, 10, 20, 20, 1), 1);
    CHECK_EQ(px(2, 210, 20), green);
    CHECK_EQ(px(2, 200, 20), RGB(255, 0, 0));
    CHECK_EQ(px(2, 219, 20), RGB(255, 0, 0));
    CHECK_EQ(px(2, 200, 10), blue);
    CHECK_EQ(px(2, 220, 20), blue);
    kv("OvalKV", 5, 230, 10, 20, 20, 0);
    CHECK_EQ(px(2, 240, 20), blue);
    CHECK_EQ(px(2, 230, 20), RGB(255, 0, 0));

    /* PlotKV takes x, y and a colour. An off-surface point still returns 1, while on a 3D image
       buffer it gives -1 and RectKV still returns 1. */
    CHECK_EQ(kv("PlotKV", 5, 5, 200, 1, 2, 3), 1);
    CHECK_EQ(px(2, 5, 200), RGB(1, 2, 3));
    CHECK_EQ(kv("PlotKV", 5, -1, 700, 1, 2, 3), 1);
    int t = kv("CreateImageKV", 4, 8, 8, 0, 1);
    kv("SetBufferKV", 1, t);
    CHECK_EQ(kv("PlotKV", 5, 1, 1, 1, 2, 3), -1);
    CHECK_EQ(kv("RectKV", 5, 0, 0, 4, 4, 1), 1); /* not refused on a texture */
    kv("SetBufferKV", 1, 2);
    kv("FreeAllImagesKV", 0);

    /* Text: weight 0 is thin, 1 bold, other values normal; unknown faces fall back. */
    kv("SetFontColorKV", 3, 255, 255, 255);
    int thin = text_pixels(30, 0, 0, 0, "No Such Face Here", "Heavy Weight");
    int normal = text_pixels(30, 5, 0, 0, "No Such Face Here", "Heavy Weight");
    int bold = text_pixels(30, 1, 0, 0, "DejaVu Sans", "Heavy Weight");
    /* The pixel counts order the weights: thin below normal below bold. Underline adds more than
       100 pixels. */
    CHECK(thin > 50);
    CHECK(thin < normal);
    CHECK(normal < bold);
    int underlined = text_pixels(30, 5, 0, 1, "DejaVu Sans", "Heavy Weight");
    CHECK(underlined > normal + 100);
    int italic = text_pixels(30, 5, 1, 0, "DejaVu Sans", "Heavy Weight");
    CHECK(italic > 50);
    /* A 30-pixel cell: the text stays inside rows 310 .. 339. */
    text_pixels(30, 5, 0, 1, "DejaVu Sans", "gjpqy_");
    /* Descenders and the underline must stay above row 340. */
    CHECK_EQ(count_colour(2, 0, 340, 640, 20, RGB(255, 255, 255)), 0);
    kv("SetFontColorKV", 3, 255, 0, 0);
    kv_block b = {{0}, 0};
    kv_put32(&b, 10);
    kv_put32(&b, 310);
    kv_putstr(&b, "I");
    kv_fill(2, 0, 300, 640, 60, 0, 0, 0);
    kv_call("TextKV", &b, NULL);
    /* A red "I" shows that SetFontColorKV changed the colour, with more than 10 red pixels in the
       first 60 columns. */
    CHECK(count_colour(2, 0, 300, 60, 60, RGB(255, 0, 0)) > 10);
    kv_fill(2, -1, -1, -1, -1, 0, 0, 0);
}

/* ReadPixelKV into a pre-filled output block. */
static int read_pixel(int x, int y, unsigned char out[4]) {
    /* The 0xAA fill shows which output bytes ReadPixelKV writes. */
    memset(out, 0xAA, 4);
    kv_block b = {{0}, 0};
    kv_put32(&b, x);
    kv_put32(&b, y);
    return kv_call("ReadPixelKV", &b, out);
}

static int write_fast(int buffer, int count, const int32_t *points) {
    kv_block b = {{0}, 0};
    /* Block: buffer, point count, three words filled with 0x7777, then five words per point, x, y,
       r, g, b. */
    kv_put32(&b, buffer);
    kv_put32(&b, count);
    for (int i = 0; i < 3; i++) kv_put32(&b, 0x7777);
    for (int i = 0; i < count * 5; i++) kv_put32(&b, points[i]);
    return kv_call("WritePixelFastKV", &b, NULL);
}

static void test_pixels(void) {
    g_bpp = 32;
    unsigned char out[4];
    /* A refused read leaves out untouched. */
    CHECK_EQ(read_pixel(640, 0, out), -1);
    CHECK_EQ(out[0], 0xAA);
    CHECK_EQ(read_pixel(0, 480, out), -2);
    CHECK_EQ(out[0], 0xAA);
    /* A negative x gives -3 on both buffers. */
    CHECK_EQ(kv("ReadPixelFastKV", 5, 2, -1, 0, 1, 1), -3);
    CHECK_EQ(kv("ReadPixelFastKV", 5, 1, -1, 0, 1, 1), -3);

    /* WritePixelKV's pixel reads back as blue, green, red bytes, then 255. */
    CHECK_EQ(kv("WritePixelKV", 5, 5, 5, 10, 20, 30), 0);
    CHECK_EQ(read_pixel(5, 5, out), 32);
    CHECK_EQ(out[0], 30);
    CHECK_EQ(out[1], 20);
    CHECK_EQ(out[2], 10);
    CHECK_EQ(out[3], 255);
    /* Five points: (6, 5) is written, the next three lie off the surface, and (7, 5) has red 300.
       A fast write puts red into the fourth byte too, so (6, 5) reads 10 there and red 300 keeps
       its low byte, 0x2C. */
    int32_t pts[] = {6, 5, 10, 20, 30, -1, 0, 1, 1, 1, 640, 0, 1, 1, 1, 0, 480, 1, 1, 1, 7, 5, 300, 0, 0};
    CHECK_EQ(write_fast(2, 5, pts), 1);
    CHECK_EQ(read_pixel(6, 5, out), 32);
    CHECK_EQ(out[3], 10);
    CHECK_EQ(out[0], 30);
    CHECK_EQ(px(2, 7, 5), 0x2C2C0000u); /* red in the fourth byte too */
    CHECK_EQ(kv("WritePixelKV", 5, 640, 0, 1, 1, 1), -1);
    CHECK_EQ(kv("WritePixelKV", 5, 0, -1, 1, 1, 1), -2);

    int img = kv("CreateImageKV", 4, 4, 3, 0, 0);
    int t = kv("CreateImageKV", 4, 4, 4, 0, 1);
    kv("SetBufferKV", 1, img);
    /* On a 4 x 3 image buffer, out-of-range x and y give -4 and -5 instead of -1 and -2. A written
       pixel reads with 0xFF on top. */
    CHECK_EQ(kv("WritePixelKV", 5, 4, 0, 1, 1, 1), -4);
    CHECK_EQ(kv("WritePixelKV", 5, 0, 3, 1, 1, 1), -5);
    CHECK_EQ(kv("WritePixelKV", 5, 3, 2, 9, 8, 7), 0);
    CHECK_EQ(px(img, 3, 2), 0xFF090807u);
    CHECK_EQ(read_pixel(3, 2, out), 32);
    kv("SetBufferKV", 1, t);
    /* A 3D image as buffer refuses WritePixelKV with -3. */
    CHECK_EQ(kv("WritePixelKV", 5, 0, 0, 1, 1, 1), -3);
    kv("SetBufferKV", 1, 2);
    /* Fast writes give 0 to a 3D image, -1 to handle 0 and -2 to a freed image. */
    CHECK_EQ(write_fast(t, 1, pts), 0);
    CHECK_EQ(write_fast(0, 1, pts), -1);
    kv("FreeImageKV", 1, img);
    CHECK_EQ(write_fast(img, 1, pts), -2);
    kv("FreeImageKV", 1, t);

    /* At 32 bits ColorMatchKV returns the packed colour and Get16BitFormatKV 0. */
    CHECK_EQ(kv("ColorMatchKV", 3, 255, 128, 1), RGB(255, 128, 1));
    CHECK_EQ(kv("Get16BitFormatKV", 0), 0);
    kv_fill(2, -1, -1, -1, -1, 0, 0, 0);
    kv("FreeAllImagesKV", 0);
}

static void test_pixels_16_and_8(void) {
    unsigned char out[4];
    CHECK_EQ(kv_graphics(64, 48, 16, "Korvex2D e2e pixels 16", ""), 1);
    g_bpp = 16;
    CHECK_EQ(kv("Get16BitFormatKV", 0), 565);
    CHECK_EQ(kv("WritePixelKV", 5, 1, 1, 200, 100, 50), 0);
    CHECK_EQ(read_pixel(1, 1, out), 16);
    /* 565 packing of (200, 100, 50): 25, 25 and 6 give (25 * 64 + 25) * 32 + 6 = 52006. Only two
       output bytes are written. */
    CHECK_EQ(out[0] | (out[1] << 8), ((200 / 8) * 64 + 100 / 4) * 32 + 50 / 8);
    CHECK_EQ(out[2], 0xAA);
    int32_t pt[] = {2, 1, 255, 255, 255};
    CHECK_EQ(write_fast(2, 1, pt), 1);
    CHECK_EQ(px(2, 2, 1), 0xFFFF);
    CHECK_EQ(kv("ColorMatchKV", 3, 255, 0, 0), 0xF800);
    kv("EndGraphicsKV", 0);

    CHECK_EQ(kv_graphics(64, 48, 8, "Korvex2D e2e pixels 8", ""), 1);
    g_bpp = 8;
    CHECK_EQ(kv("Get16BitFormatKV", 0), 0);
    /* At 8 bits the red argument, 77, is stored as the index, and one byte is read back. */
    CHECK_EQ(kv("WritePixelKV", 5, 1, 1, 77, 100, 50), 0);
    CHECK_EQ(read_pixel(1, 1, out), 8);
    CHECK_EQ(out[0], 77);
    CHECK_EQ(out[1], 0xAA);
    /* WritePaletteKV's four bytes are index 5, then r, g, b 10, 20, 30. ReadPaletteKV with the
       one-byte block 5 writes only three bytes. */
    unsigned char w[4] = {5, 10, 20, 30};
    kv_block b = {{0}, 0};
    memcpy(b.bytes, w, 4);
    b.size = 4;
    kv_call("WritePaletteKV", &b, NULL);
    unsigned char pal[4] = {0, 0, 0, 0xAA};
    b.size = 1;
    kv_call("ReadPaletteKV", &b, pal);
    CHECK_EQ(pal[0], 10);
    CHECK_EQ(pal[1], 20);
    CHECK_EQ(pal[2], 30);
    CHECK_EQ(pal[3], 0xAA);
    /* The display only sees the entry once it is handed over. */
    CHECK_EQ(kv("ColorMatchKV", 3, 10, 20, 30), 0);
    /* The two bytes 5 and 1 hand entry 5 to the display, after which ColorMatchKV finds it; the
       bytes 250 and 255 also return 1. */
    b.bytes[0] = 5;
    b.bytes[1] = 1;
    b.size = 2;
    CHECK_EQ(kv_call("SetPaletteKV", &b, NULL), 1);
    CHECK_EQ(kv("ColorMatchKV", 3, 10, 20, 30), 5);
    b.bytes[0] = 250;
    b.bytes[1] = 255;
    CHECK_EQ(kv_call("SetPaletteKV", &b, NULL), 1);
    kv("EndGraphicsKV", 0);
    g_bpp = 32;
}

static unsigned char *read_file(const char *file, size_t *size) {
    /* Reads at most 64 KiB into heap memory the caller frees; NULL only when the file cannot be
       opened. */
    FILE *f = fopen(file, "rb");
    if (!f) return NULL;
    unsigned char *d = malloc(1 << 16);
    *size = fread(d, 1, 1 << 16, f);
    fclose(f);
    return d;
}

/* The top byte is cast before shifting, so it never overflows int. */
static uint32_t le32(const unsigned char *p) { return p[0] | (p[1] << 8) | (p[2] << 16) | ((uint32_t)p[3] << 24); }

static int save_buffer(const char *file) {
    /* SaveBufferKV's block is only the file name. */
    kv_block b = {{0}, 0};
    kv_putstr(&b, file);
    return kv_call("SaveBufferKV", &b, NULL);
}

static void test_save_buffer(void) {
    /* 32 bits: bit fields, the masks as colour table, rows bottom-up, every byte as expected. */
    CHECK_EQ(kv_graphics(3, 2, 32, "Korvex2D e2e save", ""), 1);
    kv("WritePixelKV", 5, 0, 0, 255, 0, 0);
    kv("WritePixelKV", 5, 2, 1, 0, 0, 255);
    kv("WritePixelKV", 5, 1, 1, 10, 20, 30);
    CHECK_EQ(save_buffer(path("save32.bmp")), 1);
    /* 90 bytes: the 14 + 40 headers, 12 bytes of masks and 24 of pixels for 3 x 2 at four bytes
       each. The bottom row comes first. Pixels set by WritePixelKV carry 255 in their fourth byte,
       and untouched ones read 0. */
    static const unsigned char expect32[] = {
        'B', 'M', 90, 0, 0, 0, 0, 0, 0, 0, 66, 0, 0, 0,
        40, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 32, 0, 3, 0, 0, 0, 24, 0, 0, 0,
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0,
        0, 0, 0, 0, 30, 20, 10, 255, 255, 0, 0, 255,
        0, 0, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0,
    };
    size_t size = 0;
    unsigned char *d = read_file(path("save32.bmp"), &size);
    CHECK_EQ(size, sizeof expect32);
    CHECK(d && size == sizeof expect32 && memcmp(d, expect32, size) == 0);
    free(d);
    /* An independent reader sees the same picture. */
    char cmd[700], out[256] = {0};
    /* convert decodes the file to raw RGB, printed as decimal bytes with the top row first, three
       per pixel. */
    snprintf(cmd, sizeof cmd, "convert %s -depth 8 rgb:- | od -An -v -tu1 | tr -s ' \\n' ' '", path("save32.bmp"));
    FILE *p = popen(cmd, "r");
    if (p) {
        size_t n = fread(out, 1, sizeof out - 1, p);
        out[n] = 0;
        pclose(p);
    }
    CHECK_EQ(strcmp(out, " 255 0 0 0 0 0 0 0 0 0 0 0 10 20 30 0 0 255 "), 0);
    if (strcmp(out, " 255 0 0 0 0 0 0 0 0 0 0 0 10 20 30 0 0 255 ") != 0) fprintf(stderr, "reader saw: %s\n", out);

    /* Steps that fail give their codes; no block or no target gives 0. */
    CHECK_EQ(save_buffer(path("no/such/dir.bmp")), -9);
    CHECK_EQ(save_buffer("/dev/full"), -10);
    CHECK_EQ(kv_call("SaveBufferKV", NULL, NULL), 0);
    kv("EndGraphicsKV", 0);
    CHECK_EQ(save_buffer(path("closed.bmp")), 0);

    /* 16 bits: 565 masks; 8 bits: the palette as a 256-entry table. */
    CHECK_EQ(kv_graphics(2, 1, 16, "Korvex2D e2e save 16", ""), 1);
    kv("WritePixelKV", 5, 1, 0, 255, 0, 0);
    CHECK_EQ(save_buffer(path("save16.bmp")), 1);
    d = read_file(path("save16.bmp"), &size);
    /* 70 bytes: the headers, 12 bytes of masks and one 4-byte row of two pixels. Red at x 1 fills
       the row's upper half, 0xF8000000. */
    CHECK_EQ(size, 14 + 40 + 12 + 4);
    if (d && size == 70) {
        CHECK_EQ(le32(d + 2), 70);
        CHECK_EQ(le32(d + 10), 66);
        CHECK_EQ(d[28], 16);
        CHECK_EQ(le32(d + 30), 3);
        CHECK_EQ(le32(d + 54), 0xF800);
        CHECK_EQ(le32(d + 58), 0x7E0);
        CHECK_EQ(le32(d + 62), 0x1F);
        CHECK_EQ(le32(d + 66), 0xF8000000u);
    }
    free(d);
    kv("EndGraphicsKV", 0);
    uint32_t pal[256] = {0};
    pal[3] = RGB(10, 20, 30);
    write_palette(path("pal.bmp"), pal);
    /* 1082 bytes with data at 1078 after the 1024-byte table. Entry 3 is stored blue first,
       0x000A141E, and the third pixel holds index 3. */
    CHECK_EQ(kv_graphics(3, 1, 8, "Korvex2D e2e save 8", path("pal.bmp")), 1);
    kv("WritePixelKV", 5, 2, 0, 3, 0, 0);
    CHECK_EQ(save_buffer(path("save8.bmp")), 1);
    d = read_file(path("save8.bmp"), &size);
    CHECK_EQ(size, 14 + 40 + 1024 + 4);
    if (d && size == 1082) {
        CHECK_EQ(le32(d + 10), 1078);
        CHECK_EQ(d[28], 8);
        CHECK_EQ(le32(d + 30), 0);
        CHECK_EQ(le32(d + 54 + 3 * 4), 0x000A141E);
        CHECK_EQ(d[1078 + 2], 3);
    }
    free(d);
    kv("EndGraphicsKV", 0);
}

static void mouse_script(const char *line) {
    /* Appends to the script file that the library reads through KORVEX2D_MOUSE_SCRIPT. */
    FILE *f = fopen(path("mouse.txt"), "a");
    fputs(line, f);
    fclose(f);
}

static void update_mouse(int32_t out[6]) {
    /* Six ints: x, y, two button states and the last move's dx and dy; -12345 marks fields the
       call leaves alone. */
    for (int i = 0; i < 6; i++) out[i] = -12345;
    kv_call("UpdateMouseKV", NULL, out);
}

static int mouse_hit(int32_t out[2]) {
    /* Returns the number of events taken from the buffer and writes the press count of each
       button. */
    out[0] = out[1] = -12345;
    return kv_call("MouseHitKV", NULL, out);
}

static void test_mouse(void) {
    int32_t m[6], h[2];
    /* Before GraphicsKV it gives -1 and zeroes both counts. */
    CHECK_EQ(mouse_hit(h), -1);
    CHECK_EQ(h[0], 0);
    CHECK_EQ(h[1], 0);
    setenv("KORVEX2D_MOUSE_SCRIPT", path("mouse.txt"), 1);
    /* The script file exists, empty, before GraphicsKV looks for it. */
    mouse_script("");
    CHECK_EQ(kv_graphics(640, 480, 32, "Korvex2D e2e mouse", ""), 1);
    CHECK_EQ(kv("GetMouseSpeedKV", 0), 2);
    update_mouse(m);
    /* The pointer starts at the centre of the 640 x 480 display, and the speed is 2. */
    CHECK_EQ(m[0], 320);
    CHECK_EQ(m[1], 240);
    /* Ten counts move by ten; eleven by eleven times the speed. */
    mouse_script("move 10 -10\n");
    update_mouse(m);
    CHECK_EQ(m[0], 330);
    CHECK_EQ(m[1], 230);
    CHECK_EQ(m[4], 10);
    CHECK_EQ(m[5], -10);
    /* A move of 11 at speed 2 goes 22: 330 + 22 = 352 and 230 - 22 = 208. */
    mouse_script("move 11 -11\npress 0\n");
    update_mouse(m);
    CHECK_EQ(m[0], 352);
    CHECK_EQ(m[1], 208);
    CHECK_EQ(m[2], 1);
    CHECK_EQ(m[3], 0);
    /* The huge move clamps to (639, 0). */
    mouse_script("release 0\npress 1\nmove 1000 -1000\n");
    update_mouse(m);
    CHECK_EQ(m[0], 639);
    CHECK_EQ(m[1], 0);
    CHECK_EQ(m[2], 0);
    CHECK_EQ(m[3], 1);
    kv("SetMouseSpeedKV", 1, 3);
    CHECK_EQ(kv("GetMouseSpeedKV", 0), 3);
    /* A jump out of range plus a move left ends at the corner (0, 479). */
    kv("MoveMouseKV", 2, -5, 5000);
    mouse_script("move -11 0\n");
    update_mouse(m);
    CHECK_EQ(m[0], 0);
    CHECK_EQ(m[1], 479);
    /* The buffer: motion and buttons alike, presses counted, releases read but not counted. */
    CHECK_EQ(mouse_hit(h), 10);
    CHECK_EQ(h[0], 1);
    CHECK_EQ(h[1], 1);
    CHECK_EQ(mouse_hit(h), 0);
    CHECK_EQ(h[0], 0);
    mouse_script("press 0\nrelease 0\npress 1\n");
    CHECK_EQ(mouse_hit(h), 3);
    CHECK_EQ(h[0], 1);
    CHECK_EQ(h[1], 1);
    /* A full buffer keeps the first ten. */
    for (int i = 0; i < 6; i++) mouse_script("press 0\nrelease 0\n");
    CHECK_EQ(mouse_hit(h), 10);
    CHECK_EQ(h[0], 5);
    CHECK_EQ(mouse_hit(h), 0);
    CHECK_EQ(kv("WindowStatusKV", 0), 0);
    int shown = kv("ShowPointerKV", 0);
    /* HidePointerKV returns one less than ShowPointerKV did. */
    CHECK_EQ(kv("HidePointerKV", 0), shown - 1);
    kv("EndGraphicsKV", 0);
    unsetenv("KORVEX2D_MOUSE_SCRIPT");
    /* Without a display, UpdateMouseKV leaves the output alone. */
    update_mouse(m);
    CHECK_EQ(m[0], -12345);
}

static void test_memory_and_message(void) {
    CHECK(kv("TotalSysMemKV", 0) > 0);
    CHECK(kv("AvailSysMemKV", 0) > 0);
    CHECK(kv("AvailSysMemKV", 0) <= kv("TotalSysMemKV", 0));
    int total = kv("TotalVidMemKV", 0);
    CHECK_EQ(kv("AvailVidMemKV", 0), total);
    CHECK_EQ(kv_graphics(100, 100, 32, "Korvex2D e2e memory", ""), 1);
    /* Each of the two buffers of the 100 x 100 32-bit display takes 100 * 100 * 4 = 40000 bytes of
       video memory. A 10 x 10 image takes 400 with third argument 0 and none with 1. */
    CHECK_EQ(kv("AvailVidMemKV", 0), total - 2 * 40000);
    int sys = kv("CreateImageKV", 4, 10, 10, 1, 0);
    CHECK_EQ(kv("AvailVidMemKV", 0), total - 2 * 40000);
    int vid = kv("CreateImageKV", 4, 10, 10, 0, 0);
    CHECK_EQ(kv("AvailVidMemKV", 0), total - 2 * 40000 - 400);
    kv("FreeImageKV", 1, vid);
    kv("FreeImageKV", 1, sys);
    CHECK_EQ(kv("AvailVidMemKV", 0), total - 2 * 40000);
    kv_block b = {{0}, 0};
    kv_putstr(&b, "Korvex2D e2e memory");
    kv_putstr(&b, "Caption!");
    kv_putstr(&b, "shown on standard error without a display");
    /* MessageBoxKV takes title, caption and text strings; without a display the test expects 8. */
    CHECK_EQ(kv_call("MessageBoxKV", &b, NULL), 8);
    kv("EndGraphicsKV", 0);
}

/* A plain image of w x h whose left half is red and right half green, copied as a 3D image. */
static int red_green_3d(int w, int h) {
    /* For an odd w the green half is one pixel wider, and the plain source is freed once copied. */
    int plain = kv("CreateImageKV", 4, w, h, 0, 0);
    kv_fill(plain, 0, 0, w / 2, h, 255, 0, 0);
    kv_fill(plain, w / 2, 0, w - w / 2, h, 0, 255, 0);
    int t = kv("CopyImageKV", 3, plain, 0, 1);
    kv("FreeImageKV", 1, plain);
    return t;
}

static int draw3d(int img, int x, int y, int alpha, int sx, int sy, int angle, int mirror) {
    /* Arguments: image, x, y, alpha, horizontal and vertical scale in percent, angle in degrees,
       mirror flag. */
    return kv("Draw3DImageKV", 8, img, x, y, alpha, sx, sy, angle, mirror);
}

static int near(uint32_t a, uint32_t b, int tol) {
    /* True when each of the low three bytes differs by at most tol; the fourth byte is ignored. */
    for (int s = 0; s < 24; s += 8) {
        int d = (int)((a >> s) & 255) - (int)((b >> s) & 255);
        if (d > tol || d < -tol) return 0;
    }
    return 1;
}

/* A w x h 3D image whose texels all differ. */
static int distinct_3d(int w, int h) {
    int plain = kv("CreateImageKV", 4, w, h, 0, 0);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) kv_fill(plain, x, y, 1, 1, 30 * x + 7, 60 * y + 11, (x * 13 + y * 29 + 100) & 255);
    int t = kv("CopyImageKV", 3, plain, 0, 1);
    kv("FreeImageKV", 1, plain);
    return t;
}

/* Pixels of an unscaled draw at (x, y) that differ from the same draw at scale 200 at
   (x2, y2), where each texel covers 2 x 2 pixels: colouring and blending do not depend
   on the scale, while unscaled quads are drawn texel for pixel. Also counts pixels
   changed just outside the unscaled draw. Pixels off the screen are skipped. */
static int unscaled_vs_doubled(int img, int w, int h, int x, int y, int x2, int y2, int alpha, int mirror, int sw,
                               int sh) {
    kv_fill(2, -1, -1, -1, -1, 40, 90, 160);
    /* bg is read before either draw, from the last screen pixel. */
    uint32_t bg = px(2, sw - 1, sh - 1);
    draw3d(img, x, y, alpha, 100, 100, 0, mirror);
    draw3d(img, x2, y2, alpha, 200, 200, 0, mirror);
    int bad = 0;
    /* The loop runs one pixel beyond the image on every side. Ring pixels must still show bg, and
       each inner pixel is compared with all four pixels of its 2 x 2 block. */
    for (int j = -1; j <= h; j++)
        for (int i = -1; i <= w; i++) {
            if (x + i < 0 || y + j < 0 || x + i >= sw || y + j >= sh) continue;
            uint32_t got = px(2, x + i, y + j);
            if (i < 0 || j < 0 || i == w || j == h) {
                bad += got != bg;
                continue;
            }
            for (int d = 0; d < 4; d++) bad += got != px(2, x2 + 2 * i + (d & 1), y2 + 2 * j + (d >> 1));
        }
    return bad;
}

static void test_3d_drawing(void) {
    CHECK_EQ(kv_graphics(640, 480, 32, "Korvex2D e2e 3d", ""), 1);
    g_bpp = 32;
    const uint32_t red = RGB(255, 0, 0), green = RGB(0, 255, 0), bg = RGB(0, 0, 100);
    kv_fill(2, -1, -1, -1, -1, 0, 0, 100);
    int t = red_green_3d(4, 2);
    /* The 4 x 2 image at (10, 10) covers 10 to 13 by 10 to 11, red left and green right. */
    CHECK_EQ(draw3d(t, 10, 10, 255, 100, 100, 0, 0), 1);
    CHECK_EQ(px(2, 10, 10), red);
    CHECK_EQ(px(2, 11, 11), red);
    CHECK_EQ(px(2, 12, 10), green);
    CHECK_EQ(px(2, 13, 11), green);
    CHECK_EQ(px(2, 14, 10), bg);
    CHECK_EQ(px(2, 10, 12), bg);
    CHECK_EQ(px(2, 9, 10), bg);
    /* Mirrored at full size: flipped left to right. */
    CHECK_EQ(draw3d(t, 20, 10, 255, 100, 100, 0, 1), 1);
    CHECK_EQ(px(2, 20, 10), green);
    CHECK_EQ(px(2, 23, 11), red);
    CHECK_EQ(px(2, 24, 10), bg);
    /* Alpha 0 and below draw nothing; -100 adds. */
    CHECK_EQ(draw3d(t, 30, 10, 0, 100, 100, 0, 0), 1);
    CHECK_EQ(draw3d(t, 30, 10, -5, 100, 100, 0, 0), 1);
    /* A zero horizontal scale draws nothing either. */
    CHECK_EQ(draw3d(t, 30, 10, 255, 0, 100, 0, 0), 1);
    CHECK_EQ(px(2, 30, 10), bg);
    CHECK_EQ(draw3d(t, 30, 10, -100, 100, 100, 0, 0), 1);
    /* Adding red to the background blue 100 gives RGB(255, 0, 100). */
    CHECK_EQ(px(2, 30, 10), RGB(255, 0, 100));
    CHECK_EQ(px(2, 32, 10), RGB(0, 255, 100));
    CHECK_EQ(draw3d(t, 40, 10, 128, 100, 100, 0, 0), 1);
    /* Alpha 128 blends red over blue 100 to about half of each, RGB(128, 0, 50). */
    CHECK(near(px(2, 40, 10), RGB(128, 0, 50), 2));
    /* Culling drops the mirrored (anticlockwise) quad only. */
    CHECK_EQ(kv("Cull3DImagesKV", 1, 1), 1);
    CHECK_EQ(draw3d(t, 50, 10, 255, 100, 100, 0, 1), 1);
    CHECK_EQ(px(2, 50, 10), bg);
    CHECK_EQ(draw3d(t, 50, 10, 255, 100, 100, 0, 0), 1);
    CHECK_EQ(px(2, 50, 10), red);
    CHECK_EQ(kv("Cull3DImagesKV", 1, 0), 1);
    CHECK_EQ(draw3d(t, 60, 10, 255, 100, 100, 0, 1), 1);
    CHECK_EQ(px(2, 60, 10), green);
    /* Scale 200: twice the size; angle 90: the image turned anticlockwise in the same box. */
    CHECK_EQ(draw3d(t, 100, 10, 255, 200, 200, 0, 0), 1);
    CHECK_EQ(px(2, 100, 10), red);
    CHECK_EQ(px(2, 103, 13), red);
    CHECK_EQ(px(2, 104, 13), green);
    CHECK_EQ(px(2, 107, 13), green);
    CHECK_EQ(px(2, 108, 10), bg);
    CHECK_EQ(px(2, 100, 14), bg);
    /* Turned 90, column 122 holds red below green; at 270 the order reverses. */
    CHECK_EQ(draw3d(t, 120, 10, 255, 100, 100, 90, 0), 1);
    CHECK_EQ(px(2, 122, 11), red);
    CHECK_EQ(px(2, 122, 10), green);
    CHECK_EQ(draw3d(t, 130, 10, 255, 100, 100, 270, 0), 1);
    CHECK_EQ(px(2, 132, 11), green);
    CHECK_EQ(px(2, 132, 10), red);
    /* The handle is scaled with the image. */
    kv("HandleImageKV", 3, t, 2, 1);
    /* Handle (2, 1) scaled by 2 becomes (4, 2), so the draw at (150, 20) starts at (146, 18). */
    CHECK_EQ(draw3d(t, 150, 20, 255, 200, 200, 0, 0), 1);
    CHECK_EQ(px(2, 146, 18), red);
    CHECK_EQ(px(2, 145, 18), bg);
    kv("HandleImageKV", 3, t, 0, 0);
    /* A quad: corners clockwise from the top-left. */
    CHECK_EQ(kv("Draw3DQuadKV", 10, t, 200, 10, 208, 10, 208, 14, 200, 14, 255), 1);
    CHECK_EQ(px(2, 200, 10), red);
    CHECK_EQ(px(2, 207, 13), green);
    CHECK_EQ(px(2, 208, 13), bg);
    /* The direct twins take the same values as plain ints. */
    int (*quad_ul)(int, int, int, int, int, int, int, int, int, int) =
        (int (*)(int, int, int, int, int, int, int, int, int, int))kv_symbol("Draw3DQuadUL");
    int (*image_ul)(int, int, int, int, int, int, int, int) =
        (int (*)(int, int, int, int, int, int, int, int))kv_symbol("Draw3DImageUL");
    /* Turned over: the right edge given first. */
    CHECK_EQ(quad_ul(t, 228, 10, 220, 10, 220, 14, 228, 14, 255), 1);
    CHECK_EQ(px(2, 220, 10), green);
    CHECK_EQ(px(2, 227, 10), red);
    CHECK_EQ(image_ul(t, 240, 10, 255, 100, 100, 0, 0), 1);
    CHECK_EQ(px(2, 240, 10), red);
    /* Tint modulates; corner alphas blend per corner. */
    CHECK_EQ(kv("Tint3DImageKV", 4, t, 255, 0, 0), 1);
    CHECK_EQ(draw3d(t, 260, 10, 255, 100, 100, 0, 0), 1);
    CHECK_EQ(px(2, 260, 10), red);
    /* Tint (255, 0, 0) keeps red and turns green black. */
    CHECK_EQ(px(2, 262, 10), 0);
    kv("Tint3DImageKV", 4, t, 255, 255, 255);
    /* One alpha per corner, top corners first. All zero hides the image, and 255, 255, 0, 0 fades
       the 32 x 16 draw from opaque at the top to clear at the bottom. */
    CHECK_EQ(kv("AlphaVertexKV", 5, t, 0, 0, 0, 0), 1);
    CHECK_EQ(draw3d(t, 280, 10, 255, 100, 100, 0, 0), 1);
    CHECK_EQ(px(2, 280, 10), bg);
    CHECK_EQ(kv("AlphaVertexKV", 5, t, 255, 255, 0, 0), 1);
    CHECK_EQ(draw3d(t, 300, 10, 255, 800, 800, 0, 0), 1);
    CHECK(near(px(2, 300, 10), red, 20));
    CHECK(near(px(2, 300, 25), bg, 20));
    kv("AlphaVertexKV", 5, t, 255, 255, 255, 255);
    /* Linear filtering blends neighbouring texels where point sampling does not. */
    CHECK_EQ(draw3d(t, 400, 10, 255, 400, 400, 0, 0), 1);
    CHECK_EQ(px(2, 407, 12), red);
    CHECK_EQ(px(2, 408, 12), green);
    /* The block is built bytewise: t as a little-endian word, which needs t below 65536, then the
       single byte 1, five bytes in all. */
    CHECK_EQ(kv_call("Filter3DImageKV", &(kv_block){{(unsigned char)t, (unsigned char)(t >> 8), 0, 0, 1}, 5}, NULL), 1);
    CHECK_EQ(draw3d(t, 400, 10, 255, 400, 400, 30, 0), 1);
    CHECK_EQ(draw3d(t, 400, 10, 255, 400, 400, 0, 0), 1);
    /* After filtering, the pixel at the red-green seam mixes both colours. */
    uint32_t mid = px(2, 407, 12);
    CHECK(((mid >> 16) & 255) > 60 && ((mid >> 8) & 255) > 60);
    CHECK_EQ(px(2, 400, 12), red);
    /* A colour key leaves its texels out. */
    int k = red_green_3d(4, 2);
    CHECK_EQ(kv("MaskImageKV", 4, k, 0, 255, 0), 0);
    CHECK_EQ(draw3d(k, 420, 30, 255, 100, 100, 0, 0), 1);
    CHECK_EQ(px(2, 420, 30), red);
    CHECK_EQ(px(2, 422, 30), bg);

    /* Unscaled draws match the scaled drawing: plain, mirrored, blended, added, tinted,
       keyed, and cut by the screen's edges. */
    int d = distinct_3d(7, 3);
    CHECK_EQ(unscaled_vs_doubled(d, 7, 3, 500, 300, 520, 300, 255, 0, 640, 480), 0);
    CHECK_EQ(unscaled_vs_doubled(d, 7, 3, 500, 300, 520, 300, 255, 1, 640, 480), 0);
    CHECK_EQ(unscaled_vs_doubled(d, 7, 3, 500, 300, 520, 300, 128, 0, 640, 480), 0);
    CHECK_EQ(unscaled_vs_doubled(d, 7, 3, 500, 300, 520, 300, -100, 1, 640, 480), 0);
    /* (-3, -1) and (636, 478) cut the unscaled draw at the screen's edges; the off-screen pixels
       are skipped. */
    CHECK_EQ(unscaled_vs_doubled(d, 7, 3, -3, -1, 520, 300, 255, 1, 640, 480), 0);
    CHECK_EQ(unscaled_vs_doubled(d, 7, 3, 636, 478, 520, 300, 255, 0, 640, 480), 0);
    kv("Tint3DImageKV", 4, d, 200, 100, 50);
    CHECK_EQ(unscaled_vs_doubled(d, 7, 3, 500, 300, 520, 300, 255, 1, 640, 480), 0);
    CHECK_EQ(unscaled_vs_doubled(d, 7, 3, 500, 300, 520, 300, 77, 0, 640, 480), 0);
    kv("Tint3DImageKV", 4, d, 255, 255, 255);
    kv_fill(2, -1, -1, -1, -1, 0, 0, 0);
    draw3d(d, 0, 0, 255, 100, 100, 0, 0);
    /* The texel drawn at (2, 1) gives an exact colour to key on. */
    uint32_t keyed = px(2, 2, 1);
    CHECK_EQ(kv("MaskImageKV", 4, d, (int)(keyed >> 16), (int)((keyed >> 8) & 255), (int)(keyed & 255)), 0);
    CHECK_EQ(unscaled_vs_doubled(d, 7, 3, 500, 300, 520, 300, 255, 0, 640, 480), 0);
    /* The keyed texel leaves the background, which equals the untouched last screen pixel. */
    CHECK_EQ(px(2, 502, 301), px(2, 639, 479));
    CHECK_EQ(unscaled_vs_doubled(d, 7, 3, 500, 300, 520, 300, 255, 1, 640, 480), 0);
    /* Turned upside down through a quad: each row from the other end. */
    kv_fill(2, -1, -1, -1, -1, 40, 90, 160);
    /* Giving the bottom-left corner first turns the image upside down. The doubled quad at 520
       must match it pixel for pixel. */
    CHECK_EQ(kv("Draw3DQuadKV", 10, d, 500, 303, 507, 303, 507, 300, 500, 300, 255), 1);
    CHECK_EQ(kv("Draw3DQuadKV", 10, d, 520, 306, 534, 306, 534, 300, 520, 300, 255), 1);
    int flipped_bad = 0;
    for (int j = 0; j < 3; j++)
        for (int i = 0; i < 7; i++) flipped_bad += px(2, 500 + i, 300 + j) != px(2, 520 + 2 * i, 300 + 2 * j);
    CHECK_EQ(flipped_bad, 0);
    /* Rows 0 and 2 differ, so the flip shows. */
    CHECK(px(2, 500, 302) != px(2, 500, 300));

    /* Images that are not 3D images, buffers and 0 are refused with 0. */
    int plain = kv("CreateImageKV", 4, 4, 4, 0, 0);
    /* Handle 0, buffers 1 and 2, and a large handle never issued. */
    static const int refused[] = {0, 1, 2, 0x7FFF0000};
    for (int i = 0; i < 4; i++) CHECK_EQ(draw3d(refused[i], 0, 0, 255, 100, 100, 0, 0), 0);
    CHECK_EQ(draw3d(plain, 0, 0, 255, 100, 100, 0, 0), 0);
    CHECK_EQ(kv("Draw3DQuadKV", 10, plain, 0, 0, 1, 0, 1, 1, 0, 1, 255), 0);
    CHECK_EQ(kv("AlphaVertexKV", 5, plain, 1, 1, 1, 1), 0);
    CHECK_EQ(kv("Tint3DImageKV", 4, plain, 1, 1, 1), 0);
    CHECK_EQ(kv("Filter3DImageKV", 2, plain, 1), 0);

    /* A 100 x 60 picture in a 128 x 128 texture, top-left. */
    uint32_t *pix = malloc(100 * 60 * sizeof *pix);
    for (int i = 0; i < 100 * 60; i++) pix[i] = RGB(10, 200, 30);
    write_bmp24(path("pic100x60.bmp"), 100, 60, pix);
    free(pix);
    kv_block b = {{0}, 0};
    kv_putstr(&b, path("pic100x60.bmp"));
    int l = kv_call("Load3DImageKV", &b, NULL);
    CHECK(l > 2);
    /* The loaded 100 x 60 picture sits in a 128 x 128 image. Texels outside the picture draw
       black, and the background shows from x 128. */
    CHECK_EQ(kv("ImageWidthKV", 1, l), 128);
    CHECK_EQ(kv("ImageHeightKV", 1, l), 128);
    kv_fill(2, -1, -1, -1, -1, 0, 0, 100);
    CHECK_EQ(draw3d(l, 0, 0, 255, 100, 100, 0, 0), 1);
    CHECK_EQ(px(2, 0, 0), RGB(10, 200, 30));
    CHECK_EQ(px(2, 99, 59), RGB(10, 200, 30));
    CHECK_EQ(px(2, 100, 0), 0);
    CHECK_EQ(px(2, 0, 60), 0);
    CHECK_EQ(px(2, 127, 127), 0);
    CHECK_EQ(px(2, 128, 0), bg);
    b.size = 0;
    kv_putstr(&b, path("missing.bmp"));
    CHECK_EQ(kv_call("Load3DImageKV", &b, NULL), 0);

    /* Alpha from another image's red channel. */
    int colour = kv("CreateImageKV", 4, 4, 2, 0, 0);
    int alpha = kv("CreateImageKV", 4, 4, 2, 0, 0);
    int other = kv("CreateImageKV", 4, 4, 3, 0, 0);
    kv_fill(colour, -1, -1, -1, -1, 255, 255, 255);
    kv_fill(alpha, 0, 0, 2, 2, 255, 0, 0);
    kv_fill(alpha, 2, 0, 2, 2, 128, 0, 0);
    /* Refused with 0: an alpha image of another size, buffer 2 as alpha, and image 0 as colour. */
    CHECK_EQ(kv("CreateAlphaImageKV", 2, colour, other), 0);
    CHECK_EQ(kv("CreateAlphaImageKV", 2, colour, 2), 0);
    CHECK_EQ(kv("CreateAlphaImageKV", 2, 0, alpha), 0);
    int ai = kv("CreateAlphaImageKV", 2, colour, alpha);
    CHECK(ai > 2);
    kv_fill(2, -1, -1, -1, -1, 0, 0, 0);
    CHECK_EQ(draw3d(ai, 0, 0, 255, 100, 100, 0, 0), 1);
    CHECK_EQ(px(2, 0, 0), RGB(255, 255, 255));
    /* Red 128 in the alpha image gives half-covered white over black. */
    CHECK(near(px(2, 2, 0), RGB(128, 128, 128), 2));
    kv("FreeAllImagesKV", 0);
    kv("EndGraphicsKV", 0);

    /* Without a 3D device: depth 24, and no display at all. */
    CHECK_EQ(kv_graphics(64, 48, 24, "Korvex2D e2e 3d 24", ""), 1);
    CHECK_EQ(kv_call("Load3DImageKV", &b, NULL), 0);
    CHECK_EQ(kv("CreateImageKV", 4, 4, 4, 0, 1), 0);
    CHECK_EQ(kv("Cull3DImagesKV", 1, 1), 0);
    kv("EndGraphicsKV", 0);
    CHECK_EQ(draw3d(4096, 0, 0, 255, 100, 100, 0, 0), 0);
}

static void test_3d_depth16(void) {
    CHECK_EQ(kv_graphics(64, 48, 16, "Korvex2D e2e 3d 16", ""), 1);
    g_bpp = 16;
    int colour = kv("CreateImageKV", 4, 2, 1, 0, 0);
    int alpha = kv("CreateImageKV", 4, 2, 1, 0, 0);
    kv_fill(colour, -1, -1, -1, -1, 255, 255, 255);
    kv_fill(alpha, 0, 0, 1, 1, 255, 0, 0);
    kv_fill(alpha, 1, 0, 1, 1, 0, 0, 0);
    int ai = kv("CreateAlphaImageKV", 2, colour, alpha);
    CHECK(ai > 2);
    kv_fill(2, -1, -1, -1, -1, 0, 0, 0);
    CHECK_EQ(draw3d(ai, 0, 0, 255, 100, 100, 0, 0), 1);
    /* Alpha 255 shows the white as 0xFFFF, and alpha 0 leaves the black. */
    CHECK_EQ(px(2, 0, 0), 0xFFFF);
    CHECK_EQ(px(2, 1, 0), 0);
    int t = red_green_3d(2, 1);
    CHECK_EQ(draw3d(t, 10, 0, -100, 100, 100, 0, 0), 1);
    CHECK_EQ(px(2, 10, 0), 0xF800);
    CHECK_EQ(px(2, 11, 0), 0x07E0);
    int d = distinct_3d(5, 3);
    /* The same unscaled and doubled comparisons on the 64 x 48 16-bit display; (-2, 46) is cut at
       the left and bottom. */
    CHECK_EQ(unscaled_vs_doubled(d, 5, 3, 2, 20, 20, 20, 255, 0, 64, 48), 0);
    CHECK_EQ(unscaled_vs_doubled(d, 5, 3, 2, 20, 20, 20, 100, 1, 64, 48), 0);
    CHECK_EQ(unscaled_vs_doubled(d, 5, 3, -2, 46, 20, 20, -100, 0, 64, 48), 0);
    kv("Tint3DImageKV", 4, d, 90, 255, 160);
    CHECK_EQ(unscaled_vs_doubled(d, 5, 3, 2, 20, 20, 20, 255, 1, 64, 48), 0);
    kv("EndGraphicsKV", 0);
    g_bpp = 32;
}

int main(void) {
    /* The tests share one library and its state, so their order matters. test_before_graphics runs
       before any GraphicsKV. Those from test_buffers to test_pixels use the 640 x 480 32-bit
       display opened here, and the rest open and close their own. */
    snprintf(g_dir, sizeof g_dir, "/tmp/korvex2d_e2e_%d", (int)getpid());
    /* Creating the folder failing ends with status 1 before the library loads. */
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
    test_gdi_drawing();
    test_pixels();
    /* test_pixels freed every image, so EndGraphicsKV gives 0. */
    CHECK_EQ(kv("EndGraphicsKV", 0), 0);
    test_pixels_16_and_8();
    test_save_buffer();
    test_mouse();
    test_memory_and_message();
    test_3d_drawing();
    test_3d_depth16();
    test_depth16();
    test_depth24();
    test_depth8();
    test_end_graphics();
    char cmd[300];
    snprintf(cmd, sizeof cmd, "rm -rf %s", g_dir);
    /* The scratch folder is removed; a failure only prints a note. */
    if (system(cmd) != 0) fprintf(stderr, "could not remove %s\n", g_dir);
    printf("%d passed, %d failed\n", kv_passed, kv_failed);
    /* Any failed check makes the exit status 1. */
    return kv_failed ? 1 : 0;
}
