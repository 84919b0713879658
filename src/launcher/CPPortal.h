#pragma once

#include <string>

// The game portal's host: the build's VELBROOK_PORTAL_HOST, unless the
// environment variable of the same name holds a valid host[:port].
std::string PortalHost();
// The page the launcher window shows.
std::string PortalPageAddress();
// The statistics page opened when the player leaves without playing.
std::string StatisticsAddress();
