#pragma once

#include "core/CPManagedObject.h"

#include <lua.hpp>

// Argument accessors shared by every script function. Arguments are read by
// position (1 is the first); surplus arguments are ignored.

// A string or a number as text; anything else raises an error in the calling
// script. Call it before any object with a destructor is alive in the caller:
// the error unwinds with longjmp.
const char *CheckTextArg(lua_State *L, int index);
// A string or a number as text; anything else is null.
const char *TextArg(lua_State *L, int index);
// A number (or numeric text); anything else is 0.
double NumberArg(lua_State *L, int index);
// The number truncated toward zero, saturated to the int range.
int IntArg(lua_State *L, int index);
// nil, false and a missing argument are false; anything else is true.
bool BoolArg(lua_State *L, int index);
// Light or full user data as a raw pointer; anything else is null. The
// pointer is not checked: use ObjectArg for anything that will be used.
void *PointerArg(lua_State *L, int index);

// A live managed object of type T, or null. A stale or forged pointer reads
// as null, so it never reaches engine code.
template <class T> T *ObjectArg(lua_State *L, int index) {
  return CPManagedObject::FromPointer<T>(PointerArg(L, index));
}

int TruncateToInt(double value);
