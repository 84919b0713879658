#pragma once

#include "world/CPMath.h"

#include <cstddef>
#include <string>
#include <vector>

// The sky's text files, read into plain data. Every line is a label (ignored)
// followed by values separated by spaces; ints read as atoi does, floats as
// atof. A value that is not a number, or a file that ends early, is written
// to the log with the file and line, and reading keeps what it has.

// One time of the day. Colours are 0 … 255.
struct CPSkyKeyframe {
  struct Layer {
    float angle = 0.0f; // radians, the layer's turn about its axis
    int shown = 0;      // 0 hides the layer
    float opacity = 0.0f;
    int value = 0;
  };

  float duration = 0.0f;    // seconds
  float cloudLight = 0.0f;  // brightness of the clouds
  float angle = 0.0f;       // radians, the dome's turn about z
  int channel = 0;          // the channel the weather tint keeps (file value − 1)
  std::vector<CPVector3> gradient; // the dome's colours, horizon to zenith
  CPVector3 sunColour{0.0f}, cloudColour{0.0f}, ambient{0.0f}, fog{0.0f};
  CPVector3 lightDirection{0.0f, 0.0f, -1.0f};
  CPVector3 lightColour{0.0f}; // 0 … 1
  int doubled = 0;             // sun and cloud colours were doubled
  std::vector<Layer> layers;
};

struct CPSkyLayerFile {
  CPVector3 direction{0.0f, 0.0f, 1.0f};
  float radius = 0.0f; // handed to the layer once its lines are read
  float size = 0.0f;
  float angle = 0.0f; // radians
  std::vector<std::string> lines;
};

struct CPSkyscapeFile {
  float timeScale = 4.0f;
  int startKeyframe = 0;
  float domeRadius = 0.0f, domeHeight = 0.0f;
  int domeSegments = 0;
  CPVector3 domeCentre{0.0f};
  std::string texture, effect;
  int pointCount = 0;
  std::vector<CPSkyKeyframe> keyframes;
  std::string layerTexture, layerEffect;
  std::vector<CPSkyLayerFile> layers;
  std::string phaseList;
  std::vector<std::string> groups;
};

struct CPWeatherPhase {
  float transition = 0.0f; // seconds
  float mean = 0.0f;       // seconds
  float variation = 0.0f;  // a fraction of the mean
  std::string group;
  int value5 = 0, value6 = 0;
  float value7 = 0.0f, value8 = 0.0f;
  int value9 = 0;
  float value10 = 0.0f;
  int value11 = 0, value12 = 0;
  int tint = 0;
  float probability = 0.0f;
  int value15 = 0;
};

struct CPCloudGroupFile {
  struct Entry {
    std::string file;
    CPVector3 offset{0.0f};
    float scale = 0.0f;
    float angle = 0.0f; // radians about z
    float value = 0.0f;
  };
  CPVector3 origin{0.0f};
  float value1 = 0.0f;
  int value2 = 0;
  CPVector3 wind{0.0f}; // the group's drift, units a second
  float value3 = 0.0f;
  std::vector<Entry> clouds;
};

struct CPPuff {
  CPVector3 position{0.0f};
  int i = 0, j = 0;
  float f = 0.0f;
  CPVector3 shading{0.0f, 0.0f, 1.0f}; // from its reference point, normalised
  float sizeA = 0.0f, sizeB = 0.0f;
};

struct CPCloudFile {
  std::vector<CPPuff> puffs;
  // Two values kept as read, then the lit and the shaded colour (0 … 255).
  float values[8] = {20.0f, 20.0f, 128.0f, 128.0f, 128.0f, 128.0f, 128.0f, 128.0f};
  float halfHeight = 0.0f, extent = 0.0f;
};

// Each reads a file image; `name` names it in the log. False when the file
// ended before everything it promised was read (what was read is kept).
bool ReadSkyscapeFile(const void *data, std::size_t size, const std::string &name, CPSkyscapeFile &file);
bool ReadWeatherPhaseFile(const void *data, std::size_t size, const std::string &name,
                          std::vector<CPWeatherPhase> &phases);
bool ReadCloudGroupFile(const void *data, std::size_t size, const std::string &name, CPCloudGroupFile &group);
// Puffs are scaled by `scale` and turned about z by `angle`.
bool ReadCloudFile(const void *data, std::size_t size, const std::string &name, float scale, float angle,
                   CPCloudFile &cloud);
