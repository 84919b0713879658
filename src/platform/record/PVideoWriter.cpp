/*
 * Writes RGBA frames into a video file through FFmpeg's libraries. Open picks the container from
 * the file name, uses the container's default video encoder or falls back to MPEG-4, and writes
 * the header. Each AddFrame converts one picture to YUV 4:2:0 with swscale and passes it to
 * Encode, which hands every ready packet to the muxer. Close drains the encoder and writes the
 * trailer, and the destructor calls Close, so the file is finished even without an explicit call.
 * Calls go Open, then AddFrame any number of times, then Close.
 */
#include "platform/record/PVideoWriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace {

// Turns an FFmpeg error code into text, prefixed by what was being done.
std::string Error(const char *what, int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return std::string(what) + ": " + text;
}

} // namespace

struct PVideoWriter::State {
  AVFormatContext *format = nullptr;
  AVCodecContext *codec = nullptr;
  AVStream *stream = nullptr;
  SwsContext *scaler = nullptr;
  AVFrame *frame = nullptr;
  AVPacket *packet = nullptr;
  int width = 0, height = 0;
  std::int64_t frames = 0;
  bool headerWritten = false;
  bool closed = false;

  // Frees whatever Open managed to build, so each early return in Open cleans up just by dropping
  // the State.
  ~State() {
    av_packet_free(&packet);
    av_frame_free(&frame);
    sws_freeContext(scaler);
    avcodec_free_context(&codec);
    if (format) {
      if (format->pb)
        avio_closep(&format->pb);
      avformat_free_context(format);
    }
  }

  // Hands what the encoder has ready to the file; `frame` null drains it.
  bool Encode(AVFrame *input, std::string &why) {
    // Each frame sent can yield zero or more packets. The loop ends on EAGAIN when the encoder
    // needs more input, or on EOF when a drain has finished; both count as success.
    int r = avcodec_send_frame(codec, input);
    if (r < 0)
      return why = Error("encoding a frame", r), false;
    while ((r = avcodec_receive_packet(codec, packet)) >= 0) {
      // The encoder counts time in frames (1/fps), but the muxer may choose another stream time
      // base when the header is written, so timestamps are converted.
      av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
      packet->stream_index = stream->index;
      r = av_interleaved_write_frame(format, packet);
      if (r < 0)
        return why = Error("writing the video", r), false;
    }
    return r == AVERROR(EAGAIN) || r == AVERROR_EOF ? true : (why = Error("encoding a frame", r), false);
  }
};

PVideoWriter::PVideoWriter(std::unique_ptr<State> state) : state_(std::move(state)) {}

PVideoWriter::~PVideoWriter() {
  std::string why;
  Close(why);
}

std::unique_ptr<PVideoWriter> PVideoWriter::Open(const std::string &path, int width, int height,
                                                 int framesPerSecond, std::string &why) {
  if (width < 2 || height < 2 || framesPerSecond < 1) {
    why = "no frames of that size or rate";
    return nullptr;
  }
  av_log_set_level(AV_LOG_ERROR);
  auto s = std::make_unique<State>();
  // 4:2:0 pictures have even sides; an odd last row or column is left out.
  s->width = width & ~1;
  s->height = height & ~1;
  int r = avformat_alloc_output_context2(&s->format, nullptr, nullptr, path.c_str());
  if (r < 0 || !s->format) {
    why = "no video container for the file name " + path + " (use .mp4, .mkv or .avi)";
    return nullptr;
  }
  const AVCodec *encoder = avcodec_find_encoder(s->format->oformat->video_codec);
  if (!encoder)
    encoder = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
  if (!encoder) {
    why = "no video encoder";
    return nullptr;
  }
  s->stream = avformat_new_stream(s->format, nullptr);
  s->codec = avcodec_alloc_context3(encoder);
  s->frame = av_frame_alloc();
  s->packet = av_packet_alloc();
  if (!s->stream || !s->codec || !s->frame || !s->packet) {
    why = "out of memory";
    return nullptr;
  }
  s->codec->width = s->width;
  s->codec->height = s->height;
  s->codec->time_base = AVRational{1, framesPerSecond};
  s->codec->framerate = AVRational{framesPerSecond, 1};
  s->codec->pix_fmt = AV_PIX_FMT_YUV420P;
  // One keyframe per second of video.
  s->codec->gop_size = framesPerSecond;
  s->codec->bit_rate = 4000000;
  if (encoder->id == AV_CODEC_ID_H264) {
    av_opt_set(s->codec->priv_data, "preset", "veryfast", 0);
    av_opt_set(s->codec->priv_data, "crf", "20", 0);
  }
  // Containers that set this flag, such as MP4, want the codec headers once in the file header
  // rather than with each keyframe.
  if (s->format->oformat->flags & AVFMT_GLOBALHEADER)
    s->codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if ((r = avcodec_open2(s->codec, encoder, nullptr)) < 0) {
    why = Error("opening the encoder", r);
    return nullptr;
  }
  s->stream->time_base = s->codec->time_base;
  if ((r = avcodec_parameters_from_context(s->stream->codecpar, s->codec)) < 0) {
    why = Error("setting up the stream", r);
    return nullptr;
  }
  s->frame->format = AV_PIX_FMT_YUV420P;
  s->frame->width = s->width;
  s->frame->height = s->height;
  if ((r = av_frame_get_buffer(s->frame, 0)) < 0) {
    why = Error("making a picture", r);
    return nullptr;
  }
  s->scaler = sws_getContext(s->width, s->height, AV_PIX_FMT_RGBA, s->width, s->height, AV_PIX_FMT_YUV420P,
                             SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!s->scaler) {
    why = "no colour conversion to YUV 4:2:0";
    return nullptr;
  }
  if (!(s->format->oformat->flags & AVFMT_NOFILE) &&
      (r = avio_open(&s->format->pb, path.c_str(), AVIO_FLAG_WRITE)) < 0) {
    why = Error(("cannot write " + path).c_str(), r);
    return nullptr;
  }
  if ((r = avformat_write_header(s->format, nullptr)) < 0) {
    why = Error("writing the video header", r);
    return nullptr;
  }
  s->headerWritten = true;
  // Frames are given at the size asked for, even when odd.
  s->width = width;
  s->height = height;
  return std::unique_ptr<PVideoWriter>(new PVideoWriter(std::move(s)));
}

bool PVideoWriter::AddFrame(const std::uint8_t *rgba, std::string &why) {
  State &s = *state_;
  if (s.closed)
    return why = "the video is closed", false;
  // The encoder may still hold a reference to the last picture, so the frame gets a buffer of its
  // own before it is overwritten.
  int r = av_frame_make_writable(s.frame);
  if (r < 0)
    return why = Error("making a picture", r), false;
  const std::uint8_t *rows[1] = {rgba};
  const int pitch[1] = {s.width * 4};
  sws_scale(s.scaler, rows, pitch, 0, s.codec->height, s.frame->data, s.frame->linesize);
  // The timestamp is the frame index: at 30 fps, frame 30 sits at one second. The count goes up
  // even if the encode then fails.
  s.frame->pts = s.frames++;
  return s.Encode(s.frame, why);
}

bool PVideoWriter::Close(std::string &why) {
  State &s = *state_;
  if (s.closed)
    return true;
  // Marked closed first, so a second call, such as the one from the destructor, returns true at
  // once.
  s.closed = true;
  bool ok = s.Encode(nullptr, why);
  if (s.headerWritten) {
    int r = av_write_trailer(s.format);
    // When both fail, the drain error is kept over the trailer error.
    if (r < 0 && ok)
      ok = (why = Error("finishing the video", r), false);
  }
  // The file is closed here so it is complete when Close returns; the State destructor then finds
  // pb null.
  if (s.format->pb && (s.format->oformat->flags & AVFMT_NOFILE) == 0)
    avio_closep(&s.format->pb);
  return ok;
}

std::int64_t PVideoWriter::FrameCount() const { return state_->frames; }

const char *PVideoWriter::CodecName() const { return state_->codec->codec->name; }
