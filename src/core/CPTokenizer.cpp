#include "core/CPTokenizer.h"

#include "core/CPStringUtils.h"

CPTokenizer::CPTokenizer(std::string text, std::string delimiter, bool quoting)
    : text_(std::move(text)), delimiter_(std::move(delimiter)), quoting_(quoting) {
  Trim(text_);
}

bool CPTokenizer::NextToken(std::string &token) {
  token.clear();
  if (text_.empty() || pos_ >= text_.size())
    return false;
  const std::size_t n = text_.size();
  const std::size_t dn = delimiter_.size();
  bool inQuotes = false;
  std::size_t held = 0; // delimiter characters matched so far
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
          held = 0;
          goto done;
        }
        continue;
      }
      // The match broke: the held characters and this one are ordinary text.
      token.append(delimiter_, 0, held);
      held = 0;
      token.push_back(c);
      continue;
    }
    if (quoting_ && c == '"') {
      inQuotes = true;
      continue;
    }
    if (dn > 0 && c == delimiter_[0]) {
      if (dn == 1)
        goto done;
      held = 1;
      continue;
    }
    token.push_back(c);
  }
  token.append(delimiter_, 0, held);
done:
  if (token != " ")
    Trim(token);
  return true;
}
