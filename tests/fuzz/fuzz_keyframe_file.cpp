// Keyframe animation files from arbitrary bytes: bounded reads, and what
// reads whole writes a file that reads back the same.
#include "Render/CPKeyframeFile.h"
#include "core/CPFileReader.h"
#include "core/CPFileWriter.h"

#include <cstdint>
#include <string>

// Gives the bytes to the reader as its image. The read may fail partway, so the tracks it left
// behind are checked whether or not it succeeded.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  CPFileReader reader("fuzz.kfa", false);
  reader.SetImage(std::string(reinterpret_cast<const char *>(data), size));
  CPKeyframeFile file;
  bool ok = file.Read(reader);
  // Every key and name byte a track keeps must come from the input, so their total may not exceed
  // its size. A two-byte input cannot hold even one key whose struct is larger than two bytes.
  std::size_t keyBytes = 0;
  for (const CPKeyframeTrack &track : file.tracks)
    keyBytes += track.keys.size() * sizeof(CPKeyframe) + track.name.size();
  if (keyBytes > size)
    __builtin_trap();
  // Round trip. The file is written, read back and written again, and the two buffers must match
  // byte for byte. The first buffer may not be longer than what the reader consumed, so writing
  // never adds bytes the input lacked.
  if (ok) {
    CPFileWriter first("unused", false);
    file.Write(first);
    CPFileReader again("again.kfa", false);
    again.SetImage(std::string(first.Buffer().begin(), first.Buffer().end()));
    CPKeyframeFile copy;
    if (!copy.Read(again))
      __builtin_trap();
    CPFileWriter second("unused", false);
    copy.Write(second);
    if (first.Buffer() != second.Buffer() || first.Buffer().size() > reader.Tell())
      __builtin_trap();
  }
  return 0;
}
