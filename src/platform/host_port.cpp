/*
 * Joins a host and a port into one address text, putting any host that holds a colon in brackets
 * so the port can still be told apart.
 */
#include "platform/host_port.h"

namespace reqlog::platform {

std::string joinHostPort(std::string_view host, std::uint16_t port) {
    std::string out;
    bool bracket = host.find(':') != std::string_view::npos;
    if (bracket) out += '[';
    out += host;
    if (bracket) out += ']';
    out += ':';
    out += std::to_string(port);
    return out;
}

}  // namespace reqlog::platform
