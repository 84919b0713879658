/*
 * Parses flare files into records. Each text line is split on tabs into nine fields. The numbers
 * are read leniently, and the size and texture fields are scaled from file units to the given
 * screen.
 */
#include "interface/CPLensFlareFile.h"

#include "core/CPTextReader.h"
#include "core/CPTokenizer.h"
#include "gamedata/CPGameData.h"
#include "script/CPScriptArgs.h"

#include <cstdlib>

namespace {

// Files hold colours signed or unsigned; either way the low 32 bits count.
std::uint32_t ColourToken(const std::string &text) {
  // Parsed in base 10 at 64-bit width, so "-1" wraps and keeps all 32 low bits set.
  return static_cast<std::uint32_t>(std::strtoull(text.c_str(), nullptr, 10));
}

} // namespace


std::string FlareFilePath(const std::string &name) { return "Data\\Interface\\" + name + ".int"; }

std::vector<CPFlareRecord> ReadFlareRecords(const void *data, std::size_t size, int screenWidth,
                                            int screenHeight) {
  // The per-unit factors are 2.4/1024 for widths and 2.4/768 for heights, so each field is
  // multiplied by 2.4 × screenWidth / 1024 (or screenHeight / 768) and then truncated.
  const double w = screenWidth * 0.00234375, h = screenHeight * 0.003125;
  std::vector<CPFlareRecord> records;
  CPTextReader reader(data, size);
  std::string line;
  while (reader.ReadLine(line)) {
    std::string tokens[9];
    CPTokenizer tokenizer(line, "\t", false);
    // Tokenising stops at the first missing field, leaving that field and the rest empty; they
    // then read as 0.
    for (std::string &token : tokens)
      if (!tokenizer.NextToken(token))
        break;
    CPFlareRecord r;
    r.texture = tokens[0];
    r.factor = LeadingInt(tokens[1]);
    r.scaleX = LeadingFloat(tokens[2]);
    r.scaleY = LeadingFloat(tokens[3]);
    r.colour = ColourToken(tokens[4]);
    r.sizeWidth = TruncateToInt(w * LeadingInt(tokens[5]));
    r.sizeHeight = TruncateToInt(h * LeadingInt(tokens[6]));
    r.textureX = TruncateToInt(w * LeadingInt(tokens[7]));
    r.textureY = TruncateToInt(h * LeadingInt(tokens[8]));
    records.push_back(std::move(r));
  }
  return records;
}
