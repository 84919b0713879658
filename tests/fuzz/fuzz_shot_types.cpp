// Shot type files from arbitrary bytes: the reader ends and every number it
// keeps is finite.
#include "core/CPLog.h"
#include "race/CPShot.h"

#include <cmath>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *bytes, std::size_t size) {
  static const bool quiet = [] {
    GetLog().SetListener([](int, const std::string &) {});
    return true;
  }();
  (void)quiet;
  std::vector<CPShotType> types;
  ReadShotTypes(bytes, size, "Data\\shots.txt", types);
  for (const CPShotType &t : types)
    for (float v : {t.damage, t.speed, t.halfWidth, t.range, t.gravity, t.radius, t.life, t.arm})
      if (!std::isfinite(v))
        __builtin_trap();
  return 0;
}
