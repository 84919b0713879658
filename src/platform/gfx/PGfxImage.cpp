/*
 * Checks, decodes and writes image files: DDS bytes go to the DDS reader, and PNG, JPEG, BMP and
 * TGA go through stb only after their signature, header and completeness checks pass.
 * PGfxGetImageInfo and PGfxDecodeRgba share those checks through StbInfo. PGfxDecodeImageFile
 * joins both into one B, G, R, A level. The PGfxImageData methods then trim faces or levels, or
 * build a box-filtered mip chain, on the face-major layout.
 */
#include "platform/gfx/PGfxImage.h"

#include "platform/gfx/PGfxImageData.h"
#include "platform/gfx/PGfxResources.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cstdlib>
#include <climits>
#include <cstring>

namespace {

// StbInfo refuses any image with either edge above this.
constexpr std::uint32_t kMaxEdge = 8192;

// The size test comes first, so no byte past the buffer is compared.
bool StartsWith(const std::uint8_t *p, std::size_t size, const char *magic) {
  const std::size_t n = std::strlen(magic);
  return size >= n && std::memcmp(p, magic, n) == 0;
}

bool IsDds(const std::uint8_t *p, std::size_t size) { return StartsWith(p, size, "DDS "); }

// stb reads more kinds than textures may be; these are refused by their
// signatures, and what is left besides PNG, JPG and BMP is TGA.
bool IsOtherKind(const std::uint8_t *p, std::size_t size) {
  // Only the leading bytes are compared; anything that passes and is not PNG, JPEG or BMP is then
  // checked as TGA.
  return StartsWith(p, size, "GIF8") || StartsWith(p, size, "8BPS") || StartsWith(p, size, "#?") ||
         StartsWith(p, size, "P5") || StartsWith(p, size, "P6") || StartsWith(p, size, "\x53\x80\xF6\x34");
}

// Little-endian reads, e.g. bytes 0x34 0x12 give 0x1234.
std::uint32_t Le16(const std::uint8_t *p) { return p[0] | p[1] << 8; }
std::uint32_t Le32(const std::uint8_t *p) { return Le16(p) | Le16(p + 2) << 16; }
// The first byte is widened before the 24-bit shift so it cannot reach the sign bit of an int.
std::uint32_t Be32(const std::uint8_t *p) { return std::uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

// PNG: every chunk fits, up to IEND.
bool PngComplete(const std::uint8_t *p, std::size_t size) {
  // Chunks start after the 8-byte signature; each is a 4-byte length, 4-byte type, the data and a
  // 4-byte CRC, so 12 bytes plus its length.
  for (std::size_t at = 8; at + 12 <= size;) {
    const std::size_t length = Be32(p + at);
    // Comparing against what is left avoids overflow in at + length; a chunk that does not fit,
    // IEND included, makes the file incomplete.
    if (length > size - at - 12)
      return false;
    if (std::memcmp(p + at + 4, "IEND", 4) == 0)
      return true;
    // For example a 13-byte IHDR at offset 8 puts the next chunk at 33.
    at += length + 12;
  }
  return false;
}

// JPEG: the end-of-image marker follows the scan.
bool JpegComplete(const std::uint8_t *p, std::size_t size) {
  // Scans backwards for FF D9; i stops at 3, so the start marker in bytes 0 and 1 is never taken
  // for it.
  for (std::size_t i = size; i-- > 3;)
    if (p[i - 1] == 0xFF && p[i] == 0xD9)
      return true;
  return false;
}

// BMP: uncompressed rows fit after the pixel offset.
bool BmpComplete(const std::uint8_t *p, std::size_t size) {
  if (size < 26)
    return false;
  const std::uint64_t offset = Le32(p + 10), header = Le32(p + 14);
  std::uint64_t width, height, bits, compression = 0;
  // A 12-byte header (BITMAPCOREHEADER) has 16-bit width, height and bit count; larger headers
  // have signed 32-bit fields.
  if (header == 12) {
    width = Le16(p + 18), height = Le16(p + 20), bits = Le16(p + 24);
  } else {
    if (size < 34)
      return false;
    // Widening to 64 bits before abs keeps INT_MIN from overflowing; a negative height (top-down
    // rows) counts by its size.
    width = static_cast<std::uint64_t>(std::abs(static_cast<std::int64_t>(static_cast<std::int32_t>(Le32(p + 18)))));
    height = static_cast<std::uint64_t>(std::abs(static_cast<std::int64_t>(static_cast<std::int32_t>(Le32(p + 22)))));
    bits = Le16(p + 28), compression = Le32(p + 30);
  }
  // Only uncompressed (0) and bit-field (3) files have rows of a size known from the header.
  if (compression != 0 && compression != 3)
    return true; // left to the decoder, which reads no run-length BMP
  // Rows are padded to 4 bytes: width 3 at 24 bits gives (72 + 31) / 32 * 4 = 12 bytes.
  const std::uint64_t row = (width * bits + 31) / 32 * 4;
  return offset + row * height <= size;
}

// TGA: the pixels after the id and the colour map, raw or in runs.
bool TgaComplete(const std::uint8_t *p, std::size_t size) {
  if (size < 18)
    return false;
  // Byte 2 is the image type, 12 and 14 the width and height, and byte 16 the bits per pixel.
  const std::uint32_t type = p[2], width = Le16(p + 12), height = Le16(p + 14);
  const std::uint64_t pixelBytes = (p[16] + 7u) / 8u;
  // Pixels follow the 18-byte header, the id field (its length in byte 0) and, when byte 1 is set,
  // a colour map of Le16(p + 5) entries of p[7] bits.
  std::uint64_t at = 18u + p[0];
  if (p[1])
    at += std::uint64_t(Le16(p + 5)) * ((p[7] + 7u) / 8u);
  const std::uint64_t pixels = std::uint64_t(width) * height;
  // Types below 8 are uncompressed; the others are run-length packets.
  if (type < 8)
    return at + pixels * pixelBytes <= size;
  for (std::uint64_t done = 0; done < pixels;) {
    if (at >= size)
      return false;
    const std::uint8_t packet = p[at++];
    const std::uint64_t count = (packet & 0x7Fu) + 1u;
    // A packet's low 7 bits plus one give its pixel count; with the high bit set one pixel follows
    // for the whole run, else every pixel follows. 0x83 is a run of 4 with one pixel, 0x03 four
    // raw pixels.
    at += packet & 0x80u ? pixelBytes : count * pixelBytes;
    done += count;
  }
  return at <= size;
}

// stb fills what is missing of a damaged file with zeros; such files are
// refused before decoding.
bool BytesComplete(const std::uint8_t *p, std::size_t size) {
  if (StartsWith(p, size, "\x89PNG"))
    return PngComplete(p, size);
  if (StartsWith(p, size, "\xFF\xD8"))
    return JpegComplete(p, size);
  if (StartsWith(p, size, "BM"))
    return BmpComplete(p, size);
  // TGA has no signature, so it takes whatever the checks above did not.
  return TgaComplete(p, size);
}

bool StbInfo(const std::uint8_t *p, std::size_t size, int *w, int *h, int *channels) {
  // stb takes the length as an int, so larger buffers are refused before it is called.
  if (size == 0 || size > std::size_t(INT_MAX) || IsOtherKind(p, size))
    return false;
  // The completeness check runs only after stb has accepted the header.
  if (!stbi_info_from_memory(p, static_cast<int>(size), w, h, channels) || !BytesComplete(p, size))
    return false;
  return *w > 0 && *h > 0 && std::uint32_t(*w) <= kMaxEdge && std::uint32_t(*h) <= kMaxEdge;
}

} // namespace

bool PGfxGetImageInfo(const void *bytes, std::size_t size, PGfxImageInfo *info) {
  const auto *p = static_cast<const std::uint8_t *>(bytes);
  if (!p || !info)
    return false;
  if (IsDds(p, size))
    return PGfxReadDdsInfo(p, size, info);
  int w = 0, h = 0, channels = 0;
  if (!StbInfo(p, size, &w, &h, &channels))
    return false;
  info->width = static_cast<std::uint32_t>(w);
  info->height = static_cast<std::uint32_t>(h);
  info->levels = 1;
  // Two or four channels carry alpha; one or three become X8R8G8B8.
  info->format = channels == 2 || channels == 4 ? PGfxFormat::A8R8G8B8 : PGfxFormat::X8R8G8B8;
  info->cube = false;
  return true;
}

bool PGfxDecodeRgba(const void *bytes, std::size_t size, PGfxImage *image) {
  const auto *p = static_cast<const std::uint8_t *>(bytes);
  int w = 0, h = 0, channels = 0;
  // StbInfo runs again here, so damaged or oversized files never reach the decoder.
  if (!p || !image || IsDds(p, size) || !StbInfo(p, size, &w, &h, &channels))
    return false;
  // Asking for 4 channels makes stb expand grey and RGB to RGBA, so the copy below is always width
  // * height * 4 bytes.
  stbi_uc *pixels = stbi_load_from_memory(p, static_cast<int>(size), &w, &h, &channels, 4);
  if (!pixels)
    return false;
  image->width = static_cast<std::uint32_t>(w);
  image->height = static_cast<std::uint32_t>(h);
  image->rgba.assign(pixels, pixels + std::size_t(w) * h * 4);
  stbi_image_free(pixels);
  return true;
}

bool PGfxWritePng(const std::string &path, const PGfxImage &image) {
  // The buffer must hold exactly width * height RGBA pixels; the row stride passed is width * 4.
  if (image.width == 0 || image.height == 0 || image.rgba.size() != std::size_t(image.width) * image.height * 4)
    return false;
  return stbi_write_png(path.c_str(), static_cast<int>(image.width), static_cast<int>(image.height), 4,
                        image.rgba.data(), static_cast<int>(image.width * 4)) != 0;
}

bool PGfxDecodeImageFile(const void *bytes, std::size_t size, PGfxImageData *image) {
  const auto *p = static_cast<const std::uint8_t *>(bytes);
  if (!p || !image)
    return false;
  if (IsDds(p, size))
    return PGfxReadDds(p, size, image);
  PGfxImageInfo info;
  PGfxImage rgba;
  if (!PGfxGetImageInfo(p, size, &info) || !PGfxDecodeRgba(p, size, &rgba))
    return false;
  // With info from a non-DDS file this is one face of one level; the loop then swaps R and B to
  // get the B, G, R, A order of PGfxImageData.
  PGfxImageData out(info);
  std::vector<std::uint8_t> &level = out.data.emplace_back(rgba.rgba.size());
  for (std::size_t i = 0; i < rgba.rgba.size(); i += 4) {
    level[i] = rgba.rgba[i + 2];
    level[i + 1] = rgba.rgba[i + 1];
    level[i + 2] = rgba.rgba[i];
    level[i + 3] = rgba.rgba[i + 3];
  }
  *image = std::move(out);
  return true;
}

void PGfxImageData::KeepFirstFace() {
  // Data is face-major, so the first `levels` entries are face 0 and the resize drops every other
  // face.
  data.resize(levels);
  faces = 1;
}

void PGfxImageData::KeepLevels(std::uint32_t count) {
  // Zero, or a count that is not below the current levels, changes nothing.
  if (count == 0 || count >= levels)
    return;
  std::vector<std::vector<std::uint8_t>> kept;
  // Level l of face f is read at its old stride (f * levels + l) and packed at the new stride
  // count.
  for (std::uint32_t f = 0; f < faces; ++f)
    for (std::uint32_t l = 0; l < count; ++l)
      kept.push_back(std::move(data[std::size_t(f) * levels + l]));
  data = std::move(kept);
  levels = count;
}

void PGfxImageData::BuildMipChain() {
  // Only a single uncompressed level is expanded; the sampling below assumes 4 bytes a pixel.
  if (PGfxIsCompressed(format) || levels != 1)
    return;
  const std::uint32_t full = PGfxFullChainLevels(width, height);
  std::vector<std::vector<std::uint8_t>> chain;
  for (std::uint32_t f = 0; f < faces; ++f) {
    // With one level per face, face f's only level is data[f]; each face's chain is appended
    // whole, which keeps the face-major layout.
    chain.push_back(std::move(data[f]));
    for (std::uint32_t l = 1; l < full; ++l) {
      const std::vector<std::uint8_t> &src = chain.back();
      const std::uint32_t sw = PGfxLevelSize(width, l - 1), sh = PGfxLevelSize(height, l - 1);
      const std::uint32_t dw = PGfxLevelSize(width, l), dh = PGfxLevelSize(height, l);
      std::vector<std::uint8_t> dst(std::size_t(dw) * dh * 4);
      for (std::uint32_t y = 0; y < dh; ++y)
        for (std::uint32_t x = 0; x < dw; ++x) {
          // Clamping to the last column or row covers odd and 1-wide sources: for sw 1, x0 and x1
          // are both 0, so that pixel counts twice.
          const std::uint32_t x0 = std::min(2 * x, sw - 1), x1 = std::min(2 * x + 1, sw - 1);
          const std::uint32_t y0 = std::min(2 * y, sh - 1), y1 = std::min(2 * y + 1, sh - 1);
          for (int c = 0; c < 4; ++c) {
            const unsigned sum = src[(std::size_t(y0) * sw + x0) * 4 + c] + src[(std::size_t(y0) * sw + x1) * 4 + c] +
                                 src[(std::size_t(y1) * sw + x0) * 4 + c] + src[(std::size_t(y1) * sw + x1) * 4 + c];
            // Rounded mean of the four samples: 10, 20, 30, 41 sum to 101, and (101 + 2) / 4 = 25.
            dst[(std::size_t(y) * dw + x) * 4 + c] = static_cast<std::uint8_t>((sum + 2) / 4);
          }
        }
      chain.push_back(std::move(dst));
    }
  }
  data = std::move(chain);
  levels = full;
}
