#pragma once

#include <string>

// The fixed-function pipeline as one shader pair: transforms, per-vertex
// lights and material, fog, three texture stages, alpha test.
extern const char kPGfxBuiltinVertex[];
std::string PGfxBuiltinFragment();

// bool PGfxPassesAlphaTest(float alpha, int func, float ref): the alpha
// test as the device states set it, for the built-in and the effects.
extern const char kPGfxAlphaTestGlsl[];
