#pragma once

#include "core/CPResult.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Builds a file in memory, then writes it whole: to a temporary file beside
// the target (the target's name, kTemporaryMark and six characters), renamed
// over it, so a crash leaves the old file or the new one. Temporaries that a
// writer killed before its rename left behind go at the target's next save.
class CPFileWriter {
public:
  static constexpr const char *kTemporaryMark = ".tmp";

  CPFileWriter(const std::string &path, bool scrambled) : path_(path), scrambled_(scrambled) {}

  void Write(const void *bytes, std::size_t n);
  void WriteInt(std::int32_t value);
  void WriteUInt(std::uint32_t value);
  void WriteShort(std::int16_t value);
  void WriteByte(std::uint8_t value);
  void WriteFloat(float value);
  // A 32-bit length, then the bytes, no NUL.
  void WriteString(const std::string &value);

  const std::vector<std::uint8_t> &Buffer() const { return buffer_; }

  // S_OK, or E_FAIL with the target untouched.
  HRESULT Save() const;

private:
  std::string path_;
  bool scrambled_;
  std::vector<std::uint8_t> buffer_;
};
