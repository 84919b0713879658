#pragma once

// The fixed-function pipeline as one shader pair: transforms, per-vertex
// lights and material, fog, three texture stages, alpha test.
extern const char kPGfxBuiltinVertex[];
extern const char kPGfxBuiltinFragment[];
