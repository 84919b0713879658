#pragma once

// Adds the "Interfaces and windows" family to the script tables: the main
// table's 30 functions, and GetWindowPosition and SetCursor again in the
// extra table.
void RegisterInterfaceFunctions();
