#pragma once

#include "core/CPResult.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Reads a whole file into memory (from disk, else from a registered package),
// optionally unscrambling it, then serves typed little-endian reads. Reads
// past the end stop at the end and give zeros.
// Opens a file of the file system (a resolved path) for reading when it is a
// regular file, checked on the opened descriptor; a folder, FIFO or device is
// refused, and opening a FIFO never blocks. -1 with the reason in `why`
// otherwise; `why` is empty when the file does not exist.
int OpenRegularFile(const std::string &path, std::string &why);

class CPFileReader {
public:
  CPFileReader(const std::string &path, bool scrambled);

  HRESULT Load();
  // Serves bytes already in memory as the file's image, cursor at the start.
  void SetImage(std::string image) {
    image_ = std::move(image);
    cursor_ = 0;
  }

  const std::uint8_t *Data() const { return reinterpret_cast<const std::uint8_t *>(image_.data()); }
  std::size_t Size() const { return image_.size(); }
  const std::string &Path() const { return path_; }

  // Copies n bytes from the cursor; bytes past the end are zero. Returns the
  // number of bytes that came from the image.
  std::size_t ReadBytes(void *destination, std::size_t n);
  std::int32_t ReadInt();
  std::uint32_t ReadUInt();
  std::int16_t ReadShort();
  std::uint16_t ReadWord();
  std::uint8_t ReadByte();
  float ReadFloat();
  // A 32-bit length n, then n bytes; the string stops at the first NUL.
  std::string ReadString();

  std::size_t Tell() const { return cursor_; }
  void Seek(std::size_t offset) { cursor_ = offset < image_.size() ? offset : image_.size(); }
  std::size_t Remaining() const { return image_.size() - cursor_; }
  bool AtEnd() const { return cursor_ >= image_.size(); }

private:
  std::string originalPath_;
  std::string path_; // lower case, as packages index it
  bool scrambled_;
  std::string image_;
  std::size_t cursor_ = 0;
};
