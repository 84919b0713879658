#include "core/CPTokenizer.h"

#include "core/CPStringUtils.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// First position in [p, p + n) holding a or b, or n. Tokens are short, so this
// beats two memchr calls.
inline std::size_t FindEither(const char *p, std::size_t n, char a, char b) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i va = _mm_set1_epi8(a), vb = _mm_set1_epi8(b);
  for (; i + 16 <= n; i += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
    unsigned m = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, va), _mm_cmpeq_epi8(v, vb))));
    if (m)
      return i + static_cast<std::size_t>(__builtin_ctz(m));
  }
#endif
  for (; i < n; ++i)
    if (p[i] == a || p[i] == b)
      return i;
  return n;
}

} // namespace

CPTokenizer::CPTokenizer(const std::string &text, std::string_view delimiter, bool quoting)
    : text_(text), quoting_(quoting) {
  Init(delimiter);
}

CPTokenizer::CPTokenizer(std::string &&text, std::string_view delimiter, bool quoting)
    : owned_(std::move(text)), text_(owned_), quoting_(quoting) {
  Init(delimiter);
}

void CPTokenizer::Init(std::string_view delimiter) {
  if (delimiter.size() <= sizeof shortDelimiter_) {
    std::memcpy(shortDelimiter_, delimiter.data(), delimiter.size());
    delimiter_ = std::string_view(shortDelimiter_, delimiter.size());
  } else {
    longDelimiter_.assign(delimiter);
    delimiter_ = longDelimiter_;
  }
  std::size_t b = 0, e = text_.size();
  while (e > 0 && IsSpace(text_[e - 1]))
    --e;
  while (b < e && IsSpace(text_[b]))
    ++b;
  text_ = text_.substr(b, e - b);
}

// A token that is exactly one space stays; any other is trimmed.
void CPTokenizer::Finish(std::string &token) {
  if (token != " ")
    Trim(token);
}

bool CPTokenizer::NextToken(std::string &token) {
  // Splitting a string into itself: take a copy before the token overwrites it.
  if (owned_.empty() && !text_.empty() && text_.data() >= token.data() &&
      text_.data() < token.data() + token.capacity() + 1) {
    owned_.assign(text_);
    text_ = owned_;
  }
  token.clear();
  if (text_.empty() || pos_ >= text_.size())
    return false;
  if (delimiter_.size() != 1)
    return NextGeneral(token);

  // One-character delimiter: copy whole runs between delimiters and quotes.
  const char d = delimiter_[0];
  const char *p = text_.data();
  const std::size_t n = text_.size();
  for (;;) {
    const char *start = p + pos_;
    std::size_t left = n - pos_;
    std::size_t run = FindEither(start, left, d, quoting_ ? '"' : d);
    const bool isQuote = run < left && start[run] == '"' && quoting_;
    const char *hit = (run < left && !isQuote) ? start + run : nullptr;
    const char *quote = isQuote ? start + run : nullptr;
    if (!quote) {
      if (token.empty()) {
        // Trim by range: no copy of the surrounding whitespace.
        std::size_t b = 0, e = run;
        if (!(run == 1 && start[0] == ' ')) {
          while (e > 0 && IsSpace(start[e - 1]))
            --e;
          while (b < e && IsSpace(start[b]))
            ++b;
        }
        token.assign(start + b, e - b);
        pos_ += hit ? run + 1 : run;
        return true;
      }
      token.append(start, run);
      pos_ += hit ? run + 1 : run;
      Finish(token);
      return true;
    }
    // Text up to the quote, then the quoted group.
    std::size_t before = static_cast<std::size_t>(quote - start);
    token.append(start, before);
    pos_ += before + 1;
    for (;;) {
      if (pos_ >= n) {
        Finish(token);
        return true;
      }
      const char *qs = p + pos_;
      const char *close = static_cast<const char *>(std::memchr(qs, '"', n - pos_));
      if (!close) {
        token.append(qs, n - pos_);
        pos_ = n;
        Finish(token);
        return true;
      }
      token.append(qs, static_cast<std::size_t>(close - qs));
      pos_ = static_cast<std::size_t>(close - p) + 1;
      if (pos_ < n && p[pos_] == '"') {
        token.push_back('"');
        ++pos_;
        continue;
      }
      break; // quotes closed
    }
    if (pos_ >= n) {
      Finish(token);
      return true;
    }
  }
}

// Any delimiter length: characters matching the delimiter are held back until
// it is complete; a character that breaks the match releases them and is then
// taken as ordinary text.
bool CPTokenizer::NextGeneral(std::string &token) {
  const std::size_t n = text_.size();
  const std::size_t dn = delimiter_.size();
  bool inQuotes = false;
  std::size_t held = 0;
  while (pos_ < n) {
    char c = text_[pos_++];
    if (inQuotes) {
      if (c == '"') {
        if (pos_ < n && text_[pos_] == '"') {
          token.push_back('"');
          ++pos_;
        } else {
          inQuotes = false;
        }
      } else {
        token.push_back(c);
      }
      continue;
    }
    if (held > 0) {
      if (c == delimiter_[held]) {
        if (++held == dn) {
          Finish(token);
          return true;
        }
        continue;
      }
      token.append(delimiter_.data(), held);
      held = 0;
      token.push_back(c);
      continue;
    }
    if (quoting_ && c == '"') {
      inQuotes = true;
      continue;
    }
    if (dn > 0 && c == delimiter_[0]) {
      if (dn == 1) {
        Finish(token);
        return true;
      }
      held = 1;
      continue;
    }
    token.push_back(c);
  }
  token.append(delimiter_.data(), held);
  Finish(token);
  return true;
}
