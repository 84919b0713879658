/*
 * Builds a Windows bitmap file from a surface in memory and writes it with POSIX file calls. The
 * information header and the colour table or masks are assembled first, then the rows are copied
 * bottom-up into one buffer, and header, information header, table and bits are written in that
 * order. The file header is written twice: first zeroed as a placeholder, then again after the
 * bits, once the real file size and bits offset are known from the file position.
 */
#include "KVBitmapWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

namespace kv {

namespace {

// Little-endian store; only the low 16 bits of v are kept.
void Put16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
    Put16(p, v & 0xFFFF);
    Put16(p + 2, v >> 16);
}

// 0 when all was written, the error code on a failed write, the short code on a short one.
int WriteAll(int fd, const uint8_t* data, size_t size, int errorCode, int shortCode) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) return errorCode;
    if (static_cast<size_t>(n) != size) return shortCode;
    return 0;
}

void FileHeader(uint8_t (&h)[14], uint32_t size, uint32_t offset) {
    h[0] = 'B';
    h[1] = 'M';
    Put32(h + 2, size);
    Put32(h + 6, 0);
    Put32(h + 10, offset);
}

struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

int SaveSurfaceBitmap(const KVSurface& s, const std::string& path) {
    const int w = s.Width(), h = s.Height(), bpp = s.Bpp();
    const uint32_t pitch = static_cast<uint32_t>(s.Pitch());
    // Rows are written at the surface's own pitch, so any row padding the surface carries goes
    // into the file as it is.
    const uint32_t imageSize = pitch * static_cast<uint32_t>(h);
    const bool bitFields = bpp == 16 || bpp == 32;

    std::vector<uint8_t> info;
    std::vector<uint8_t> bits;
    try {
        info.assign(40 + 256 * 4, 0);
    } catch (const std::bad_alloc&) {
        return -5;
    }
    Put32(&info[0], 40);
    Put32(&info[4], static_cast<uint32_t>(w));
    Put32(&info[8], static_cast<uint32_t>(h));
    Put16(&info[12], 1);
    Put16(&info[14], static_cast<uint32_t>(bpp));
    Put32(&info[16], bitFields ? 3 : 0);
    Put32(&info[20], imageSize);
    // Number of entries after the 40-byte header: three masks for bit fields, 2^bpp at 8 bits or
    // fewer (256 at 8), none at 24.
    size_t colors = bitFields ? 3 : bpp <= 8 ? (size_t{1} << bpp) : 0;
    uint8_t* table = &info[40];
    if (bpp == 8) {
        for (int i = 0; i < 256; ++i) {
            const KVPaletteEntry e = s.Palette() ? (*s.Palette())[i] : KVPaletteEntry{};
            table[i * 4] = e.b;
            table[i * 4 + 1] = e.g;
            table[i * 4 + 2] = e.r;
        }
    } else if (bitFields) {
        const KVPixelFormat& f = s.Format();
        Put32(table, f.rmask);
        Put32(table + 4, f.gmask);
        Put32(table + 8, f.bmask);
    }
    try {
        bits.resize(imageSize);
    } catch (const std::bad_alloc&) {
        return -7;
    }
    // File row y holds surface row h-1-y: with h=3, file rows 0, 1, 2 come from surface rows 2, 1,
    // 0.
    for (int y = 0; y < h; ++y) std::copy(s.Row(h - 1 - y), s.Row(h - 1 - y) + pitch, bits.data() + static_cast<size_t>(y) * pitch);

    Fd f;
    f.fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (f.fd < 0) return -9;
    uint8_t header[14];
    FileHeader(header, 0, 0);
    if (int r = WriteAll(f.fd, header, sizeof header, -10, -11)) return r;
    if (int r = WriteAll(f.fd, info.data(), 40, -12, -13)) return r;
    if (colors)
        if (int r = WriteAll(f.fd, table, colors * 4, -14, -15)) return r;
    // The position after header, information header and table is the bits offset, e.g.
    // 14+40+1024=1078 at 8 bits.
    const off_t offset = ::lseek(f.fd, 0, SEEK_CUR);
    if (int r = WriteAll(f.fd, bits.data(), bits.size(), -16, -17)) return r;
    const off_t size = ::lseek(f.fd, 0, SEEK_CUR);
    FileHeader(header, static_cast<uint32_t>(size), static_cast<uint32_t>(offset));
    if (::lseek(f.fd, 0, SEEK_SET) != 0) return -18;
    if (int r = WriteAll(f.fd, header, sizeof header, -18, -19)) return r;
    // The descriptor is marked closed either way, so the guard's destructor does not close it a
    // second time.
    if (::close(f.fd) != 0) {
        f.fd = -1;
        return -18;
    }
    f.fd = -1;
    return 1;
}

}  // namespace kv
