// Typed reads driven by the input itself: the image is the input, and its
// bytes also choose which read comes next, so truncated data is exercised at
// every offset.
#include "core/CPFileReader.h"
#include "core/CPFileWriter.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  static const std::string path = "/tmp/velbrook-fuzz-" + std::to_string(::getpid()) + ".bin";
  CPFileWriter writer(path, (size & 1) != 0);
  writer.Write(data, size);
  if (writer.Save() != S_OK)
    return 0;
  CPFileReader reader(path, (size & 1) != 0);
  if (reader.Load() != S_OK || reader.Size() != size)
    __builtin_trap();
  std::size_t step = 0;
  while (!reader.AtEnd() && step < size + 8) {
    std::uint8_t op = data[step++ % size];
    switch (op % 6) {
    case 0: (void)reader.ReadInt(); break;
    case 1: (void)reader.ReadFloat(); break;
    case 2: (void)reader.ReadString(); break;
    case 3: (void)reader.ReadShort(); break;
    case 4: (void)reader.ReadByte(); break;
    default: {
      char buf[64];
      reader.ReadBytes(buf, op % 64);
    }
    }
    if (reader.Tell() > reader.Size())
      __builtin_trap();
  }
  return 0;
}
