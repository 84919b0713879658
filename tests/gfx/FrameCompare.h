#pragma once

#include "platform/gfx/PGfxDevice.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

// The offscreen gl device the image tests draw on, held to OpenGL 3.3 so
// nothing newer slips in.
inline std::unique_ptr<PGfxDevice> OffscreenGlDevice(std::uint32_t width, std::uint32_t height) {
  ::setenv("MESA_GL_VERSION_OVERRIDE", "3.3", 1);
  ::setenv("MESA_GLSL_VERSION_OVERRIDE", "330", 1);
  PGfxDeviceOptions options;
  options.backend = "gl";
  options.width = width;
  options.height = height;
  return PGfxCreateDevice(options);
}

// The folder of tests/data the references are in; a test program may name
// its own.
#ifndef VELBROOK_REFERENCE_FOLDER
#define VELBROOK_REFERENCE_FOLDER "gfx"
#endif

inline std::filesystem::path ReferencePath(const std::string &name) {
  return std::filesystem::path(VELBROOK_TEST_DATA) / VELBROOK_REFERENCE_FOLDER / (name + ".png");
}

// Compares a frame with tests/data/<folder>/<name>.png: a pixel differs when a
// channel is off by more than `tolerance`, and at most `allowed` pixels may.
// A failure writes <name>.actual.png and <name>.diff.png into the working
// folder. VELBROOK_UPDATE_REFERENCES=1 writes the reference instead.
inline ::testing::AssertionResult MatchesReference(const PGfxImage &actual, const std::string &name,
                                                   int tolerance = 8, std::size_t allowed = 0) {
  const std::filesystem::path reference = ReferencePath(name);
  if (const char *update = std::getenv("VELBROOK_UPDATE_REFERENCES"); update && std::string(update) == "1") {
    std::filesystem::create_directories(reference.parent_path());
    if (!PGfxWritePng(reference.string(), actual))
      return ::testing::AssertionFailure() << "cannot write " << reference;
    return ::testing::AssertionSuccess() << "wrote " << reference;
  }
  std::ifstream in(reference, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  PGfxImage expected;
  if (!PGfxDecodeRgba(bytes.data(), bytes.size(), &expected))
    return ::testing::AssertionFailure() << "no reference image " << reference;
  const std::string actualPath = name + ".actual.png", diffPath = name + ".diff.png";
  if (expected.width != actual.width || expected.height != actual.height) {
    PGfxWritePng(actualPath, actual);
    return ::testing::AssertionFailure() << "frame is " << actual.width << "x" << actual.height << ", reference "
                                         << expected.width << "x" << expected.height << "; wrote " << actualPath;
  }
  PGfxImage diff = actual;
  std::size_t differing = 0;
  int worst = 0;
  for (std::size_t i = 0; i < actual.rgba.size(); i += 4) {
    int most = 0;
    for (int c = 0; c < 4; ++c)
      most = std::max(most, std::abs(int(actual.rgba[i + c]) - int(expected.rgba[i + c])));
    worst = std::max(worst, most);
    const bool off = most > tolerance;
    differing += off;
    diff.rgba[i] = off ? 255 : 0;
    diff.rgba[i + 1] = static_cast<std::uint8_t>(std::min(255, most * 4));
    diff.rgba[i + 2] = 0;
    diff.rgba[i + 3] = 255;
  }
  if (differing <= allowed)
    return ::testing::AssertionSuccess();
  PGfxWritePng(actualPath, actual);
  PGfxWritePng(diffPath, diff);
  return ::testing::AssertionFailure() << differing << " pixels differ from " << reference << " (worst by " << worst
                                       << "); wrote " << std::filesystem::absolute(actualPath) << " and "
                                       << std::filesystem::absolute(diffPath);
}
