#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace reqlog::platform {

// "host:port", with an IPv6 address (any host holding a colon) in brackets: "[::1]:3306".
std::string joinHostPort(std::string_view host, std::uint16_t port);

}  // namespace reqlog::platform
