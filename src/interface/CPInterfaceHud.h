#pragma once

#include "interface/CPRaceHud.h"

#include <lua.hpp>

#include <memory>

class CPInterface;

// The HUD's element operations on an interface.
std::unique_ptr<CPHudTarget> MakeHudTarget(CPInterface &ui);

// The HUD view of the live interface a script passed at that position, or
// null for a null or stale handle.
std::unique_ptr<CPHudTarget> HudTargetArg(lua_State *L, int index);
