/* The library in a real window: under an X server the display opens a window with
   the client's title; what is drawn and flipped appears on the screen. */
#include "korvex2d_client.h"

#include <unistd.h>

#define SKIP 77

static char g_shot[128];

static int run(const char *cmd, char *out, size_t size) {
    FILE *p = popen(cmd, "r");
    if (!p) return -1;
    size_t n = fread(out, 1, size - 1, p);
    out[n] = 0;
    return pclose(p);
}

typedef struct {
    int w, h;
    unsigned char *rgb;
} picture;

/* Takes a screenshot of the whole screen as a binary PPM. */
static int screenshot(picture *pic) {
    char cmd[256], out[16];
    snprintf(cmd, sizeof cmd, "import -window root -depth 8 ppm:%s", g_shot);
    if (run(cmd, out, sizeof out) != 0) return 0;
    FILE *f = fopen(g_shot, "rb");
    if (!f) return 0;
    int maxv = 0;
    int ok = fscanf(f, "P6 %d %d %d", &pic->w, &pic->h, &maxv) == 3 && maxv == 255 && fgetc(f) != EOF;
    if (ok) {
        size_t n = (size_t)pic->w * pic->h * 3;
        pic->rgb = malloc(n);
        ok = fread(pic->rgb, 1, n, f) == n;
    }
    fclose(f);
    unlink(g_shot);
    return ok;
}

static uint32_t at(const picture *pic, int x, int y) {
    if (x < 0 || y < 0 || x >= pic->w || y >= pic->h) return 0xFFFFFFFFu;
    const unsigned char *p = pic->rgb + ((size_t)y * pic->w + x) * 3;
    return ((uint32_t)p[0] << 16) | ((uint32_t)p[1] << 8) | p[2];
}

/* At 16 bits the screen shows each channel widened from 5 or 6 bits. */
static uint32_t seen(uint32_t shown, uint32_t drawn, int depth) {
    if (depth != 16) return shown;
    for (int shift = 0; shift < 24; shift += 8) {
        int a = (shown >> shift) & 0xFF, b = (drawn >> shift) & 0xFF;
        if (a - b > 4 || b - a > 4) return shown;
    }
    return drawn;
}

#define CHECK_PIXEL(x, y, colour) CHECK_EQ(seen(at(&pic, wx + (x), wy + (y)), colour, depth), colour)

/* The window with this exact title, or 0 after ten seconds. Polled rather than
   --sync: xdotool gives up on the X error it gets when a window it is looking at
   disappears, as SDL's short-lived helper windows do. */
static long find_window(const char *title) {
    char cmd[512], out[512];
    snprintf(cmd, sizeof cmd,
             "for i in $(seq 50); do id=$(xdotool search --name '^%s$' 2>/dev/null | head -n 1); "
             "[ -n \"$id\" ] && echo $id && exit 0; sleep 0.2; done; exit 1", title);
    if (run(cmd, out, sizeof out) == 0) return atol(out);
    /* What the screen holds instead, for the failure report. */
    char tree[4096];
    run("xwininfo -root -tree 2>&1 | head -n 30", tree, sizeof tree);
    fprintf(stderr, "no window named \"%s\"; the screen holds:\n%s", title, tree);
    return 0;
}

static void fill(int x, int y, int w, int h, int r, int g, int b) {
    kv("ClsColorKV", 3, r, g, b);
    kv("ClsKV", 4, x, y, w, h);
}

static void show_in_window(int depth) {
    char title[64], cmd[512], out[512];
    snprintf(title, sizeof title, "Korvex2D gui test %d %d", depth, (int)getpid());
    CHECK_EQ(kv_graphics(320, 240, depth, title, ""), 1);

    long window = find_window(title);
    CHECK(window > 0);
    snprintf(cmd, sizeof cmd, "xdotool getwindowgeometry --shell %ld", window);
    run(cmd, out, sizeof out);
    int wx = -1, wy = -1, ww = 0, wh = 0;
    const char *p;
    if ((p = strstr(out, "X="))) wx = atoi(p + 2);
    if ((p = strstr(out, "Y="))) wy = atoi(p + 2);
    if ((p = strstr(out, "WIDTH="))) ww = atoi(p + 6);
    if ((p = strstr(out, "HEIGHT="))) wh = atoi(p + 7);
    CHECK_EQ(ww, 320);
    CHECK_EQ(wh, 240);

    /* Dark blue screen, a red block, and a green image with a magenta hole drawn masked. */
    fill(-1, -1, -1, -1, 0, 0, 128);
    fill(20, 20, 40, 30, 255, 0, 0);
    int img = kv("CreateImageKV", 4, 50, 50, 0, 0);
    kv("SetBufferKV", 1, img);
    fill(-1, -1, -1, -1, 0, 255, 0);
    fill(20, 20, 10, 10, 255, 0, 255);
    kv("SetBufferKV", 1, 2);
    CHECK_EQ(kv("MaskImageKV", 4, img, 255, 0, 255), 0);
    CHECK_EQ(kv("DrawImageKV", 4, img, 200, 100, 0), 0);
    /* Drawn past the right edge: only its left part shows. */
    CHECK_EQ(kv("DrawImageKV", 4, img, 300, 180, 0), 0);
    CHECK_EQ(kv("FlipKV", 0), 1);
    usleep(300000);

    picture pic = {0, 0, NULL};
    CHECK(screenshot(&pic));
    if (pic.rgb) {
        CHECK_PIXEL(5, 5, 0x000080);
        CHECK_PIXEL(20, 20, 0xFF0000);
        CHECK_PIXEL(59, 49, 0xFF0000);
        CHECK_PIXEL(60, 50, 0x000080);
        CHECK_PIXEL(200, 100, 0x00FF00);
        CHECK_PIXEL(225, 125, 0x000080); /* the hole */
        CHECK_PIXEL(249, 149, 0x00FF00);
        CHECK_PIXEL(250, 150, 0x000080);
        CHECK_PIXEL(319, 200, 0x00FF00);
        CHECK_PIXEL(319, 229, 0x00FF00);
        CHECK_PIXEL(319, 230, 0x000080);
        free(pic.rgb);
    }

    CHECK_EQ(kv("EndGraphicsKV", 0), 1);
    snprintf(cmd, sizeof cmd, "xdotool search --name '^%s$'", title);
    run(cmd, out, sizeof out);
    CHECK_EQ(strlen(out), 0);
}

/* The real mouse: clicks in the window reach the device buffer as presses and releases. */
static void mouse_in_window(void) {
    char title[64], cmd[512], out[512];
    snprintf(title, sizeof title, "Korvex2D gui mouse %d", (int)getpid());
    CHECK_EQ(kv_graphics(320, 240, 32, title, ""), 1);
    kv("UnlockKorvexMouseKV", 0);
    long window = find_window(title);
    CHECK(window > 0);
    /* Lets the new window settle (mapped, pointer inside) before input goes to it. */
    usleep(500000);
    int32_t h[2] = {-1, -1};
    snprintf(cmd, sizeof cmd, "xdotool mousemove --window %ld 100 100", window);
    CHECK_EQ(run(cmd, out, sizeof out), 0);
    usleep(300000);
    /* Empties the buffer of the movement into the window. */
    while (kv_call("MouseHitKV", NULL, h) > 0) {
    }
    snprintf(cmd, sizeof cmd, "xdotool click --window %ld 1 sleep 0.2 click --window %ld 3", window, window);
    CHECK_EQ(run(cmd, out, sizeof out), 0);
    usleep(1000000);
    CHECK_EQ(kv_call("MouseHitKV", NULL, h), 4);
    CHECK_EQ(h[0], 1);
    CHECK_EQ(h[1], 1);
    kv("EndGraphicsKV", 0);
}

int main(void) {
    const char *display = getenv("DISPLAY");
    if (!display || !*display) {
        printf("no X display: skipped\n");
        return SKIP;
    }
    unsetenv("KORVEX2D_HEADLESS");
    snprintf(g_shot, sizeof g_shot, "/tmp/korvex2d_gui_%d.ppm", (int)getpid());
    kv_open_library(KORVEX2D_LIBRARY);
    show_in_window(32);
    show_in_window(16);
    mouse_in_window();
    printf("%d passed, %d failed\n", kv_passed, kv_failed);
    return kv_failed ? 1 : 0;
}
