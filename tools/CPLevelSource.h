#pragma once

#include "race/CPLevelFile.h"

#include <string>

// The readable source of a level file:
//
//   [level]
//   header = 0, 0, 1500, 0
//   light = m11, m21, m31, m41, m12, m22, m32, m42, m13, m23, m33, m43
//   [objects]
//   player = x, y, z, qx, qy, qz, qw          (rotation and scale optional)
//   "checkpoint1,6" = x, y, z
//   [path c_path]
//   closed = 1
//   point = x, y, z                            (a smooth curve through the points)
//   segment = P0, P1, P2, P3                   (one Bezier segment, twelve values)
//
// False with "source:line: reason" in `error` on the first fault.
bool ParseLevelSource(const std::string &text, const std::string &sourceName, CPLevelFile &level,
                      std::string &error);

// The source that parses back into the same level (paths as segments).
std::string FormatLevelSource(const CPLevelFile &level);
