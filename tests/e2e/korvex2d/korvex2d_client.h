/* A C client of libKorvex2DDll.so: loads it with dlopen and calls its commands
   with parameter blocks built byte by byte. */
#ifndef KORVEX2D_CLIENT_H
#define KORVEX2D_CLIENT_H

#include <dlfcn.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Signature of every parameter-block export: the packed input block, an int the client always
   passes as 0, and an output buffer whose layout depends on the command. */
typedef int (*kv_command)(const void *in, int unused, void *out);
/* Direct-call exports take their parameters as four plain ints instead of a block. */
typedef int (*kv_direct)(int, int, int, int);

/* The dlopen handle is shared by every lookup; the two counters tally checks for the final report
   and the exit status. */
static void *kv_lib;
static int kv_passed, kv_failed;

/* Both sides are widened to long long, so an unsigned 32-bit result compares correctly with an int
   expectation. A failure prints the expression and both values in decimal and hex and does not
   stop the run. */
#define CHECK_EQ(actual, expected)                                                                     \
    do {                                                                                               \
        long long a_ = (long long)(actual), e_ = (long long)(expected);                                \
        if (a_ == e_) {                                                                                \
            kv_passed++;                                                                               \
        } else {                                                                                       \
            kv_failed++;                                                                               \
            fprintf(stderr, "%s:%d: %s is %lld (0x%llx), expected %lld (0x%llx)\n", __FILE__, __LINE__, \
                    #actual, a_, (unsigned long long)a_, e_, (unsigned long long)e_);                   \
        }                                                                                              \
    } while (0)

#define CHECK(cond) CHECK_EQ(!!(cond), 1)

static void kv_open_library(const char *path) {
    /* RTLD_NOW resolves every symbol at load, so a missing dependency fails here; any failure ends
       the process with status 1. */
    kv_lib = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!kv_lib) {
        fprintf(stderr, "cannot load %s: %s\n", path, dlerror());
        exit(1);
    }
}

/* The symbol is looked up anew on each call; a missing export ends the process. */
static void *kv_symbol(const char *name) {
    void *f = dlsym(kv_lib, name);
    if (!f) {
        fprintf(stderr, "missing export %s\n", name);
        exit(1);
    }
    return f;
}

/* A parameter block: words little-endian, strings inline with their NUL. */
typedef struct {
    /* Callers must keep each block within these 1024 bytes, since the put helpers write without
       checking the size. */
    unsigned char bytes[1024];
    size_t size;
} kv_block;

/* Appends v least significant byte first: 0x01020304 becomes 04 03 02 01. */
static void kv_put32(kv_block *b, int32_t v) {
    uint32_t u = (uint32_t)v;
    b->bytes[b->size++] = (unsigned char)(u & 0xFF);
    b->bytes[b->size++] = (unsigned char)((u >> 8) & 0xFF);
    b->bytes[b->size++] = (unsigned char)((u >> 16) & 0xFF);
    b->bytes[b->size++] = (unsigned char)((u >> 24) & 0xFF);
}

static inline void kv_putstr(kv_block *b, const char *s) {
    /* The terminating NUL is copied too, so the next field starts right after it. */
    size_t n = strlen(s) + 1;
    memcpy(b->bytes + b->size, s, n);
    b->size += n;
}

static int kv_call(const char *name, const kv_block *b, void *out) {
    kv_command f = (kv_command)kv_symbol(name);
    /* A null block passes a null input pointer, which the tests use to see how a command handles a
       missing block. */
    return f(b ? b->bytes : NULL, 0, out);
}

/* A command whose parameters are all words. */
static inline int kv(const char *name, int count, ...) {
    kv_block b = {{0}, 0};
    va_list ap;
    va_start(ap, count);
    /* Each variadic argument is read as int32_t and packed in order; count must match the number
       of arguments passed. */
    for (int i = 0; i < count; i++) kv_put32(&b, va_arg(ap, int32_t));
    va_end(ap);
    return kv_call(name, &b, NULL);
}

static inline int kv_graphics(int w, int h, int depth, const char *title, const char *palette) {
    /* Graphics setup block: width, height and depth as words, then the title and the palette file
       as NUL-terminated strings. */
    kv_block b = {{0}, 0};
    kv_put32(&b, w);
    kv_put32(&b, h);
    kv_put32(&b, depth);
    kv_putstr(&b, title);
    kv_putstr(&b, palette);
    return kv_call("GraphicsKV", &b, NULL);
}

static inline int kv_load_image(int mode, int fw, int fh, int first, int count, const char *file) {
    /* Load block: mode, frame width, frame height, first frame and frame count as words, then the
       file name. */
    kv_block b = {{0}, 0};
    kv_put32(&b, mode);
    kv_put32(&b, fw);
    kv_put32(&b, fh);
    kv_put32(&b, first);
    kv_put32(&b, count);
    kv_putstr(&b, file);
    return kv_call("LoadImageKV", &b, NULL);
}

/* Fills a rectangle of a buffer or image with a colour through the library. */
static inline void kv_fill(int buffer, int x, int y, int w, int h, int r, int g, int bl) {
    /* Saves the current buffer and switches to the target, then sets the clear colour and clears
       the rectangle before switching back. The tests pass -1 for all four coordinates to mean the
       whole surface. The clear colour stays changed afterwards. */
    int previous = kv("GraphicsBufferKV", 0);
    kv("SetBufferKV", 1, buffer);
    kv("ClsColorKV", 3, r, g, bl);
    kv("ClsKV", 4, x, y, w, h);
    kv("SetBufferKV", 1, previous);
}

#endif
