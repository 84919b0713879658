#include "platform/audio/PMediaAudio.h"

#include "core/CPLog.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

class MediaAudio : public PAudioDecoder {
public:
  ~MediaAudio() override {
    swr_free(&resampler_);
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    avcodec_free_context(&codec_);
    avformat_close_input(&format_);
  }

  bool Open(const std::string &path, int frequency, std::string &error) {
    frequency_ = frequency;
    if (avformat_open_input(&format_, path.c_str(), nullptr, nullptr) < 0) {
      error = "cannot be opened";
      return false;
    }
    if (avformat_find_stream_info(format_, nullptr) < 0) {
      error = "has no readable streams";
      return false;
    }
    const AVCodec *decoder = nullptr;
    stream_ = av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (stream_ < 0 || !decoder) {
      error = "has no sound";
      return false;
    }
    codec_ = avcodec_alloc_context3(decoder);
    if (!codec_ ||
        avcodec_parameters_to_context(codec_, format_->streams[stream_]->codecpar) < 0 ||
        avcodec_open2(codec_, decoder, nullptr) < 0) {
      error = "sound cannot be decoded";
      return false;
    }
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (!frame_ || !packet_ || !MakeResampler()) {
      error = "sound cannot be converted";
      return false;
    }
    return true;
  }

  int GetChannels() const override { return 2; }
  int GetFrequency() const override { return frequency_; }

  int Read(std::int16_t *out, int frames) override {
    int done = 0;
    while (done < frames) {
      if (pendingFrame_ * 2 >= pending_.size()) {
        pending_.clear();
        pendingFrame_ = 0;
        if (!Decode())
          break;
        continue;
      }
      std::size_t available = pending_.size() / 2 - pendingFrame_;
      std::size_t n = std::min<std::size_t>(available, static_cast<std::size_t>(frames - done));
      std::memcpy(out + static_cast<std::size_t>(done) * 2, pending_.data() + pendingFrame_ * 2,
                  n * 2 * sizeof(std::int16_t));
      pendingFrame_ += n;
      done += static_cast<int>(n);
    }
    return done;
  }

  bool Rewind() override {
    if (av_seek_frame(format_, stream_, 0, AVSEEK_FLAG_BACKWARD) < 0 &&
        avformat_seek_file(format_, -1, INT64_MIN, 0, 0, 0) < 0)
      return false;
    avcodec_flush_buffers(codec_);
    pending_.clear();
    pendingFrame_ = 0;
    draining_ = false;
    finished_ = false;
    return MakeResampler();
  }

private:
  bool MakeResampler() {
    swr_free(&resampler_);
    AVChannelLayout out = AV_CHANNEL_LAYOUT_STEREO;
    AVChannelLayout in;
    if (codec_->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || codec_->ch_layout.nb_channels <= 0)
      av_channel_layout_default(&in, std::max(1, codec_->ch_layout.nb_channels));
    else if (av_channel_layout_copy(&in, &codec_->ch_layout) < 0)
      return false;
    int rc = swr_alloc_set_opts2(&resampler_, &out, AV_SAMPLE_FMT_S16, frequency_, &in,
                                 codec_->sample_fmt, codec_->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&in);
    return rc >= 0 && codec_->sample_rate > 0 && swr_init(resampler_) >= 0;
  }

  void Convert(const std::uint8_t **data, int samples) {
    int room = swr_get_out_samples(resampler_, samples);
    if (room <= 0)
      return;
    std::size_t start = pending_.size();
    pending_.resize(start + static_cast<std::size_t>(room) * 2);
    auto *target = reinterpret_cast<std::uint8_t *>(pending_.data() + start);
    int got = swr_convert(resampler_, &target, room, data, samples);
    pending_.resize(start + static_cast<std::size_t>(std::max(got, 0)) * 2);
  }

  // Decodes until some samples are pending; false at the end.
  bool Decode() {
    while (pending_.empty()) {
      if (finished_)
        return false;
      int rc = avcodec_receive_frame(codec_, frame_);
      if (rc == 0) {
        Convert(const_cast<const std::uint8_t **>(frame_->extended_data), frame_->nb_samples);
        av_frame_unref(frame_);
        continue;
      }
      if (rc == AVERROR_EOF) {
        Convert(nullptr, 0);
        finished_ = true;
        continue;
      }
      if (draining_) {
        finished_ = true;
        continue;
      }
      // The decoder wants input.
      int read = av_read_frame(format_, packet_);
      if (read < 0) {
        avcodec_send_packet(codec_, nullptr);
        draining_ = true;
        continue;
      }
      if (packet_->stream_index == stream_)
        avcodec_send_packet(codec_, packet_); // a damaged packet is skipped
      av_packet_unref(packet_);
    }
    return true;
  }

  int frequency_ = 44100;
  AVFormatContext *format_ = nullptr;
  AVCodecContext *codec_ = nullptr;
  SwrContext *resampler_ = nullptr;
  AVFrame *frame_ = nullptr;
  AVPacket *packet_ = nullptr;
  int stream_ = -1;
  std::vector<std::int16_t> pending_;
  std::size_t pendingFrame_ = 0;
  bool draining_ = false;
  bool finished_ = false;
};

} // namespace

std::unique_ptr<PAudioDecoder> OpenMediaAudio(const std::string &path, int frequency) {
  // Damaged files are reported once, through our log, not per packet.
  av_log_set_level(AV_LOG_QUIET);
  auto decoder = std::make_unique<MediaAudio>();
  std::string error;
  if (!decoder->Open(path, frequency, error)) {
    GetLog().Print(0, "Sound: %s %s\n", path.c_str(), error.c_str());
    return nullptr;
  }
  return decoder;
}
