// Video files are outside input: any bytes either open as a video whose
// pictures fit the size it announced, or are refused.
#include "platform/video/PVideoDecoder.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  static const std::string path = "/tmp/velbrook-fuzz-video-" + std::to_string(::getpid()) + ".avi";
  std::FILE *f = std::fopen(path.c_str(), "wb");
  if (!f)
    return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  std::string why;
  auto video = PVideoDecoder::Open(path, why);
  if (!video)
    return 0;
  if (video->GetWidth() <= 0 || video->GetHeight() <= 0 || video->GetWidth() > 4096 || video->GetHeight() > 4096)
    std::abort();
  const int pitch = video->GetWidth() * 4;
  std::vector<std::uint8_t> picture(static_cast<std::size_t>(pitch) * video->GetHeight());
  double time = 0;
  // The second pass converts to the 16-bit texture format.
  for (int pass = 0; pass < 2; ++pass) {
    const auto pixels = pass ? PVideoDecoder::Pixels::Rgb565 : PVideoDecoder::Pixels::Bgrx32;
    for (int i = 0; i < 8 && video->Next(&time) == PVideoDecoder::Status::Frame; ++i)
      video->CopyFrame(picture.data(), pitch, pixels);
    video->Rewind();
  }
  return 0;
}
