#pragma once

#include <cstdint>
#include <string>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;

// One stream of a media file read with FFmpeg and decoded frame by frame:
// the sound of music and videos, and the pictures of videos.
class PMediaInput {
public:
  PMediaInput() = default;
  ~PMediaInput();
  PMediaInput(const PMediaInput &) = delete;
  PMediaInput &operator=(const PMediaInput &) = delete;

  // The best stream of that kind (an AVMediaType). False with the reason in
  // `error` ("cannot be opened", "has no sound", ...).
  bool Open(const std::string &path, int mediaType, std::string &error);

  // The next decoded frame of the stream, in Frame(); false at the end of
  // the data. Packets the decoder refuses are skipped.
  bool Next();
  // Back to the first frame; false when the file cannot seek.
  bool Rewind();

  AVFrame *Frame() const { return frame_; }
  AVCodecContext *Codec() const { return codec_; }
  AVStream *Stream() const;
  // Whether the file holds a stream of that kind besides the one opened.
  bool HasStream(int mediaType) const;
  // The stream's packets read since the start; the file stopped with a read
  // error (not at a clean end).
  std::int64_t PacketsRead() const { return packets_; }
  bool ReadFailed() const { return readFailed_; }

private:
  AVFormatContext *format_ = nullptr;
  AVCodecContext *codec_ = nullptr;
  AVFrame *frame_ = nullptr;
  AVPacket *packet_ = nullptr;
  int stream_ = -1;
  std::int64_t packets_ = 0;
  bool draining_ = false;
  bool readFailed_ = false;
};
