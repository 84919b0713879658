#pragma once

#include "core/CPFileReader.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Reads of a binary data file whose counts come from the file itself: a count
// that promises more bytes than are left fails the read instead of reading
// zeros past the end. The first failure is kept and written to the log once,
// naming the file.
class CPCheckedReader {
public:
  explicit CPCheckedReader(CPFileReader &file) : file_(file) {}

  CPFileReader &File() { return file_; }
  bool Failed() const { return failed_; }
  const std::string &Error() const { return error_; }

  // False (and failed) when fewer than n bytes are left.
  bool Need(std::size_t n, const char *what);
  // An int32 count of elements of at least elementSize bytes each; -1 (and
  // failed) when it is negative or larger than the bytes left allow.
  std::int64_t Count(std::size_t elementSize, const char *what);
  // Raw bytes, all or nothing.
  bool Read(void *destination, std::size_t n, const char *what);
  std::int32_t Int(const char *what);
  float Float(const char *what);
  // A 32-bit length, then that many bytes (the text stops at a NUL).
  bool String(std::string &value, const char *what);
  // A fixed-size text field, NUL-terminated when shorter.
  bool FixedText(std::string &value, std::size_t size, const char *what);

  bool Fail(const std::string &message);

private:
  CPFileReader &file_;
  bool failed_ = false;
  std::string error_;
};
