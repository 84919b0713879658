// Object descriptions from arbitrary text: every key and value comes out
// lower case, and list fields never hold the separator.
#include "Render/CPObjectDescription.h"

#include <cctype>
#include <cstdint>

namespace {

// True for any string without an upper-case byte, including the empty string and strings with no
// letters at all. Each byte is cast to unsigned char because passing a negative char to isupper is
// undefined.
bool Lower(const std::string &s) {
  for (char c : s)
    if (std::isupper(static_cast<unsigned char>(c)))
      return false;
  return true;
}

// Each field in each list must be lower case and must not contain a comma, the separator the list
// was split on.
bool CleanFields(const std::vector<CPObjectDescription::Fields> &lists) {
  for (const auto &fields : lists)
    for (const std::string &f : fields)
      if (!Lower(f) || f.find(',') != std::string::npos)
        return false;
  return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  CPObjectDescription d;
  d.Parse(data, size, "fuzz.rdf");
  // Section names, and each key and value inside a section, must all come out lower case, whatever
  // case the input used.
  for (const auto &[name, section] : d.sections) {
    if (!Lower(name))
      __builtin_trap();
    for (const auto &[key, value] : section)
      if (!Lower(key) || !Lower(value))
        __builtin_trap();
  }
  // The single-string fields are checked for case too, and the list fields for both case and
  // separators.
  if (!CleanFields(d.sprites) || !CleanFields(d.lods) || !CleanFields(d.lights) || !CleanFields(d.lineKeyPoints) ||
      !CleanFields(d.particleSystems) || !Lower(d.lineColor) || !Lower(d.description) || !Lower(d.shadowTextures))
    __builtin_trap();
  return 0;
}
