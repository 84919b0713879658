#pragma once

#include "platform/audio/PAudioBuffer.h"

#include <cstddef>
#include <memory>
#include <string>

// A WAVE file held in memory, decoded by libsndfile: PCM of any width and the
// compressed codings it reads. 8-bit PCM is served as stored (unsigned); every
// other coding as 16-bit signed samples.
class PWaveFile {
public:
  // Null when the bytes are not a RIFF WAVE file libsndfile can decode, or the
  // sound has more than two channels; `error` then says why.
  static std::unique_ptr<PWaveFile> Open(std::string bytes, std::string &error);
  ~PWaveFile();
  PWaveFile(const PWaveFile &) = delete;
  PWaveFile &operator=(const PWaveFile &) = delete;

  const PAudioFormat &GetFormat() const { return format_; }
  // Size of the decoded samples in bytes.
  std::size_t GetDataSize() const { return dataSize_; }

  // Copies up to `bytes` bytes from the current position, never past the end
  // of the data; returns how many were copied.
  std::size_t Read(void *out, std::size_t bytes);
  // Back to the start of the data.
  bool Reset();

private:
  PWaveFile() = default;

  struct Memory {
    std::string bytes;
    long long position = 0;
  };
  Memory memory_;
  void *file_ = nullptr; // SNDFILE
  PAudioFormat format_;
  std::size_t dataSize_ = 0;
  std::size_t position_ = 0;
  bool raw8_ = false;
};
