/*
 * Owns the OpenAL device and context that all sound mixes through, plus the list of streams whose
 * buffer queues it keeps filled. OpenDefault tries the system output first. When that fails, it
 * falls back to a loopback device of kind Nowhere. OpenLoopback makes a device that mixes only
 * when Render is called. Default and Nowhere devices run a pump thread that refills streams every
 * 10 ms, and for Nowhere the thread also renders into a throwaway buffer. MakeCurrent records the
 * device in the file-level pointer that Current returns. streamsLock_ guards the stream list and
 * the stop flag, and is held while each stream's Pump runs.
 */
#include "platform/audio/PAudioDevice.h"

#include "core/CPLog.h"
#include "platform/audio/PAudioStream.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

// Set only by a successful MakeCurrent and cleared by that device's destructor, so it names the
// last device made current and not yet destroyed.
PAudioDevice *g_current = nullptr;

// Looked up anew on each call, without a device; null when the loopback extension is not
// available.
LPALCLOOPBACKOPENDEVICESOFT LoopbackOpen() {
  return reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
      alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
}

LPALCRENDERSAMPLESSOFT RenderSamples() {
  // Cached in a function-local static so the lookup runs once; Render and the Nowhere pump call it
  // for every chunk they mix.
  static auto f = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(
      alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
  return f;
}

ALCdevice *Dev(void *p) { return static_cast<ALCdevice *>(p); }

// Largest frame count passed to the mixer per call in Render, so streams get refilled between
// chunks.
constexpr std::size_t kRenderChunk = 1024;

} // namespace

// A decibel is 100 millibels and amplitude is 10^(dB/20), hence the 2000: -600 gives 10^-0.3,
// about 0.5, and -2000 gives 0.1.
float GainFromMillibels(int millibels) { return std::pow(10.0f, millibels / 2000.0f); }

PAudioDevice *PAudioDevice::Current() { return g_current; }

std::unique_ptr<PAudioDevice> PAudioDevice::OpenDefault() {
  if (ALCdevice *device = alcOpenDevice(nullptr)) {
    std::unique_ptr<PAudioDevice> d(new PAudioDevice);
    d->kind_ = Kind::Default;
    d->device_ = device;
    d->context_ = alcCreateContext(device, nullptr);
    ALCint frequency = 0;
    // Asks the opened device for its mixing rate; frequency_ keeps its default of 44100 when the
    // query yields nothing positive.
    alcGetIntegerv(device, ALC_FREQUENCY, 1, &frequency);
    if (frequency > 0)
      d->frequency_ = frequency;
    if (d->MakeCurrent()) {
      d->StartPump();
      return d;
    }
  }
  // Reached when no device opens or its context cannot be made current; a default device built
  // above was destroyed when its block ended, closing its context and device.
  std::unique_ptr<PAudioDevice> d = OpenLoopback(44100);
  if (!d) {
    GetLog().Print(0, "Sound: no output device and no loopback mixer; the game runs silent\n");
    return nullptr;
  }
  GetLog().Print(0, "Sound: no output device could be opened; sound renders nowhere\n");
  // Replaces the Loopback kind OpenLoopback set, which turns Render into a no-op and makes the
  // pump thread do the mixing.
  d->kind_ = Kind::Nowhere;
  d->StartPump();
  return d;
}

std::unique_ptr<PAudioDevice> PAudioDevice::OpenLoopback(int frequency) {
  LPALCLOOPBACKOPENDEVICESOFT open = LoopbackOpen();
  if (!open || !RenderSamples())
    return nullptr;
  ALCdevice *device = open(nullptr);
  if (!device)
    return nullptr;
  std::unique_ptr<PAudioDevice> d(new PAudioDevice);
  d->kind_ = Kind::Loopback;
  d->device_ = device;
  d->frequency_ = frequency;
  // Zero-terminated attribute list asking for stereo 32-bit float at the requested rate with HRTF
  // off, so Render's caller must supply two floats per frame.
  const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT,
                               ALC_FORMAT_TYPE_SOFT,     ALC_FLOAT_SOFT,
                               ALC_FREQUENCY,            frequency,
                               ALC_HRTF_SOFT,            ALC_FALSE,
                               0};
  d->context_ = alcCreateContext(device, attributes);
  if (!d->MakeCurrent())
    return nullptr;
  return d;
}

bool PAudioDevice::MakeCurrent() {
  if (!context_ || !alcMakeContextCurrent(static_cast<ALCcontext *>(context_))) {
    GetLog().Print(0, "Sound: the output device refused a mixing context\n");
    return false;
  }
  // The distance model belongs to the context, so it is set again each time a device becomes
  // current.
  alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
  g_current = this;
  return true;
}

PAudioDevice::~PAudioDevice() {
  // The flag is set under the lock the pump takes at the start of each round, so the thread
  // returns at its next round and is joined before the context it mixes through is destroyed.
  if (pump_.joinable()) {
    {
      std::lock_guard<std::mutex> hold(streamsLock_);
      stopPump_ = true;
    }
    pump_.join();
  }
  if (g_current == this) {
    alcMakeContextCurrent(nullptr);
    g_current = nullptr;
  }
  if (context_)
    alcDestroyContext(static_cast<ALCcontext *>(context_));
  if (device_)
    alcCloseDevice(Dev(device_));
}

void PAudioDevice::StartPump() {
  // The thread captures this, so it must be joined before the object goes away, which the
  // destructor does.
  pump_ = std::thread([this] {
    using clock = std::chrono::steady_clock;
    constexpr auto period = std::chrono::milliseconds(10);
    std::vector<float> scratch;
    // sleep_until on a schedule advanced by a fixed period keeps the time spent pumping from
    // making the rhythm drift.
    auto next = clock::now();
    for (;;) {
      {
        std::lock_guard<std::mutex> hold(streamsLock_);
        if (stopPump_)
          return;
        for (PAudioStream *s : streams_)
          s->Pump();
      }
      // A device that renders nowhere still has to move through time, so
      // sounds end and streams advance as they would on a sound card.
      if (kind_ == Kind::Nowhere) {
        // One period's worth of audio: at 44100 Hz that is 441 frames every 10 ms, into a scratch
        // buffer of 882 floats that is then discarded.
        std::size_t frames = static_cast<std::size_t>(frequency_) / 100;
        scratch.resize(frames * 2);
        RenderSamples()(Dev(device_), scratch.data(), static_cast<ALCsizei>(frames));
      }
      next += period;
      std::this_thread::sleep_until(next);
    }
  });
}

void PAudioDevice::PumpStreams() {
  std::lock_guard<std::mutex> hold(streamsLock_);
  for (PAudioStream *s : streams_)
    s->Pump();
}

// Other kinds return without writing to out.
void PAudioDevice::Render(float *out, std::size_t frames) {
  if (kind_ != Kind::Loopback)
    return;
  while (frames > 0) {
    // Chunking lets streams refill between mixes: 2500 frames are rendered as 1024, 1024 and 452,
    // with out advancing 2048 floats after each full chunk.
    std::size_t n = std::min(frames, kRenderChunk);
    PumpStreams();
    RenderSamples()(Dev(device_), out, static_cast<ALCsizei>(n));
    out += n * 2;
    frames -= n;
  }
}

void PAudioDevice::AddStream(PAudioStream *stream) {
  std::lock_guard<std::mutex> hold(streamsLock_);
  streams_.push_back(stream);
}

void PAudioDevice::RemoveStream(PAudioStream *stream) {
  std::lock_guard<std::mutex> hold(streamsLock_);
  // Removes every entry equal to stream; a stream that was never added leaves the list unchanged.
  streams_.erase(std::remove(streams_.begin(), streams_.end(), stream), streams_.end());
}

// front and top are passed as the "at" and "up" vectors of OpenAL's six-value orientation, in that
// order.
void PAudioDevice::SetListener(const PAudioVector &position, const PAudioVector &velocity,
                               const PAudioVector &front, const PAudioVector &top) {
  // OpenAL is right-handed: z is mirrored.
  alListener3f(AL_POSITION, position.x, position.y, -position.z);
  alListener3f(AL_VELOCITY, velocity.x, velocity.y, -velocity.z);
  const ALfloat orientation[] = {front.x, front.y, -front.z, top.x, top.y, -top.z};
  alListenerfv(AL_ORIENTATION, orientation);
}
