#pragma once

#include <string>

// The fixed-function pipeline as one shader pair: transforms, per-vertex
// lights and material, fog, three texture stages, alpha test. The sources
// follow "#version 330 core" and the #defines of one state (RHW, LIGHTING,
// COLOR_OP, ...), so each state's shaders keep only what it uses.
extern const char kPGfxBuiltinVertex[];
std::string PGfxBuiltinFragment();

// bool PGfxPassesAlphaTest(float alpha, int func, float ref): the alpha
// test as the device states set it, for the built-in and the effects.
extern const char kPGfxAlphaTestGlsl[];
