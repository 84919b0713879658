#pragma once

#include "CPLevelSource.h"

#include "core/CPFileWriter.h"

#include <gtest/gtest.h>

#include <string>

// Writes "Data\Levels\<name>.lvl" from a level source, as vblevel does.
inline void WriteLevelSource(const std::string &name, const std::string &source) {
  CPLevelFile level;
  std::string error;
  ASSERT_TRUE(ParseLevelSource(source, name, level, error)) << error;
  CPFileWriter out("Data\\Levels\\" + name + ".lvl", false);
  level.Write(out);
  ASSERT_EQ(out.Save(), 0);
}
