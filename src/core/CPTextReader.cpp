#include "core/CPTextReader.h"

#include "core/CPStringUtils.h"

#include <cstring>

bool CPTextReader::ReadLine(std::string &line) {
  line.clear();
  for (;;) {
    line.clear();
    if (pos_ < size_) {
      const char *start = data_ + pos_;
      std::size_t left = size_ - pos_;
      const char *nl = static_cast<const char *>(std::memchr(start, '\n', left));
      std::size_t len = nl ? static_cast<std::size_t>(nl - start) : left;
      const char *nul = static_cast<const char *>(std::memchr(start, '\0', len));
      bool endsAtNul = nul != nullptr;
      if (endsAtNul)
        len = static_cast<std::size_t>(nul - start);
      line.assign(start, len);
      pos_ += len;
      if (pos_ < size_) {
        if (!endsAtNul)
          ++lineCount_;
        ++pos_;
      }
    }
    if (line.find("//") != std::string::npos)
      line.clear();
    if (line.find("/*") != std::string::npos)
      inBlockComment_ = true;
    if (line.find("*/") != std::string::npos) {
      inBlockComment_ = false;
      line.clear();
    }
    if (inBlockComment_)
      line.clear();
    Trim(line);
    if (line.empty() && pos_ < size_)
      continue;
    break;
  }
  if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
    line.assign(line, 1, line.size() - 2);
    valueLine_ = false;
  } else {
    valueLine_ = true;
  }
  return !line.empty();
}
