/*
 * Splits a file image into trimmed lines, skipping comments and blank lines. ScanLine finds each
 * line's end and whether the line holds a comment character; ReadLine decides what to keep and
 * marks section headers.
 */
#include "core/CPTextReader.h"

#include "core/CPStringUtils.h"

#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Length of the line at p (up to the first LF or NUL, or n), and whether a
// '/' or '*' occurs in it: comments are only looked for in lines that have one.
std::size_t ScanLine(const char *p, std::size_t n, bool &special) {
  std::size_t i = 0;
  unsigned seen = 0;
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n'), nul = _mm_setzero_si128();
  const __m128i slash = _mm_set1_epi8('/'), star = _mm_set1_epi8('*');
  for (; i + 16 <= n; i += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
    unsigned end = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, nul))));
    unsigned mark = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, slash), _mm_cmpeq_epi8(v, star))));
    if (end) {
      unsigned first = static_cast<unsigned>(__builtin_ctz(end));
      // Only marks before the terminator count: with the line feed at byte 3, the mask (1<<3)-1
      // keeps bytes 0 to 2.
      seen |= mark & ((1u << first) - 1u);
      special = seen != 0;
      return i + first;
    }
    seen |= mark;
  }
#endif
  // Handles a tail shorter than 16 bytes, or the whole line when SSE2 is absent.
  for (; i < n; ++i) {
    char c = p[i];
    if (c == '\n' || c == '\0')
      break;
    if (c == '/' || c == '*')
      seen = 1;
  }
  special = seen != 0;
  return i;
}

bool Contains(std::string_view s, const char *pair) { return s.find(pair) != std::string_view::npos; }

} // namespace

bool CPTextReader::ReadLine(std::string &line) {
  for (;;) {
    std::string_view raw;
    if (pos_ < size_) {
      bool special = false;
      const char *start = data_ + pos_;
      std::size_t len = ScanLine(start, size_ - pos_, special);
      raw = std::string_view(start, len);
      pos_ += len;
      // The terminator is stepped over. A NUL ends a line just as a line feed does, but is not
      // counted.
      if (pos_ < size_) {
        if (data_[pos_] == '\n')
          ++lineCount_;
        ++pos_;
      }
      bool discard = false;
      if (special) {
        // "//" discards the line before "/*" is looked for, so "// /*" opens nothing.
        discard = Contains(raw, "//");
        if (!discard) {
          if (Contains(raw, "/*"))
            inBlockComment_ = true;
          if (Contains(raw, "*/")) {
            inBlockComment_ = false;
            discard = true;
          }
        }
      }
      if (discard || inBlockComment_)
        raw = {};
    }
    std::size_t b = 0, e = raw.size();
    while (e > 0 && IsSpace(raw[e - 1]))
      --e;
    while (b < e && IsSpace(raw[b]))
      ++b;
    // Blank and dropped lines are passed over until the image ends; at the end, the empty line is
    // kept and false is returned.
    if (b == e && pos_ < size_)
      continue;
    line.assign(raw.data() + b, e - b);
    break;
  }
  // A header "[Video]" becomes "Video", while "[]" becomes empty and returns false, just like the
  // end of the file.
  if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
    line.assign(line, 1, line.size() - 2);
    valueLine_ = false;
  } else {
    valueLine_ = true;
  }
  return !line.empty();
}
