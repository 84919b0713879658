#include "platform/audio/PAudioBuffer.h"

#include "core/CPLog.h"

#include <AL/al.h>
#include <AL/alext.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// The range a sound buffer's playback rate may take.
constexpr int kMinFrequency = 100;
constexpr int kMaxFrequency = 200000;

ALenum FormatOf(int channels, int bits) {
  if (channels == 2)
    return bits == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16;
  return bits == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16;
}

} // namespace

std::unique_ptr<PAudioBuffer> PAudioBuffer::Create(const PAudioFormat &format, bool positional) {
  if ((format.channels != 1 && format.channels != 2) ||
      (format.bitsPerSample != 8 && format.bitsPerSample != 16) || format.frequency <= 0) {
    GetLog().Print(0, "Sound: unsupported sample format (%d channels, %d bits, %d Hz)\n",
                   format.channels, format.bitsPerSample, format.frequency);
    return nullptr;
  }
  if (!PAudioDevice::Current())
    return nullptr;
  std::unique_ptr<PAudioBuffer> b(new PAudioBuffer);
  b->format_ = format;
  b->positional_ = positional;
  b->frequency_ = format.frequency;
  alGetError();
  alGenBuffers(1, &b->buffer_);
  alGenSources(1, &b->source_);
  if (alGetError() != AL_NO_ERROR) {
    GetLog().Print(0, "Sound: the device has no voice left for another sound\n");
    return nullptr;
  }
  if (positional) {
    alSourcei(b->source_, AL_SOURCE_RELATIVE, AL_FALSE);
    alSourcef(b->source_, AL_REFERENCE_DISTANCE, 1.0f);
    alSourcef(b->source_, AL_MAX_DISTANCE, 1000.0f);
    alSourcef(b->source_, AL_ROLLOFF_FACTOR, 1.0f);
  } else {
    alSourcei(b->source_, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(b->source_, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSourcef(b->source_, AL_ROLLOFF_FACTOR, 0.0f);
    if (alIsExtensionPresent("AL_SOFT_direct_channels"))
      alSourcei(b->source_, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
  }
  alGetError();
  return b;
}

PAudioBuffer::~PAudioBuffer() {
  if (source_) {
    alSourceStop(source_);
    alDeleteSources(1, &source_);
  }
  if (buffer_)
    alDeleteBuffers(1, &buffer_);
}

bool PAudioBuffer::Upload(const void *data, std::size_t bytes) {
  alSourceStop(source_);
  alSourceRewind(source_);
  alSourcei(source_, AL_BUFFER, 0);

  const int bytesPerSample = format_.bitsPerSample / 8;
  const std::size_t samples = bytes / bytesPerSample;
  const auto *in = static_cast<const std::uint8_t *>(data);
  std::vector<std::uint8_t> converted;
  int channels = format_.channels;
  if (positional_ && channels == 2) {
    // Only mono is positioned: mix the two channels down.
    converted.resize(samples / 2 * bytesPerSample);
    for (std::size_t i = 0; i < samples / 2; ++i) {
      if (bytesPerSample == 1) {
        converted[i] = static_cast<std::uint8_t>((in[2 * i] + in[2 * i + 1]) / 2);
      } else {
        std::int16_t l, r;
        std::memcpy(&l, in + 4 * i, 2);
        std::memcpy(&r, in + 4 * i + 2, 2);
        auto m = static_cast<std::int16_t>((l + r) / 2);
        std::memcpy(&converted[2 * i], &m, 2);
      }
    }
    channels = 1;
  } else if (!positional_ && channels == 1) {
    // A plain mono sound goes up as stereo, so it keeps its level.
    converted.resize(samples * 2 * bytesPerSample);
    for (std::size_t i = 0; i < samples; ++i) {
      std::memcpy(&converted[2 * i * bytesPerSample], in + i * bytesPerSample, bytesPerSample);
      std::memcpy(&converted[(2 * i + 1) * bytesPerSample], in + i * bytesPerSample, bytesPerSample);
    }
    channels = 2;
  }
  const void *upload = converted.empty() ? data : converted.data();
  std::size_t uploadBytes = converted.empty() ? samples * bytesPerSample : converted.size();
  alGetError();
  alBufferData(buffer_, FormatOf(channels, format_.bitsPerSample), upload,
               static_cast<ALsizei>(uploadBytes), format_.frequency);
  alSourcei(source_, AL_BUFFER, static_cast<ALint>(buffer_));
  return alGetError() == AL_NO_ERROR;
}

bool PAudioBuffer::Play(bool loop) {
  alGetError();
  alSourcei(source_, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
  if (!IsPlaying())
    alSourcePlay(source_);
  return alGetError() == AL_NO_ERROR;
}

void PAudioBuffer::Stop() {
  if (IsPlaying())
    alSourcePause(source_);
}

void PAudioBuffer::Rewind() {
  ALint state = AL_INITIAL;
  alGetSourcei(source_, AL_SOURCE_STATE, &state);
  if (state == AL_PLAYING)
    alSourcei(source_, AL_SAMPLE_OFFSET, 0);
  else
    alSourceRewind(source_);
}

bool PAudioBuffer::IsPlaying() const {
  ALint state = AL_INITIAL;
  alGetSourcei(source_, AL_SOURCE_STATE, &state);
  return state == AL_PLAYING;
}

bool PAudioBuffer::SetFrequency(int frequency) {
  if (frequency < kMinFrequency || frequency > kMaxFrequency)
    return false;
  frequency_ = frequency;
  alSourcef(source_, AL_PITCH, static_cast<float>(frequency) / format_.frequency);
  return true;
}

void PAudioBuffer::SetGain(float gain) { alSourcef(source_, AL_GAIN, gain); }

void PAudioBuffer::SetPosition(const PAudioVector &p) {
  if (positional_)
    alSource3f(source_, AL_POSITION, p.x, p.y, -p.z);
}

void PAudioBuffer::SetVelocity(const PAudioVector &v) {
  if (positional_)
    alSource3f(source_, AL_VELOCITY, v.x, v.y, -v.z);
}

void PAudioBuffer::SetDistances(float minimum, float maximum) {
  if (!positional_)
    return;
  alSourcef(source_, AL_REFERENCE_DISTANCE, minimum);
  alSourcef(source_, AL_MAX_DISTANCE, maximum);
}
