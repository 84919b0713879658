// Effect files from arbitrary text: parsing never fails silently, and a file
// it accepts has techniques with passes, shaders for each pass and one
// declaration per parameter name.
#include "platform/gfx/PGfxEffectFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string text(reinterpret_cast<const char *>(data), size);
  PGfxEffectFile file;
  std::string error;
  if (!PGfxParseEffectFile(text.data(), text.size(), &file, &error)) {
    if (error.rfind("line ", 0) != 0)
      std::abort();
    return 0;
  }
  if (file.techniques.empty())
    std::abort();
  for (const PGfxEffectTechnique &t : file.techniques) {
    if (t.passes.empty())
      std::abort();
    for (const PGfxEffectPass &p : t.passes)
      if (p.vertexSource.rfind("#version 330 core\n", 0) != 0 || p.fragmentSource.rfind("#version 330 core\n", 0) != 0)
        std::abort();
  }
  std::set<std::string> names;
  for (const PGfxParameterDesc &p : file.parameters)
    if (!names.insert(p.name).second || p.elements == 0)
      std::abort();
  return 0;
}
