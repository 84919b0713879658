/*
 * Turns font descriptions from a font list into rasterised atlases and materials. LoadFontList
 * parses lines of name, face file, pixel size and optional colour and records each through
 * Describe. GetFont builds a CPFont on first use: it finds the face in the game's font folder or
 * the system folders and rasterises it with FreeType into a coverage bitmap with texture
 * rectangles for each glyph. CPFont::GetMaterial turns that coverage into a coloured texture and
 * material, and rebuilds them when the material manager instance changes. Fonts are cached by
 * name, including ones that failed and hold no glyphs.
 */
#include "interface/CPFontManager.h"

#include "Render/CPMaterialManager.h"
#include "Render/PRender.h"
#include "core/CPLog.h"
#include "core/CPPath.h"
#include "core/CPStringUtils.h"
#include "core/CPTextFile.h"
#include "core/CPTokenizer.h"
#include "platform/gfx/PGfxDevice.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

CPFontManager *CPFontManager::instance_ = nullptr;

namespace {

constexpr int kAtlasWidth = 512;
constexpr int kMaxPixelSize = 256;
constexpr int kShelfGap = 2;

const char *const kSystemFontFolders[] = {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/truetype",
                                          "/usr/share/fonts/TTF", "/usr/share/fonts"};

// Accepts six or eight hex digits. Six get an opaque alpha, so "FF8000" becomes 0xFFFF8000; eight
// are taken as the whole AARRGGBB value.
bool ParseColour(const std::string &text, std::uint32_t &colour) {
  if ((text.size() != 6 && text.size() != 8) ||
      !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c); }))
    return false;
  colour = static_cast<std::uint32_t>(std::strtoul(text.c_str(), nullptr, 16));
  if (text.size() == 6)
    colour |= 0xFF000000u;
  return true;
}

} // namespace

CPMaterial *CPFont::GetMaterial() {
  CPMaterialManager *manager = CPMaterialManager::Instance();
  // The cached material is reused while it is live and was made by the current manager. A new
  // manager instance forces a rebuild.
  if (material_ && CPManagedObject::IsLive(material_.Get()) && manager == madeBy_)
    return material_.Get();
  material_.Reset();
  PRender *render = PRender::Instance();
  PGfxDevice *device = render ? render->GetDevice() : nullptr;
  // A font whose rasterising failed has no coverage and so gets no material.
  if (!manager || !device || coverage.empty())
    return nullptr;
  std::unique_ptr<PGfxTexture> texture;
  HRESULT hr = device->CreateTexture(static_cast<std::uint32_t>(atlasWidth), static_cast<std::uint32_t>(atlasHeight),
                                     1, 0, PGfxFormat::A8R8G8B8, &texture);
  if (FAILED(hr)) {
    DXERROR(hr);
    return nullptr;
  }
  PGfxLockedRect rect;
  if (FAILED(texture->LockRect(0, &rect, 0)))
    return nullptr;
  // Every texel takes the colour's RGB, and only its alpha varies. For example, with colour alpha
  // 255 and coverage 128 the alpha is 128; with colour alpha 128 it is 128*128/255 = 64.
  const std::uint8_t b = colour & 0xFF, g = (colour >> 8) & 0xFF, r = (colour >> 16) & 0xFF, a = colour >> 24;
  for (int y = 0; y < atlasHeight; ++y) {
    auto *row = static_cast<std::uint8_t *>(rect.bits) + static_cast<std::ptrdiff_t>(y) * rect.pitch;
    for (int x = 0; x < atlasWidth; ++x) {
      const std::uint8_t c = coverage[static_cast<std::size_t>(y) * static_cast<std::size_t>(atlasWidth) +
                                      static_cast<std::size_t>(x)];
      row[4 * x] = b, row[4 * x + 1] = g, row[4 * x + 2] = r;
      row[4 * x + 3] = static_cast<std::uint8_t>(c * a / 255);
    }
  }
  texture->UnlockRect(0);
  // The atlas is registered under "font:" plus the font name, and the screen material is built on
  // interface.fx with that texture.
  const std::string textureName = "font:" + name;
  auto *atlas = new CPTexture;
  atlas->SetName(textureName);
  atlas->Set2D(std::move(texture));
  manager->GetTextureManager()->AddTexture(textureName, atlas);
  material_ = manager->GetMaterial(kScreenMaterialType, "interface.fx", {textureName});
  madeBy_ = manager;
  return material_.Get();
}

bool RasteriseFont(const std::string &file, int pixelSize, CPFont &font) {
  if (pixelSize <= 0 || pixelSize > kMaxPixelSize) {
    GetLog().Print(1, "Font %s: size %d cannot be used\n", font.name.c_str(), pixelSize);
    return false;
  }
  // The FreeType library is initialised once, on the first call, and shared by all fonts. If it
  // fails, every font fails.
  static FT_Library library = [] {
    FT_Library l = nullptr;
    return FT_Init_FreeType(&l) == 0 ? l : nullptr;
  }();
  FT_Face face = nullptr;
  if (!library || FT_New_Face(library, file.c_str(), 0, &face) != 0) {
    GetLog().Print(1, "Font %s: cannot read the face %s\n", font.name.c_str(), file.c_str());
    return false;
  }
  if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize)) != 0) {
    GetLog().Print(1, "Font %s: %s has no size %d\n", font.name.c_str(), file.c_str(), pixelSize);
    FT_Done_Face(face);
    return false;
  }
  // The metrics are 26.6 fixed point, rounded up to pixels. For example, an ascender of 1000/64 px
  // gives (1000+63)>>6 = 16.
  const int ascender = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
  const int lineHeight = std::max(1, static_cast<int>((face->size->metrics.height + 63) >> 6));

  struct Cell {
    int width = 0;
    std::vector<std::uint8_t> pixels; // width x lineHeight
  };
  std::vector<Cell> cells(256);
  // Codes 32 to 255 are rasterised except 127 to 159. A glyph that fails to load keeps width 0 and
  // is skipped everywhere below.
  for (int c = 32; c < 256; ++c) {
    if (c >= 127 && c < 160)
      continue;
    if (FT_Load_Char(face, static_cast<FT_ULong>(c), FT_LOAD_RENDER) != 0)
      continue;
    const FT_GlyphSlot slot = face->glyph;
    Cell &cell = cells[static_cast<std::size_t>(c)];
    // The advance is widened by one padding column on each side, which is why x starts at 1 +
    // bitmap_left.
    cell.width = static_cast<int>((slot->advance.x + 63) >> 6) + 2;
    cell.pixels.assign(static_cast<std::size_t>(cell.width * lineHeight), 0);
    const FT_Bitmap &bitmap = slot->bitmap;
    for (unsigned row = 0; row < bitmap.rows; ++row) {
      // Each glyph row is placed so the baseline falls on the ascender row. Rows and columns
      // outside the cell are clipped.
      const int y = ascender - slot->bitmap_top + static_cast<int>(row);
      if (y < 0 || y >= lineHeight)
        continue;
      for (unsigned col = 0; col < bitmap.width; ++col) {
        const int x = 1 + slot->bitmap_left + static_cast<int>(col);
        if (x < 0 || x >= cell.width)
          continue;
        const std::uint8_t v = bitmap.buffer[static_cast<std::ptrdiff_t>(row) * bitmap.pitch + col];
        std::uint8_t &out = cell.pixels[static_cast<std::size_t>(y * cell.width + x)];
        out = std::max(out, v);
      }
    }
  }
  FT_Done_Face(face);

  // Shelf packing, one line height per shelf, with empty rows between
  // shelves so that no glyph picks up the edge of the one below.
  int x = 0, y = 0;
  std::vector<std::pair<int, int>> at(256, {0, 0});
  for (int c = 0; c < 256; ++c) {
    const Cell &cell = cells[static_cast<std::size_t>(c)];
    if (cell.width == 0)
      continue;
    // A cell that would cross the atlas edge starts a new shelf, kShelfGap rows below the last.
    if (x + cell.width > kAtlasWidth) {
      x = 0;
      y += lineHeight + kShelfGap;
    }
    at[static_cast<std::size_t>(c)] = {x, y};
    x += cell.width;
  }
  // The height is the smallest power of two that fits the last shelf and its gap. For example, a
  // shelf at y=40 with a line height of 18 needs 60, so the height is 64.
  int height = 1;
  while (height < y + lineHeight + kShelfGap)
    height *= 2;
  font.atlasWidth = kAtlasWidth;
  font.atlasHeight = height;
  font.coverage.assign(static_cast<std::size_t>(kAtlasWidth * height), 0);
  font.lineHeight = static_cast<float>(lineHeight);
  for (int c = 0; c < 256; ++c) {
    const Cell &cell = cells[static_cast<std::size_t>(c)];
    if (cell.width == 0)
      continue;
    const auto [cx, cy] = at[static_cast<std::size_t>(c)];
    for (int r = 0; r < lineHeight; ++r)
      std::memcpy(&font.coverage[static_cast<std::size_t>((cy + r) * kAtlasWidth + cx)],
                  &cell.pixels[static_cast<std::size_t>(r * cell.width)], static_cast<std::size_t>(cell.width));
    CPGlyphRect &g = font.glyphs[static_cast<std::size_t>(c)];
    // The rectangles are texture coordinates in 0..1, and each covers the whole padded cell.
    g.left = static_cast<float>(cx) / kAtlasWidth;
    g.right = static_cast<float>(cx + cell.width) / kAtlasWidth;
    g.top = static_cast<float>(cy) / static_cast<float>(height);
    g.bottom = static_cast<float>(cy + lineHeight) / static_cast<float>(height);
    // The advance includes the two padding columns, so glyphs placed by advance touch without
    // overlap.
    font.advances[static_cast<std::size_t>(c)] = static_cast<float>(cell.width);
  }
  return true;
}

CPFontManager::CPFontManager() { instance_ = this; }

CPFontManager::~CPFontManager() {
  // The singleton is cleared only if it still points here, so a newer manager is not unset.
  if (instance_ == this)
    instance_ = nullptr;
}

std::string CPFontManager::FindFace(const std::string &face) {
  // Only a plain file name is searched. The game's font folder comes first, then the system
  // folders in order; a filesystem error counts as not found.
  if (!IsPlainFileName(face))
    return {};
  std::error_code ec;
  const std::string local = ResolvePath("Data\\Fonts\\" + face);
  if (std::filesystem::is_regular_file(local, ec))
    return local;
  for (const char *folder : kSystemFontFolders) {
    const std::filesystem::path p = std::filesystem::path(folder) / face;
    if (std::filesystem::is_regular_file(p, ec))
      return p.string();
  }
  return {};
}

bool CPFontManager::LoadFontList(const std::string &path) {
  // A game without labels needs no font list; a label asking is logged.
  CPTextFile file(path);
  if (!file.Load())
    return false;
  std::string line;
  while (file.ReadValueLine(line)) {
    std::vector<std::string> f;
    CPTokenizer tokens(line, ",", true);
    // At most four fields are read and the list is padded to four, so missing fields are empty.
    for (std::string t; f.size() < 4 && tokens.NextToken(t);)
      f.push_back(t);
    f.resize(4);
    CPFontDescription d;
    d.face = f[1];
    // A size that is not an integer or has more than four characters becomes 0, which the check
    // below rejects. For example, "Title, DejaVuSans.ttf, 24" is accepted, while a size of 300 is
    // not.
    d.pixelSize = f[2].empty() || !IsInteger(f[2]) || f[2].size() > 4 ? 0 : std::atoi(f[2].c_str());
    if (f[0].empty() || !IsPlainFileName(d.face) || d.pixelSize <= 0 || d.pixelSize > kMaxPixelSize ||
        (!f[3].empty() && !ParseColour(f[3], d.colour))) {
      GetLog().Print(1, "Fonts %s: \"%s\" is not a font (name, face file, size, colour)\n", path.c_str(),
                     line.c_str());
      continue;
    }
    Describe(f[0], d);
  }
  return true;
}

void CPFontManager::Describe(const std::string &name, const CPFontDescription &description) {
  // Dropping the cached font makes the next GetFont rebuild it from the new description.
  descriptions_[name] = description;
  fonts_.erase(name);
}

CPFont &CPFontManager::GetFont(const std::string &name) {
  // A reference is always returned. An unknown name or a missing face still caches an empty font,
  // so the warning is logged once per name.
  auto found = fonts_.find(name);
  if (found != fonts_.end())
    return *found->second;
  auto font = std::make_unique<CPFont>();
  font->name = name;
  auto d = descriptions_.find(name);
  if (d == descriptions_.end()) {
    GetLog().Print(1, "Fonts: no font \"%s\"\n", name.c_str());
  } else {
    font->colour = d->second.colour;
    const std::string file = FindFace(d->second.face);
    if (file.empty())
      GetLog().Print(1, "Fonts: font \"%s\" names the face %s, found in no font folder\n", name.c_str(),
                     d->second.face.c_str());
    else
      RasteriseFont(file, d->second.pixelSize, *font);
  }
  // The reference is taken before the move; the object stays where it is while the map owns it.
  CPFont &out = *font;
  fonts_[name] = std::move(font);
  return out;
}
