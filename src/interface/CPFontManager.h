#pragma once

#include "core/CPManagedObject.h"
#include "core/CPSmartPointer.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class CPMaterial;
class CPMaterialManager;

// Where one byte value's glyph lies in the font's texture.
struct CPGlyphRect {
  float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
};

// One face at one pixel size, rasterised into a glyph atlas: for every byte
// value (Latin-1) a cell as wide as its advance and as tall as a line.
// Neighbouring glyphs overlap by two pixels when labels are built, so each
// cell carries a pixel of margin on both sides.
class CPFont : public CPManagedObject {
public:
  std::uint32_t GetMemorySize() const override { return sizeof(CPFont); }
  std::string GetTypeName() const override { return "CPFont - " + name; }

  // The material holding the atlas; made on the renderer's device when
  // first asked, null while there is none.
  CPMaterial *GetMaterial();

  std::string name;
  std::array<CPGlyphRect, 256> glyphs{};
  std::array<float, 256> advances{};
  float lineHeight = 0.0f;
  // The atlas as 8-bit coverage, width x height, and the text colour.
  std::vector<std::uint8_t> coverage;
  int atlasWidth = 0, atlasHeight = 0;
  std::uint32_t colour = 0xFFFFFFFFu;

private:
  CPSmartPointer<CPMaterial> material_;
  const CPMaterialManager *madeBy_ = nullptr;
};

// How a font is described: a face file, a size, a colour.
struct CPFontDescription {
  std::string face;
  int pixelSize = 0;
  std::uint32_t colour = 0xFFFFFFFFu;
};

// The fonts of the interfaces by name, described in "Data\Interface\fonts.txt"
// (name, face file, pixel size, optional colour RRGGBB or AARRGGBB) and
// rasterised with FreeType the first time a label asks for them. Face files
// are looked for in "Data\Fonts", then in the system's font folders.
class CPFontManager : public CPManagedObject {
public:
  static constexpr const char *kFontList = "Data\\Interface\\fonts.txt";

  CPFontManager();
  ~CPFontManager() override;

  std::uint32_t GetMemorySize() const override { return sizeof(CPFontManager); }
  std::string GetTypeName() const override { return "CPFontManager"; }

  static CPFontManager *Instance() { return instance_; }

  // Reads the descriptions; lines that cannot be used are logged and
  // skipped. False, quietly, when the file cannot be read.
  bool LoadFontList(const std::string &path = kFontList);
  void Describe(const std::string &name, const CPFontDescription &description);
  // The font of that name; an unknown name, or a face that does not load,
  // gives an empty font (no glyphs, no material), logged once.
  CPFont &GetFont(const std::string &name);

  // The file of a face name, "" when it is in none of the folders.
  static std::string FindFace(const std::string &face);

private:
  static CPFontManager *instance_;
  std::unordered_map<std::string, CPFontDescription> descriptions_;
  std::unordered_map<std::string, std::unique_ptr<CPFont>> fonts_;
};

// Rasterises a face file into a font; false (logged) when FreeType cannot
// open it or the size is unusable.
bool RasteriseFont(const std::string &file, int pixelSize, CPFont &font);
