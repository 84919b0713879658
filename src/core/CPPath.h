#pragma once

#include <string>

// Game paths are written with backslashes in any letter case ("DATA\Player.dat").
// Separators become '/', and each component matches an existing entry
// case-insensitively (an exact match wins); components that do not exist are
// kept as written. Relative paths are relative to the current directory, the
// game folder.
std::string ResolvePath(const std::string &gamePath);

// As ResolvePath, and creates the missing folders of the path's parent.
std::string ResolvePathForWrite(const std::string &gamePath);

// A plain file name as scripts may pass it: not empty, no separator, not "."
// or "..", no NUL. Names that fail stay out of the file system entirely.
bool IsPlainFileName(const std::string &name);

// IsPlainFileName for a name a script passed to the operation `what`: a
// refused name is written to the log.
bool AcceptScriptFileName(const char *what, const std::string &name);

// A relative game path inside the "Data" folder, as data files name other
// files ("data\textures\sky.tga"): no drive, no leading separator, no "..".
bool IsGameDataPath(const std::string &path);

// IsGameDataPath for a path that the file `from` names: a refused path is
// written to the log.
bool AcceptDataPath(const std::string &from, const std::string &path);

// A path a script passed, when it names a readable regular file inside the
// game folder (the current directory): its full path; "" otherwise. Paths
// that step out, absolute ones and symbolic links that lead out are refused.
std::string ScriptGameFile(const char *path);
