/*
 * Converts engine variables to and from text. Parse accepts a value only when the stream reads it
 * from the first character and only whitespace follows it.
 */
#include "core/CPDator.h"

#include <sstream>

namespace {

// Stream extraction without leading-whitespace skipping; the whole text must
// be consumed (trailing whitespace aside) for the value to count.
template <class T> bool Parse(const std::string &text, T &out) {
  std::istringstream in(text);
  in.unsetf(std::ios::skipws);
  // "5 " parses, but " 5" and "5x" do not, and an int out of range such as "3000000000" fails the
  // stream, so the variable keeps its value.
  T value{};
  in >> value;
  if (in.fail())
    return false;
  char c;
  while (in.get(c))
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
      return false;
  out = value;
  return true;
}

} // namespace

bool CPIntDator::Assign(const std::string &text) { return Parse(text, *variable_); }

bool CPIntDator::Add(const std::string &text) {
  std::int32_t v;
  if (!Parse(text, v))
    return false;
  *variable_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(*variable_) + static_cast<std::uint32_t>(v));
  return true;
}

bool CPIntDator::Subtract(const std::string &text) {
  std::int32_t v;
  if (!Parse(text, v))
    return false;
  *variable_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(*variable_) - static_cast<std::uint32_t>(v));
  return true;
}

std::string CPIntDator::ToString() const { return std::to_string(*variable_); }

bool CPFloatDator::Assign(const std::string &text) { return Parse(text, *variable_); }

bool CPFloatDator::Add(const std::string &text) {
  float v;
  if (!Parse(text, v))
    return false;
  *variable_ += v;
  return true;
}

bool CPFloatDator::Subtract(const std::string &text) {
  float v;
  if (!Parse(text, v))
    return false;
  *variable_ -= v;
  return true;
}

std::string CPFloatDator::ToString() const {
  std::ostringstream out;
  // Uses the default stream precision, so 0.1f prints as "0.1"; Equals compares this text, so
  // "0.10" does not match.
  out << static_cast<double>(*variable_);
  return out.str();
}
