// Lines and tokens from arbitrary bytes: the first byte picks the delimiter
// and quoting, the rest is the file image.
#include "core/CPTextReader.h"
#include "core/CPTokenizer.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size == 0)
    return 0;
  static const char *const delimiters[] = {"=", ",", "::", "<>", " ", ";;;"};
  const std::uint8_t mode = data[0];
  const std::string delimiter = delimiters[mode % 6];
  const bool quoting = (mode & 0x80) != 0;
  CPTextReader reader(data + 1, size - 1);
  std::string line, token;
  std::size_t guard = 0;
  while (guard++ <= size + 1) {
    bool got = reader.ReadLine(line);
    if (!got && reader.AtEnd())
      break;
    CPTokenizer tokens(line, delimiter, quoting);
    std::size_t count = 0;
    while (tokens.NextToken(token))
      if (++count > line.size() + 1)
        __builtin_trap(); // every token consumes at least one character
  }
  if (guard > size + 2)
    __builtin_trap(); // every line consumes at least one byte
  return 0;
}
