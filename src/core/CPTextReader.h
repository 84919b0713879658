#pragma once

#include <cstddef>
#include <string>

// Walks a file image and hands out one meaningful line at a time: comments,
// block comments (whole lines) and blank lines skipped, lines trimmed, and
// "[name]" recognised as a section header.
class CPTextReader {
public:
  CPTextReader(const void *data, std::size_t size)
      : data_(static_cast<const char *>(data)), size_(size) {}

  bool ReadLine(std::string &line);
  bool IsValueLine() const { return valueLine_; }
  // Line feeds consumed so far.
  std::size_t LineCount() const { return lineCount_; }
  bool AtEnd() const { return pos_ >= size_; }

private:
  const char *data_;
  std::size_t size_;
  std::size_t pos_ = 0;
  std::size_t lineCount_ = 0;
  bool inBlockComment_ = false;
  bool valueLine_ = true;
};
