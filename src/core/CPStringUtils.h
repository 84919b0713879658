#pragma once

#include <string>
#include <string_view>

// Whitespace is space, tab, carriage return and line feed, nothing else.
inline bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

void Trim(std::string &s);
void ToLower(std::string &s);
void ToUpper(std::string &s);
std::string Lowered(std::string s);
// Every character is '-', '.' or a digit (true for the empty string).
bool IsNumber(std::string_view s);
// Every character is '-' or a digit (true for the empty string).
bool IsInteger(std::string_view s);
