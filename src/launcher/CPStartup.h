#pragma once

#include <cstdio>

// The engine's start-up, shared by the launcher and the headless runner: the
// log first, then every manager in its fixed order (each records itself as its
// class's process-wide instance and lives until the process ends), then the
// script list and the strings. Works in the current directory, the game folder.
// A non-null logEcho also receives every log report from the start on.
void StartEngine(std::FILE *logEcho = nullptr);
