/*
 * ASCII-only string helpers that edit in place or test characters one at a time.
 */
#include "core/CPStringUtils.h"

void Trim(std::string &s) {
  std::size_t end = s.size();
  while (end > 0 && IsSpace(s[end - 1]))
    --end;
  std::size_t begin = 0;
  while (begin < end && IsSpace(s[begin]))
    ++begin;
  // With nothing to strip at the front, shrinking the size is enough; "  ab \n", by contrast, is
  // rebuilt as "ab".
  if (begin == 0) {
    s.resize(end);
    return;
  }
  s.assign(s, begin, end - begin);
}

void ToLower(std::string &s) {
  // Bytes outside A to Z, including any above 127, are left unchanged.
  for (char &c : s)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
}

void ToUpper(std::string &s) {
  for (char &c : s)
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
}

std::string Lowered(std::string s) {
  ToLower(s);
  return s;
}

bool IsNumber(std::string_view s) {
  for (char c : s)
    if (!(c == '-' || c == '.' || (c >= '0' && c <= '9')))
      return false;
  return true;
}

bool IsInteger(std::string_view s) {
  for (char c : s)
    if (!(c == '-' || (c >= '0' && c <= '9')))
      return false;
  return true;
}
