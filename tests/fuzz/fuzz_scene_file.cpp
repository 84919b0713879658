// The scene files of velbrook-frame: any bytes either parse into a scene
// within its limits or are refused with a line number.
#include "CPSceneFile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  CPSceneFile scene;
  std::string error;
  if (ParseSceneFile(data, size, scene, error)) {
    if (scene.width == 0 || scene.height == 0 || scene.width > CPSceneFile::kMaxSize ||
        scene.height > CPSceneFile::kMaxSize || scene.items.size() > CPSceneFile::kMaxItems || scene.loading > 100)
      std::abort();
  } else if (error.rfind("line ", 0) != 0) {
    std::abort();
  }
  return 0;
}
