/*
 * Turns a media file's sound into the stream decoder interface. PMediaInput yields decoded frames,
 * and a libswresample context converts each one to interleaved 16-bit stereo at the requested
 * rate. The converted samples wait in pending_ until Read copies them out, with pendingFrame_
 * marking how much has been consumed. Rewind seeks the input and rebuilds the resampler so that no
 * converted tail from before the seek survives. OpenMediaAudio opens a decoder and logs the path
 * and reason when that fails.
 */
#include "platform/audio/PMediaAudio.h"

#include "core/CPLog.h"
#include "platform/audio/PMediaInput.h"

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
  // swr_free accepts a null context, so a decoder whose Open failed before a resampler existed is
  // destroyed the same way.
  ~MediaAudio() override { swr_free(&resampler_); }

  bool Open(const std::string &path, int frequency, std::string &error) {
    frequency_ = frequency;
    if (!input_.Open(path, AVMEDIA_TYPE_AUDIO, error))
      return false;
    if (!MakeResampler()) {
      error = "sound cannot be converted";
      return false;
    }
    return true;
  }

  // Always 2, because the resampler's output layout is fixed to stereo whatever the file holds.
  int GetChannels() const override { return 2; }
  int GetFrequency() const override { return frequency_; }

  int Read(std::int16_t *out, int frames) override {
    int done = 0;
    while (done < frames) {
      // pending_ holds two samples per frame, so it is used up once pendingFrame_ × 2 reaches its
      // size; it is then emptied before Decode refills it.
      if (pendingFrame_ * 2 >= pending_.size()) {
        pending_.clear();
        pendingFrame_ = 0;
        // Ends the copy when the input is exhausted and returns the short count, which is 0 once
        // nothing is left.
        if (!Decode())
          break;
        continue;
      }
      std::size_t available = pending_.size() / 2 - pendingFrame_;
      // Takes as much as both the pending frames and the request allow: with 3000 frames pending
      // against a request for 4096, it copies 3000 and the loop decodes more for the other 1096.
      std::size_t n = std::min<std::size_t>(available, static_cast<std::size_t>(frames - done));
      std::memcpy(out + static_cast<std::size_t>(done) * 2, pending_.data() + pendingFrame_ * 2,
                  n * 2 * sizeof(std::int16_t));
      pendingFrame_ += n;
      done += static_cast<int>(n);
    }
    return done;
  }

  bool Rewind() override {
    if (!input_.Rewind())
      return false;
    pending_.clear();
    pendingFrame_ = 0;
    finished_ = false;
    return MakeResampler();
  }

private:
  bool MakeResampler() {
    swr_free(&resampler_);
    const AVCodecContext *codec = input_.Codec();
    AVChannelLayout out = AV_CHANNEL_LAYOUT_STEREO;
    AVChannelLayout in;
    // A layout with unspecified order or no channel count is replaced by the default layout for
    // its count, at least mono, so the resampler always gets a usable input layout.
    if (codec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || codec->ch_layout.nb_channels <= 0)
      av_channel_layout_default(&in, std::max(1, codec->ch_layout.nb_channels));
    else if (av_channel_layout_copy(&in, &codec->ch_layout) < 0)
      return false;
    int rc = swr_alloc_set_opts2(&resampler_, &out, AV_SAMPLE_FMT_S16, frequency_, &in, codec->sample_fmt,
                                 codec->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&in);
    // A stream reporting no sample rate is refused, since there is no rate to convert from.
    return rc >= 0 && codec->sample_rate > 0 && swr_init(resampler_) >= 0;
  }

  void Convert(const std::uint8_t **data, int samples) {
    // Upper bound on the output for this input, including samples still held inside the resampler;
    // it sizes the tail of pending_ before converting.
    int room = swr_get_out_samples(resampler_, samples);
    if (room <= 0)
      return;
    std::size_t start = pending_.size();
    pending_.resize(start + static_cast<std::size_t>(room) * 2);
    auto *target = reinterpret_cast<std::uint8_t *>(pending_.data() + start);
    int got = swr_convert(resampler_, &target, room, data, samples);
    // Shrinks to what was actually produced; an error result leaves pending_ as it was before the
    // call.
    pending_.resize(start + static_cast<std::size_t>(std::max(got, 0)) * 2);
  }

  // Decodes until some samples are pending; false at the end.
  bool Decode() {
    // Loops because a frame can convert to zero samples while the resampler builds up delay.
    while (pending_.empty()) {
      if (finished_)
        return false;
      if (input_.Next()) {
        AVFrame *frame = input_.Frame();
        Convert(const_cast<const std::uint8_t **>(frame->extended_data), frame->nb_samples);
        continue;
      }
      Convert(nullptr, 0); // what the resampler still holds
      // Keeps later calls from asking the input again after the final flush; Rewind clears it.
      finished_ = true;
    }
    return true;
  }

  int frequency_ = 44100;
  PMediaInput input_;
  SwrContext *resampler_ = nullptr;
  std::vector<std::int16_t> pending_;
  std::size_t pendingFrame_ = 0;
  bool finished_ = false;
};

} // namespace

std::unique_ptr<PAudioDecoder> OpenMediaAudio(const std::string &path, int frequency) {
  auto decoder = std::make_unique<MediaAudio>();
  std::string error;
  if (!decoder->Open(path, frequency, error)) {
    GetLog().Print(0, "Sound: %s %s\n", path.c_str(), error.c_str());
    return nullptr;
  }
  return decoder;
}
