#pragma once

#include "platform/audio/PAudioStream.h"

#include <memory>
#include <string>

// The first sound stream of any file FFmpeg can read (MP3, OGG, WMA, WAV, the
// sound of an AVI ...), decoded to 16-bit stereo at `frequency`. Null, with a
// line in the log naming the file, when it cannot be opened or has no sound.
std::unique_ptr<PAudioDecoder> OpenMediaAudio(const std::string &path, int frequency);
