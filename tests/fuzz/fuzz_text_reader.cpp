// Lines and tokens from arbitrary bytes: the first byte picks the delimiter
// and quoting, the rest is the file image. Every line is also split by a
// plain character-by-character reference, and the two must agree.
#include "core/CPStringUtils.h"
#include "core/CPTextReader.h"
#include "core/CPTokenizer.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Reference(std::string text, const std::string &delim, bool quoting) {
  Trim(text);
  std::vector<std::string> out;
  std::size_t pos = 0;
  while (!text.empty() && pos < text.size()) {
    std::string token;
    bool inQuotes = false;
    std::size_t held = 0;
    bool ended = false;
    while (pos < text.size() && !ended) {
      char c = text[pos++];
      if (inQuotes) {
        if (c == '"') {
          if (pos < text.size() && text[pos] == '"') {
            token += '"';
            ++pos;
          } else {
            inQuotes = false;
          }
        } else {
          token += c;
        }
      } else if (held > 0) {
        if (c == delim[held]) {
          if (++held == delim.size()) {
            held = 0;
            ended = true;
          }
        } else {
          token.append(delim, 0, held);
          held = 0;
          token += c;
        }
      } else if (quoting && c == '"') {
        inQuotes = true;
      } else if (c == delim[0]) {
        if (delim.size() == 1)
          ended = true;
        else
          held = 1;
      } else {
        token += c;
      }
    }
    token.append(delim, 0, held);
    if (token != " ")
      Trim(token);
    out.push_back(token);
  }
  return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size == 0)
    return 0;
  static const char *const delimiters[] = {"=", ",", "::", "<>", " ", ";;;", "\""};
  const std::uint8_t mode = data[0];
  const std::string delimiter = delimiters[mode % 7];
  const bool quoting = (mode & 0x80) != 0;
  CPTextReader reader(data + 1, size - 1);
  std::string line, token;
  std::size_t guard = 0;
  while (guard++ <= size + 1) {
    bool got = reader.ReadLine(line);
    if (!got && reader.AtEnd())
      break;
    CPTokenizer tokens(line, delimiter, quoting);
    std::vector<std::string> split;
    while (tokens.NextToken(token)) {
      split.push_back(token);
      if (split.size() > line.size() + 1)
        __builtin_trap(); // every token consumes at least one character
    }
    if (split != Reference(line, delimiter, quoting))
      __builtin_trap();
  }
  if (guard > size + 2)
    __builtin_trap(); // every line consumes at least one byte
  return 0;
}
