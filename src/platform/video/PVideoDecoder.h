#pragma once

#include <cstdint>
#include <memory>
#include <string>

class PMediaInput;
struct SwsContext;

// The pictures of a video file (AVI and whatever else FFmpeg reads), one
// after the other, converted to the pixels of a texture.
class PVideoDecoder {
public:
  enum class Pixels {
    Bgrx32, // bytes B, G, R, 255
    Rgb565, // 16-bit little-endian words: red in the top 5 bits
  };

  enum class Status {
    Frame,   // a new picture is ready
    End,     // the data ended where the file said it would
    Damaged, // a read failed, or the file ended before its last picture
  };

  // Null with the reason in `why` when the file cannot be opened, has no
  // picture, or its first picture cannot be decoded.
  static std::unique_ptr<PVideoDecoder> Open(const std::string &path, std::string &why);
  ~PVideoDecoder();
  PVideoDecoder(const PVideoDecoder &) = delete;
  PVideoDecoder &operator=(const PVideoDecoder &) = delete;

  int GetWidth() const { return width_; }
  int GetHeight() const { return height_; }
  // Seconds each picture stays on screen, from the stream's rate.
  double GetFrameDuration() const { return frameDuration_; }
  // Whether the file has a sound stream too.
  bool HasSound() const { return hasSound_; }

  // Decodes the next picture; `time` receives its time in seconds from the
  // first picture. The first call after Open or Rewind gives the first picture.
  Status Next(double *time);
  // Pictures given by Next since the start.
  std::int64_t FrameCount() const { return frames_; }
  // Back to the first picture; false when the file cannot seek.
  bool Rewind();

  // The current picture into `dst`: GetHeight rows of GetWidth pixels, rows
  // `pitch` bytes apart, top row first.
  bool CopyFrame(std::uint8_t *dst, int pitch, Pixels pixels = Pixels::Bgrx32);

private:
  PVideoDecoder();
  Status Decode(double *time);

  std::unique_ptr<PMediaInput> input_;
  SwsContext *scaler_ = nullptr;
  int width_ = 0, height_ = 0;
  double frameDuration_ = 1.0 / 25.0;
  double timeBase_ = 0.0;
  std::int64_t expected_ = 0; // pictures the file announces, 0 when it does not say
  std::int64_t frames_ = 0;
  double start_ = 0.0;
  bool hasSound_ = false;
  bool held_ = false; // Open decoded the first picture already
  double heldTime_ = 0.0;
};
