// WAVE files are outside input: any bytes either open as a sound whose reads
// stay inside its data, or are refused.
#include "platform/audio/PWaveFile.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  std::string error;
  auto wave = PWaveFile::Open(std::string(reinterpret_cast<const char *>(data), size), error);
  if (!wave)
    return 0;
  std::vector<std::uint8_t> buffer(4096);
  std::size_t total = 0;
  for (int pass = 0; pass < 2; ++pass) {
    wave->Reset();
    total = 0;
    while (std::size_t n = wave->Read(buffer.data(), buffer.size())) {
      if (n > buffer.size())
        std::abort();
      total += n;
    }
    if (total > wave->GetDataSize())
      std::abort();
  }
  return 0;
}
