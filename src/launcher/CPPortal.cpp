/*
 * Builds the portal's page addresses from a host name. The host comes from the
 * VELBROOK_PORTAL_HOST environment variable when that variable holds a valid host name, and from
 * the built-in default otherwise. A rejected value is reported on stderr only once per process.
 */
#include "launcher/CPPortal.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace {

// Dot-separated labels of letters, digits and inner dashes, and an optional
// port from 1 to 65535: nothing that could change the path or scheme of the
// addresses built from it.
bool IsHost(const std::string &text) {
  // Everything before the first colon is the host; a second colon ends up in the port and fails
  // the digit check.
  std::size_t colon = text.find(':');
  const std::string host = text.substr(0, colon);
  if (host.empty() || host.size() > 253)
    return false;
  std::size_t start = 0;
  // A leading, trailing or doubled dot produces an empty label and is rejected.
  while (start <= host.size()) {
    std::size_t dot = host.find('.', start);
    if (dot == std::string::npos)
      dot = host.size();
    const std::string label = host.substr(start, dot - start);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-')
      return false;
    for (char c : label)
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-')
        return false;
    start = dot + 1;
  }
  if (colon == std::string::npos)
    return true;
  const std::string port = text.substr(colon + 1);
  if (port.empty() || port.size() > 5)
    return false;
  for (char c : port)
    if (!std::isdigit(static_cast<unsigned char>(c)))
      return false;
  // At most five digits, so strtol cannot overflow; 0 and values above 65535 are refused.
  const long value = std::strtol(port.c_str(), nullptr, 10);
  return value >= 1 && value <= 65535;
}

}  // namespace

std::string PortalHost() {
  // An unset or empty variable silently uses the default.
  if (const char *env = std::getenv("VELBROOK_PORTAL_HOST"); env && *env) {
    if (IsHost(env))
      return env;
    static bool warned = false;
    if (!warned)
      std::fprintf(stderr, "VELBROOK_PORTAL_HOST: \"%s\" is not a host name; using %s\n", env,
                   VELBROOK_PORTAL_HOST_DEFAULT);
    warned = true;
  }
  return VELBROOK_PORTAL_HOST_DEFAULT;
}

// Both addresses use plain HTTP with fixed paths, so only the host part varies.
std::string PortalPageAddress() { return "http://" + PortalHost() + "/splash/velbrookrally/pads.php"; }

std::string StatisticsAddress() { return "http://" + PortalHost() + "/stats/velbrookrally.html"; }
