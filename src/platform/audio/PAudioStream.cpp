/*
 * Plays a decoder's 16-bit samples through one OpenAL source fed by four rotating buffers of 4096
 * frames each. Create registers the stream with the current device, whose pump thread or Render
 * later calls Pump. Pump takes back the buffers the source has finished, refills them through
 * FillBuffer and restarts the source if it ran dry. Each public call takes lock_, so control calls
 * from the game and Pump from the pump thread do not interleave. playing_, paused_ and ended_
 * carry the state between calls, with ended_ set once the decoder has nothing more to give.
 */
#include "platform/audio/PAudioStream.h"

#include "core/CPLog.h"
#include "platform/audio/PAudioDevice.h"

#include <AL/al.h>
#include <AL/alext.h>

#include <vector>

std::unique_ptr<PAudioStream> PAudioStream::Create(std::unique_ptr<PAudioDecoder> decoder) {
  PAudioDevice *device = PAudioDevice::Current();
  // Only mono and stereo map onto the 16-bit formats FillBuffer uses.
  if (!device || !decoder || (decoder->GetChannels() != 1 && decoder->GetChannels() != 2))
    return nullptr;
  std::unique_ptr<PAudioStream> s(new PAudioStream);
  s->decoder_ = std::move(decoder);
  // Clears any earlier error so the check below sees only what these two calls raised.
  alGetError();
  alGenSources(1, &s->source_);
  alGenBuffers(kBuffers, s->buffers_);
  if (alGetError() != AL_NO_ERROR) {
    GetLog().Print(0, "Sound: the device has no voice left for a stream\n");
    return nullptr;
  }
  // The source sits at the listener with no rolloff, so the listener's position never changes a
  // stream's volume.
  alSourcei(s->source_, AL_SOURCE_RELATIVE, AL_TRUE);
  alSource3f(s->source_, AL_POSITION, 0.0f, 0.0f, 0.0f);
  alSourcef(s->source_, AL_ROLLOFF_FACTOR, 0.0f);
  if (alIsExtensionPresent("AL_SOFT_direct_channels"))
    alSourcei(s->source_, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
  device->AddStream(s.get());
  return s;
}

PAudioStream::~PAudioStream() {
  // RemoveStream takes the device's stream lock, so once it returns the pump is not inside this
  // stream's Pump and will not call it while the source is deleted.
  if (PAudioDevice *device = PAudioDevice::Current())
    device->RemoveStream(this);
  if (source_) {
    alSourceStop(source_);
    alSourcei(source_, AL_BUFFER, 0);
    alDeleteSources(1, &source_);
  }
  alDeleteBuffers(kBuffers, buffers_);
}

void PAudioStream::SetLoop(bool loop) {
  std::lock_guard<std::mutex> hold(lock_);
  loop_ = loop;
}

bool PAudioStream::FillBuffer(unsigned buffer) {
  const int channels = decoder_->GetChannels();
  // One buffer's worth of interleaved samples: 4096 frames × 2 channels is 8192 values for stereo.
  std::vector<std::int16_t> samples(static_cast<std::size_t>(kFramesPerBuffer) * channels);
  int frames = 0;
  bool rewound = false;
  // Loops because Read may return fewer frames than asked; at the end of a sound that does not
  // loop, the buffer is queued partly filled.
  while (frames < kFramesPerBuffer && !ended_) {
    int n = decoder_->Read(samples.data() + static_cast<std::size_t>(frames) * channels,
                           kFramesPerBuffer - frames);
    if (n > 0) {
      frames += n;
      rewound = false;
      continue;
    }
    // A sound that gives nothing right after a rewind would loop forever.
    if (loop_ && !rewound && decoder_->Rewind()) {
      rewound = true;
      continue;
    }
    ended_ = true;
  }
  // False when nothing was decoded, so Play stops queueing and Pump leaves the buffer unqueued.
  if (frames == 0)
    return false;
  // Byte count is frames × channels × 2 bytes per sample, so a full stereo buffer is 16384 bytes.
  alBufferData(buffer, channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, samples.data(),
               frames * channels * 2, decoder_->GetFrequency());
  alSourceQueueBuffers(source_, 1, &buffer);
  return true;
}

void PAudioStream::Play() {
  std::lock_guard<std::mutex> hold(lock_);
  if (playing_) {
    Unpause();
    return;
  }
  paused_ = false;
  // Stopping and detaching every buffer empties the queue, so the fresh fills start from where the
  // decoder currently stands.
  alSourceStop(source_);
  alSourcei(source_, AL_BUFFER, 0);
  ended_ = false;
  // A sound shorter than four buffers queues only the buffers that received data.
  for (unsigned b : buffers_)
    if (!FillBuffer(b))
      break;
  alSourcePlay(source_);
  playing_ = true;
}

void PAudioStream::Stop() {
  std::lock_guard<std::mutex> hold(lock_);
  alSourceStop(source_);
  alSourcei(source_, AL_BUFFER, 0);
  if (playing_)
    decoder_->Rewind();
  playing_ = false;
  ended_ = false;
  paused_ = false;
}

void PAudioStream::Pause() {
  std::lock_guard<std::mutex> hold(lock_);
  if (!playing_ || paused_)
    return;
  alSourcePause(source_);
  paused_ = true;
}

void PAudioStream::Resume() {
  std::lock_guard<std::mutex> hold(lock_);
  Unpause();
}

void PAudioStream::Unpause() {
  if (!paused_)
    return;
  paused_ = false;
  alSourcePlay(source_);
}

bool PAudioStream::IsPaused() const {
  std::lock_guard<std::mutex> hold(lock_);
  return paused_;
}

bool PAudioStream::IsPlaying() const {
  std::lock_guard<std::mutex> hold(lock_);
  return playing_;
}

void PAudioStream::SetGain(float gain) {
  std::lock_guard<std::mutex> hold(lock_);
  alSourcef(source_, AL_GAIN, gain);
}

void PAudioStream::Pump() {
  std::lock_guard<std::mutex> hold(lock_);
  if (!playing_ || paused_)
    return;
  ALint processed = 0;
  alGetSourcei(source_, AL_BUFFERS_PROCESSED, &processed);
  // Counts down to zero; once ended_ is set, finished buffers are taken off without refilling and
  // the queue drains.
  while (processed-- > 0) {
    ALuint buffer = 0;
    alSourceUnqueueBuffers(source_, 1, &buffer);
    if (!ended_)
      FillBuffer(buffer);
  }
  ALint queued = 0, state = AL_STOPPED;
  alGetSourcei(source_, AL_BUFFERS_QUEUED, &queued);
  alGetSourcei(source_, AL_SOURCE_STATE, &state);
  // A source that stopped with buffers still queued starved between pump rounds; with nothing
  // queued the sound is over and IsPlaying starts reporting false.
  if (state != AL_PLAYING) {
    if (queued > 0)
      alSourcePlay(source_); // ran dry before the refill came
    else
      playing_ = false;
  }
}
