#include "launcher/CPPortal.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace {

// Letters, digits, dots, dashes and one optional port: nothing that could
// change the path or scheme of the addresses built from it.
bool IsHost(const std::string &host) {
  if (host.empty() || host.size() > 253 || host[0] == '-' || host[0] == '.')
    return false;
  std::size_t colon = host.find(':');
  for (std::size_t i = 0; i < host.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(host[i]);
    if (i == colon)
      continue;
    if (colon != std::string::npos && i > colon) {
      if (!std::isdigit(c))
        return false;
    } else if (!std::isalnum(c) && c != '.' && c != '-') {
      return false;
    }
  }
  return colon == std::string::npos || (colon > 0 && colon + 1 < host.size() && host.size() - colon <= 6);
}

}  // namespace

std::string PortalHost() {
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

std::string PortalPageAddress() { return "http://" + PortalHost() + "/splash/velbrookrally/pads.php"; }

std::string StatisticsAddress() { return "http://" + PortalHost() + "/stats/velbrookrally.html"; }
