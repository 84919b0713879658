/*
 * Opens a video stream through PMediaInput, checks its picture size, frame rate and first picture,
 * and then hands out pictures one at a time, each timed from the first. Open decodes the first
 * picture itself and marks it held, so the first Next returns it without decoding again. Rewind
 * clears that mark and the frame counter before seeking. CopyFrame converts the frame the input
 * decoded last into BGRA or little-endian RGB565 through an swscale context that is cached and
 * reused while the formats stay the same.
 */
#include "platform/video/PVideoDecoder.h"

#include "platform/audio/PMediaInput.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <cmath>

PVideoDecoder::PVideoDecoder() : input_(std::make_unique<PMediaInput>()) {}

// sws_freeContext does nothing on a null context, so a decoder that never copied a frame needs no
// check here.
PVideoDecoder::~PVideoDecoder() { sws_freeContext(scaler_); }

std::unique_ptr<PVideoDecoder> PVideoDecoder::Open(const std::string &path, std::string &why) {
  std::unique_ptr<PVideoDecoder> d(new PVideoDecoder);
  if (!d->input_->Open(path, AVMEDIA_TYPE_VIDEO, why))
    return nullptr;
  const AVCodecContext *codec = d->input_->Codec();
  const AVStream *stream = d->input_->Stream();
  d->width_ = codec->width;
  d->height_ = codec->height;
  // Sizes beyond any texture are refused before anything is allocated.
  if (d->width_ <= 0 || d->height_ <= 0 || d->width_ > 4096 || d->height_ > 4096) {
    why = "has a picture of no usable size";
    return nullptr;
  }
  // avg_frame_rate is preferred, and r_frame_rate is used when its numerator is not positive. A
  // rate outside (0.5, 1000) frames per second keeps the default of 1/25 s; for example,
  // 30000/1001 gives about 0.0334 s.
  AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
  if (rate.num > 0 && rate.den > 0 && av_q2d(rate) > 0.5 && av_q2d(rate) < 1000.0)
    d->frameDuration_ = 1.0 / av_q2d(rate);
  d->timeBase_ = av_q2d(stream->time_base);
  // A count of 0 or less means the file does not say, which turns off the short-file test in
  // Decode.
  d->expected_ = stream->nb_frames > 0 ? stream->nb_frames : 0;
  d->hasSound_ = d->input_->HasStream(AVMEDIA_TYPE_AUDIO);
  // A file whose first picture does not decode fails here, not in play.
  if (d->Decode(&d->heldTime_) != Status::Frame) {
    why = "has no picture that can be decoded";
    return nullptr;
  }
  d->held_ = true;
  return d;
}

PVideoDecoder::Status PVideoDecoder::Decode(double *time) {
  if (!input_->Next()) {
    // Running out of packets counts as Damaged when a read failed or when fewer packets arrived
    // than the file announced; otherwise it is a normal End.
    if (input_->ReadFailed() || (expected_ > 0 && input_->PacketsRead() < expected_))
      return Status::Damaged;
    return Status::End;
  }
  const AVFrame *frame = input_->Frame();
  if (frame->width != width_ || frame->height != height_)
    return Status::Damaged;
  std::int64_t pts = frame->best_effort_timestamp;
  // Without a usable timestamp, the time is the frame index times frameDuration_: the fourth frame
  // at 25 fps gives 3 × 0.04 = 0.12 s.
  double t = pts != AV_NOPTS_VALUE && timeBase_ > 0.0 ? pts * timeBase_ : static_cast<double>(frames_) * frameDuration_;
  // Times count from the first picture, whatever the file's start time.
  if (frames_ == 0)
    start_ = t;
  *time = t - start_;
  ++frames_;
  return Status::Frame;
}

PVideoDecoder::Status PVideoDecoder::Next(double *time) {
  if (held_) {
    held_ = false;
    *time = heldTime_;
    return Status::Frame;
  }
  return Decode(time);
}

bool PVideoDecoder::Rewind() {
  held_ = false;
  frames_ = 0;
  return input_->Rewind();
}

bool PVideoDecoder::CopyFrame(std::uint8_t *dst, int pitch, Pixels pixels) {
  const AVFrame *frame = input_->Frame();
  if (!dst || !frame || !frame->data[0] || frame->width != width_ || frame->height != height_)
    return false;
  const AVPixelFormat target = pixels == Pixels::Rgb565 ? AV_PIX_FMT_RGB565LE : AV_PIX_FMT_BGRA;
  // Source and destination sizes are equal, so the scaler only changes the pixel format. SWS_POINT
  // picks pixels without filtering.
  scaler_ = sws_getCachedContext(scaler_, width_, height_, static_cast<AVPixelFormat>(frame->format), width_, height_,
                                 target, SWS_POINT, nullptr, nullptr, nullptr);
  if (!scaler_)
    return false;
  std::uint8_t *planes[4] = {dst, nullptr, nullptr, nullptr};
  int pitches[4] = {pitch, 0, 0, 0};
  if (sws_scale(scaler_, frame->data, frame->linesize, 0, height_, planes, pitches) != height_)
    return false;
  return true;
}
