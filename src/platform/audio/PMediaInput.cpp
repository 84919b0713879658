/*
 * Pulls decoded frames of one chosen stream from a media file through libavformat and libavcodec.
 * Open finds the best stream of the requested type and opens its decoder. Next then alternates
 * receiving frames with reading packets, sending only that stream's packets, until a frame comes
 * out or the decoder has drained. Rewind seeks back and flushes the decoder so Next can start
 * again. draining_, readFailed_ and packets_ carry state between these calls.
 */
#include "platform/audio/PMediaInput.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

// Each of these frees accepts a null pointer, so an input whose Open stopped partway is torn down
// the same way.
PMediaInput::~PMediaInput() {
  av_frame_free(&frame_);
  av_packet_free(&packet_);
  avcodec_free_context(&codec_);
  avformat_close_input(&format_);
}

bool PMediaInput::Open(const std::string &path, int mediaType, std::string &error) {
  // Damaged files are reported once, through our log, not per packet.
  av_log_set_level(AV_LOG_QUIET);
  const auto type = static_cast<AVMediaType>(mediaType);
  if (avformat_open_input(&format_, path.c_str(), nullptr, nullptr) < 0) {
    error = "cannot be opened";
    return false;
  }
  if (avformat_find_stream_info(format_, nullptr) < 0) {
    error = "has no readable streams";
    return false;
  }
  const AVCodec *decoder = nullptr;
  // Also yields the decoder for the chosen stream, which builds the codec context below.
  stream_ = av_find_best_stream(format_, type, -1, -1, &decoder, 0);
  const char *what = type == AVMEDIA_TYPE_AUDIO ? "sound" : "picture";
  if (stream_ < 0 || !decoder) {
    error = std::string("has no ") + what;
    return false;
  }
  codec_ = avcodec_alloc_context3(decoder);
  if (!codec_ || avcodec_parameters_to_context(codec_, format_->streams[stream_]->codecpar) < 0 ||
      avcodec_open2(codec_, decoder, nullptr) < 0) {
    error = std::string(what) + " cannot be decoded";
    return false;
  }
  frame_ = av_frame_alloc();
  packet_ = av_packet_alloc();
  if (!frame_ || !packet_) {
    error = "is out of memory";
    return false;
  }
  return true;
}

AVStream *PMediaInput::Stream() const { return format_ && stream_ >= 0 ? format_->streams[stream_] : nullptr; }

bool PMediaInput::HasStream(int mediaType) const {
  return format_ && av_find_best_stream(format_, static_cast<AVMediaType>(mediaType), -1, -1, nullptr, 0) >= 0;
}

bool PMediaInput::Next() {
  // Drops the previous frame's data before the decoder reuses frame_, so callers must finish with
  // Frame() before calling Next again.
  av_frame_unref(frame_);
  for (;;) {
    int rc = avcodec_receive_frame(codec_, frame_);
    if (rc == 0)
      return true;
    // Once draining, any result other than a frame means no more will come, so the loop ends
    // instead of reading past the end.
    if (rc == AVERROR_EOF || draining_)
      return false;
    // The decoder wants input.
    int read = av_read_frame(format_, packet_);
    if (read < 0) {
      // A clean end of file leaves readFailed_ false and any other read error sets it; both start
      // draining with a null packet so the decoder returns what it still holds.
      readFailed_ = read != AVERROR_EOF;
      avcodec_send_packet(codec_, nullptr);
      draining_ = true;
      continue;
    }
    if (packet_->stream_index == stream_) {
      ++packets_;
      avcodec_send_packet(codec_, packet_); // a damaged packet is skipped
    }
    // Packets of other streams are read and dropped.
    av_packet_unref(packet_);
  }
}

bool PMediaInput::Rewind() {
  // Tries a backward seek on the stream to timestamp 0, then a file-level seek to 0.
  if (av_seek_frame(format_, stream_, 0, AVSEEK_FLAG_BACKWARD) < 0 &&
      avformat_seek_file(format_, -1, INT64_MIN, 0, 0, 0) < 0)
    return false;
  // Flushing discards frames decoded before the seek, and clearing draining_ lets Next read
  // packets again after an end was reached.
  avcodec_flush_buffers(codec_);
  draining_ = false;
  readFailed_ = false;
  packets_ = 0;
  return true;
}
