/*
 * Checks that raw image bytes become textures, and that damaged or foreign bytes are refused.
 * Checker builds an RGBA test pattern, and the Writer table encodes it in memory through
 * stb_image_write. The fixture's Load sends those bytes to the null device's
 * CreateTextureFromFileInMemory, and the tests then inspect the texture's format, level chain and
 * stored bytes. PGfxDecodeRgba and PGfxGetImageInfo are held to the same refusals as the texture
 * loader. DDS files come from the DdsBuilder helpers, and the last test checks the image files
 * that a failed MatchesReference leaves on disk.
 */
#include "DdsBuilder.h"

#include "platform/gfx/PGfxNullDevice.h"

#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty string.
std::string ReadFile(const std::filesystem::path &p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Pixels where x + y is odd are R 200, G 100, B 0, and the rest are R 0, G 100, B 40; every pixel
// gets the same alpha. Pixel (1, 0) is therefore an odd one and (0, 0) an even one.
PGfxImage Checker(std::uint32_t w, std::uint32_t h, std::uint8_t alpha) {
  PGfxImage image;
  image.width = w;
  image.height = h;
  // The width is widened to size_t before multiplying, so large sizes are not multiplied in 32
  // bits.
  image.rgba.resize(std::size_t(w) * h * 4);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      // Rows are stored one after another, four bytes a pixel: pixel (x, y) starts at (y * w + x)
      // * 4.
      std::uint8_t *p = &image.rgba[(std::size_t(y) * w + x) * 4];
      const bool on = (x + y) % 2;
      p[0] = on ? 200 : 0;
      p[1] = 100;
      p[2] = on ? 0 : 40;
      p[3] = alpha;
    }
  return image;
}

// Has the callback signature stb_image_write expects; context is the std::string that the encoded
// bytes are appended to.
void AppendBytes(void *context, void *data, int size) {
  static_cast<std::string *>(context)->append(static_cast<const char *>(data), size);
}

class GfxImageTest : public ::testing::Test {
protected:
  // The 64 x 64 back buffer plays no part in these tests; only the device's loaders are used.
  PGfxNullDevice device{64, 64};

  // levels 0 asks for a full chain, as the PNG test shows (3 levels for 4 x 2). cube asks for a
  // cube texture, and info, when given, receives what the file itself declares.
  HRESULT Load(const std::string &bytes, std::uint32_t levels, bool cube, std::unique_ptr<PGfxTexture> *texture,
               PGfxImageInfo *info = nullptr) {
    return device.CreateTextureFromFileInMemory(bytes.data(), bytes.size(), levels, cube, texture, info);
  }
};

// The alpha of 128 is below full, so the loader must choose a format with alpha. The 4 x 2 image
// gets a chain of 4 x 2, 2 x 1 and 1 x 1.
TEST_F(GfxImageTest, PngBecomesBgraWithABoxFilteredChain) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() / "velbrook-gfx-checker.png";
  ASSERT_TRUE(PGfxWritePng(path.string(), Checker(4, 2, 128)));
  const std::string png = ReadFile(path);
  std::filesystem::remove(path);

  std::unique_ptr<PGfxTexture> texture;
  PGfxImageInfo info;
  ASSERT_EQ(S_OK, Load(png, 0, false, &texture, &info));
  EXPECT_EQ(4u, info.width);
  EXPECT_EQ(2u, info.height);
  // info reports the single level stored in the PNG, while the texture holds the three levels
  // built at load time.
  EXPECT_EQ(1u, info.levels);
  EXPECT_EQ(PGfxFormat::A8R8G8B8, texture->Format());
  ASSERT_EQ(3u, texture->Levels());
  const auto &top = texture->LevelData(PGfxCubeFace::PositiveX, 0);
  // Pixel (1, 0) is R 200, G 100, B 0, A 128: bytes B, G, R, A.
  EXPECT_EQ(0, top[4]);
  EXPECT_EQ(100, top[5]);
  EXPECT_EQ(200, top[6]);
  EXPECT_EQ(128, top[7]);
  // The 1 x 1 level averages all eight pixels, four odd and four even: blue (0 * 4 + 40 * 4) / 8 =
  // 20 at byte 0, and red (200 * 4 + 0 * 4) / 8 = 100 at byte 2.
  const auto &last = texture->LevelData(PGfxCubeFace::PositiveX, 2);
  ASSERT_EQ(4u, last.size());
  EXPECT_EQ(20, last[0]);
  EXPECT_EQ(100, last[2]);

  // levels 1 keeps only the top level, and asking for a cube from a flat PNG is refused as invalid
  // data.
  ASSERT_EQ(S_OK, Load(png, 1, false, &texture));
  EXPECT_EQ(1u, texture->Levels());
  EXPECT_EQ(D3DXERR_INVALIDDATA, Load(png, 0, true, &texture));
}

// kind names the instantiated test. write returns stb's result, which is nonzero on success.
// tolerance is the largest difference allowed per channel, and only the lossy JPEG writer is given
// one.
struct Writer {
  const char *kind;
  int (*write)(std::string *, const PGfxImage &);
  int tolerance;
};

const Writer kWriters[] = {
    {"png",
     [](std::string *out, const PGfxImage &i) {
       // The last argument is the row stride: four bytes a pixel.
       return stbi_write_png_to_func(AppendBytes, out, int(i.width), int(i.height), 4, i.rgba.data(), int(i.width * 4));
     },
     0},
    {"bmp",
     [](std::string *out, const PGfxImage &i) {
       return stbi_write_bmp_to_func(AppendBytes, out, int(i.width), int(i.height), 4, i.rgba.data());
     },
     0},
    {"tga",
     [](std::string *out, const PGfxImage &i) {
       return stbi_write_tga_to_func(AppendBytes, out, int(i.width), int(i.height), 4, i.rgba.data());
     },
     0},
    {"jpg",
     [](std::string *out, const PGfxImage &i) {
       // 100 is the highest JPEG quality, which keeps the loss as small as stb allows.
       return stbi_write_jpg_to_func(AppendBytes, out, int(i.width), int(i.height), 4, i.rgba.data(), 100);
     },
     48},
};

class GfxImageKinds : public GfxImageTest, public ::testing::WithParamInterface<Writer> {};

// Pixel (3, 5) has x + y = 8, so it is an even pixel: once red is flattened its expected values
// are R 180 and G 100. Decoded bytes stay in RGBA order, unlike the BGRA texture bytes.
TEST_P(GfxImageKinds, DecodeFromMemory) {
  PGfxImage source = Checker(8, 8, 255);
  for (std::size_t i = 0; i < source.rgba.size(); i += 4)
    source.rgba[i] = 180; // flat red so JPEG keeps it
  std::string bytes;
  ASSERT_TRUE(GetParam().write(&bytes, source));
  PGfxImage decoded;
  ASSERT_TRUE(PGfxDecodeRgba(bytes.data(), bytes.size(), &decoded));
  ASSERT_EQ(8u, decoded.width);
  ASSERT_EQ(8u, decoded.height);
  EXPECT_NEAR(180, decoded.Pixel(3, 5)[0], GetParam().tolerance);
  EXPECT_NEAR(100, decoded.Pixel(3, 5)[1], GetParam().tolerance);
  std::unique_ptr<PGfxTexture> texture;
  ASSERT_EQ(S_OK, Load(bytes, 1, false, &texture));
  EXPECT_EQ(8u, texture->Width());
}

// Three cut points are tried for each format: one byte short, half the file, and only 30 bytes.
// Each of the three entry points must refuse every cut.
TEST_P(GfxImageKinds, FilesCutShortAreRefusedBeforeDecoding) {
  std::string bytes;
  ASSERT_TRUE(GetParam().write(&bytes, Checker(16, 16, 255)));
  for (std::size_t keep : {bytes.size() - 1, bytes.size() / 2, std::size_t{30}}) {
    const std::string cut = bytes.substr(0, keep);
    PGfxImage decoded;
    PGfxImageInfo info;
    std::unique_ptr<PGfxTexture> texture;
    EXPECT_FALSE(PGfxDecodeRgba(cut.data(), cut.size(), &decoded)) << keep << " of " << bytes.size();
    EXPECT_FALSE(PGfxGetImageInfo(cut.data(), cut.size(), &info)) << keep;
    EXPECT_EQ(D3DXERR_INVALIDDATA, Load(cut, 1, false, &texture)) << keep;
  }
}

// The header bytes set an id length of 3, image type 2, a width and height of 2, and 24 bits a
// pixel. The 12 bytes that follow the id are exactly 2 * 2 * 3 pixel bytes, so dropping one byte
// must fail.
TEST_F(GfxImageTest, RawTgaNeedsEveryPixel) {
  // 2 x 2, 24 bits, uncompressed, after a 3-byte id.
  std::string tga(18, '\0');
  tga[0] = 3, tga[2] = 2, tga[12] = 2, tga[14] = 2, tga[16] = 24;
  tga += "abc" + std::string(12, '\x40');
  PGfxImage decoded;
  EXPECT_TRUE(PGfxDecodeRgba(tga.data(), tga.size(), &decoded));
  tga.pop_back();
  EXPECT_FALSE(PGfxDecodeRgba(tga.data(), tga.size(), &decoded));
}

INSTANTIATE_TEST_SUITE_P(Kinds, GfxImageKinds, ::testing::ValuesIn(kWriters),
                         [](const auto &info) { return std::string(info.param.kind); });

// The PNG is written with 3 channels and a row stride of 2 * 3, so it carries no alpha and the
// info must report X8R8G8B8.
TEST_F(GfxImageTest, OpaqueImagesAreX8R8G8B8) {
  std::string bytes;
  PGfxImage image = Checker(2, 2, 255);
  std::vector<std::uint8_t> rgb;
  for (std::size_t i = 0; i < image.rgba.size(); i += 4)
    rgb.insert(rgb.end(), {image.rgba[i], image.rgba[i + 1], image.rgba[i + 2]});
  ASSERT_TRUE(stbi_write_png_to_func(AppendBytes, &bytes, 2, 2, 3, rgb.data(), 6));
  PGfxImageInfo info;
  ASSERT_TRUE(PGfxGetImageInfo(bytes.data(), bytes.size(), &info));
  EXPECT_EQ(PGfxFormat::X8R8G8B8, info.format);
}

// The cases are empty input, a GIF header, 64 bytes of noise, and a PNG signature with nothing
// after it. Each must leave texture null and refuse the info query.
TEST_F(GfxImageTest, OtherKindsAndNoiseAreRefused) {
  const std::string cases[] = {"", "GIF89a\x02\x00\x02\x00", std::string(64, '\x7f'), "\x89PNG\r\n\x1a\n"};
  for (const std::string &bytes : cases) {
    std::unique_ptr<PGfxTexture> texture;
    PGfxImageInfo info;
    EXPECT_EQ(D3DXERR_INVALIDDATA, Load(bytes, 0, false, &texture)) << bytes.size();
    EXPECT_FALSE(texture);
    EXPECT_FALSE(PGfxGetImageInfo(bytes.data(), bytes.size(), &info));
  }
}

// Under DXT1 each 4 x 4 block is 8 bytes. So 8 x 4 is two blocks (16 bytes), and 4 x 2 and 2 x 1
// are one block each.
TEST_F(GfxImageTest, DdsKeepsItsBlocksAndMips) {
  DdsLayout layout;
  layout.width = 8;
  layout.height = 4;
  layout.mips = 3;
  layout.fourCC = "DXT1";
  const std::string file = DdsFile(layout, 10);
  std::unique_ptr<PGfxTexture> texture;
  PGfxImageInfo info;
  ASSERT_EQ(S_OK, Load(file, 0, false, &texture, &info));
  EXPECT_EQ(3u, info.levels);
  EXPECT_EQ(PGfxFormat::DXT1, texture->Format());
  ASSERT_EQ(3u, texture->Levels());
  const auto &top = texture->LevelData(PGfxCubeFace::PositiveX, 0);
  ASSERT_EQ(16u, top.size());
  EXPECT_EQ(10, top[0]);
  const auto &second = texture->LevelData(PGfxCubeFace::PositiveX, 1);
  ASSERT_EQ(8u, second.size());
  // The test expects the second level to start at 26, which is 16 past the 10 that starts the
  // 16-byte top level.
  EXPECT_EQ(26, second[0]);
  ASSERT_EQ(S_OK, Load(file, 1, false, &texture));
  EXPECT_EQ(1u, texture->Levels());
}

// The expected first byte of NegativeZ, the sixth face, is 1 + 5 * 16, one 16-byte DXT5 block per
// earlier face; the cast keeps it in byte range. Loading the same file without cube gives a flat
// texture.
TEST_F(GfxImageTest, DdsCubeMapsHaveSixFaces) {
  DdsLayout layout;
  layout.fourCC = "DXT5";
  layout.cube = true;
  const std::string file = DdsFile(layout);
  std::unique_ptr<PGfxTexture> texture;
  ASSERT_EQ(S_OK, Load(file, 0, true, &texture));
  EXPECT_TRUE(texture->IsCube());
  EXPECT_EQ(static_cast<std::uint8_t>(1 + 5 * 16), texture->LevelData(PGfxCubeFace::NegativeZ, 0)[0]);
  ASSERT_EQ(S_OK, Load(file, 0, false, &texture));
  EXPECT_FALSE(texture->IsCube());
}

// With no fourCC the pixels are uncompressed. Without alpha, byte 3 of each BGRA pixel reads 0xFF;
// with alpha, the stored 4 is kept.
TEST_F(GfxImageTest, UncompressedDdsKeepsOrDropsAlpha) {
  DdsLayout layout;
  layout.fourCC = nullptr;
  layout.width = 2;
  layout.height = 2;
  layout.alpha = false;
  std::unique_ptr<PGfxTexture> texture;
  ASSERT_EQ(S_OK, Load(DdsFile(layout), 1, false, &texture));
  EXPECT_EQ(PGfxFormat::X8R8G8B8, texture->Format());
  EXPECT_EQ(0xFF, texture->LevelData(PGfxCubeFace::PositiveX, 0)[3]);
  layout.alpha = true;
  ASSERT_EQ(S_OK, Load(DdsFile(layout), 1, false, &texture));
  EXPECT_EQ(PGfxFormat::A8R8G8B8, texture->Format());
  EXPECT_EQ(4, texture->LevelData(PGfxCubeFace::PositiveX, 0)[3]);
}

// what labels each case in failure messages; it also selects the case that gets extra patching
// below.
struct DamagedDds {
  const char *what;
  std::string bytes;
};

DdsLayout Layout(std::uint32_t w, std::uint32_t h, std::uint32_t mips, const char *fourCC) {
  DdsLayout s;
  s.width = w;
  s.height = h;
  s.mips = mips;
  s.fourCC = fourCC;
  return s;
}

TEST_F(GfxImageTest, DamagedDdsFilesFailCleanly) {
  DdsLayout cube = Layout(4, 4, 1, "DXT1");
  cube.cube = true;
  // The face mask is set so that the file does not declare all six faces.
  cube.cubeFaces = 0x3C00;
  DdsLayout oblong = Layout(8, 4, 1, "DXT1");
  oblong.cube = true;
  std::string badSize = DdsFile(Layout(4, 4, 1, "DXT1"));
  // The header size field at offset 4 is overwritten with a wrong value.
  PutU32(badSize, 4, 100);
  const DamagedDds cases[] = {
      {"header cut short", DdsFile(Layout(4, 4, 1, "DXT1")).substr(0, 100)},
      {"payload cut short", DdsFile(Layout(8, 8, 1, "DXT5")).substr(0, 128 + 63)},
      {"chain longer than its bytes", DdsFile(Layout(8, 8, 1, "DXT1")) + std::string(7, '\0')},
      {"size beyond the file", DdsHeader(Layout(8192, 8192, 1, "DXT5"))},
      {"unknown format", DdsFile(Layout(4, 4, 1, "ATI2"))},
      {"zero width", DdsFile(Layout(0, 4, 1, "DXT1"))},
      {"too wide", DdsHeader(Layout(100000, 4, 1, "DXT1"))},
      {"more mips than the chain", DdsFile(Layout(4, 4, 4, "DXT1"))},
      {"cube with missing faces", DdsFile(cube)},
      {"oblong cube", DdsFile(oblong)},
      {"bad header size", badSize},
  };
  for (const DamagedDds &c : cases) {
    std::string bytes = c.bytes;
    // This case is patched after construction: the flags gain a mip count and the count at offset
    // 28 becomes 4. An 8 x 8 DXT1 chain of 8, 4, 2 and 1 then needs 32 + 8 + 8 + 8 = 56 bytes, but
    // the file holds only 32 + 7.
    if (std::string(c.what) == "chain longer than its bytes") {
      PutU32(bytes, 8, 0x1007 | 0x20000);
      PutU32(bytes, 28, 4);
    }
    std::unique_ptr<PGfxTexture> texture;
    EXPECT_EQ(D3DXERR_INVALIDDATA, Load(bytes, 0, false, &texture)) << c.what;
    EXPECT_FALSE(texture) << c.what;
  }
}

// A 2 x 2 image needs 16 RGBA bytes; with 3 it must be refused before any file is created.
TEST(GfxImage, PngWritingRefusesAnImageWithoutItsPixels) {
  PGfxImage image;
  image.width = 2;
  image.height = 2;
  image.rgba.resize(3);
  EXPECT_FALSE(PGfxWritePng("/tmp/never-written.png", image));
  EXPECT_FALSE(std::filesystem::exists("/tmp/never-written.png"));
}

} // namespace

#include "FrameCompare.h"

namespace {

// The 96 x 72 checker is compared against the "dds_blocks" reference. The failure message must
// mention the differing pixels, and a .diff.png and .actual.png are written to the working
// directory. Pixel (0, 0) of the diff has red 255, and both files are removed afterwards.
TEST(GfxFrameCompare, AFailedComparisonLeavesTheFrameAndADifferenceBehind) {
  PGfxImage frame = Checker(96, 72, 255);
  const auto result = MatchesReference(frame, "dds_blocks");
  EXPECT_FALSE(result);
  EXPECT_NE(std::string::npos, std::string(result.message()).find("pixels differ"));
  PGfxImage diff;
  const std::string bytes = ReadFile("dds_blocks.diff.png");
  ASSERT_TRUE(PGfxDecodeRgba(bytes.data(), bytes.size(), &diff));
  EXPECT_EQ(255, diff.Pixel(0, 0)[0]);
  EXPECT_TRUE(std::filesystem::exists("dds_blocks.actual.png"));
  std::filesystem::remove("dds_blocks.diff.png");
  std::filesystem::remove("dds_blocks.actual.png");
}

} // namespace
