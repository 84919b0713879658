#pragma once

#include <cstdint>
#include <memory>
#include <string>

// Encodes frames into a video file with FFmpeg; the container comes from the
// file name's ending (.mp4, .mkv, .avi, ...), the codec is the container's
// usual one (H.264 for .mp4 and .mkv when present), else MPEG-4.
class PVideoWriter {
public:
  // Null with the reason in `why` when the file cannot be made.
  static std::unique_ptr<PVideoWriter> Open(const std::string &path, int width, int height, int framesPerSecond,
                                            std::string &why);
  ~PVideoWriter();
  PVideoWriter(const PVideoWriter &) = delete;
  PVideoWriter &operator=(const PVideoWriter &) = delete;

  // One frame: RGBA rows top-down at the size given to Open.
  bool AddFrame(const std::uint8_t *rgba, std::string &why);
  // Flushes the encoder and finishes the file; the destructor does it too.
  bool Close(std::string &why);
  std::int64_t FrameCount() const;
  const char *CodecName() const;

private:
  struct State;
  explicit PVideoWriter(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};
