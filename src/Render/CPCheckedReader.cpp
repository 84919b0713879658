/*
 * Guards reads of a binary file against truncated data and against counts that do not fit. Every
 * read first asks Need, which fails through Fail, and after the first failure every read refuses
 * without touching the file.
 */
#include "Render/CPCheckedReader.h"

#include "core/CPLog.h"

#include <cstring>
#include <vector>

// Only the first failure is recorded and logged, together with the read position. It always
// returns false, so callers can return its result directly.
bool CPCheckedReader::Fail(const std::string &message) {
  if (!failed_) {
    failed_ = true;
    error_ = message;
    GetLog().Print(0, "%s: %s at byte %zu\n", file_.Path().c_str(), message.c_str(), file_.Tell());
  }
  return false;
}

bool CPCheckedReader::Need(std::size_t n, const char *what) {
  if (failed_)
    return false;
  if (n > file_.Remaining())
    return Fail(std::string("truncated ") + what);
  return true;
}

std::int64_t CPCheckedReader::Count(std::size_t elementSize, const char *what) {
  if (!Need(4, what))
    return -1;
  std::int32_t n = file_.ReadInt();
  if (n < 0) {
    Fail(std::string("negative count of ") + what);
    return -1;
  }
  // The product is formed in 64 bits so that a large count cannot wrap, and an elementSize of 0
  // skips the check. For example, 3 elements of 8 bytes with 20 bytes left fails.
  if (elementSize > 0 && static_cast<std::uint64_t>(n) * elementSize > file_.Remaining()) {
    Fail(std::string("count of ") + what + " (" + std::to_string(n) + ") larger than the file");
    return -1;
  }
  return n;
}

bool CPCheckedReader::Read(void *destination, std::size_t n, const char *what) {
  if (!Need(n, what))
    return false;
  file_.ReadBytes(destination, n);
  return true;
}

std::int32_t CPCheckedReader::Int(const char *what) { return Need(4, what) ? file_.ReadInt() : 0; }

float CPCheckedReader::Float(const char *what) { return Need(4, what) ? file_.ReadFloat() : 0.0f; }

bool CPCheckedReader::String(std::string &value, const char *what) {
  value.clear();
  std::int64_t n = Count(1, what);
  // A zero length succeeds with an empty value, while a negative or oversized length fails.
  if (n <= 0)
    return n == 0;
  std::vector<char> bytes(static_cast<std::size_t>(n));
  file_.ReadBytes(bytes.data(), bytes.size());
  // The text stops at the first NUL, but all n bytes are consumed.
  value.assign(bytes.data(), strnlen(bytes.data(), bytes.size()));
  return true;
}

bool CPCheckedReader::FixedText(std::string &value, std::size_t size, const char *what) {
  value.clear();
  if (!Need(size, what))
    return false;
  const char *start = reinterpret_cast<const char *>(file_.Data()) + file_.Tell();
  value.assign(start, strnlen(start, size));
  // Advances by the full field size, whatever the length of the text.
  file_.Seek(file_.Tell() + size);
  return true;
}
