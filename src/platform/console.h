#pragma once

#include <string_view>

namespace reqlog::platform {

enum class Stream { out, err };

// Hands `bytes` (UTF-8) to standard output or standard error in one write, unbuffered.
// A console receives the characters they encode; a file or a pipe receives the bytes.
// A write that fails is lost without notice. Callers serialise lines themselves.
void writeStream(Stream stream, std::string_view bytes);

}  // namespace reqlog::platform
