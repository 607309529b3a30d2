#pragma once

#include <string_view>

namespace reqlog::platform {

enum class Stream { out, err };

// Hands `bytes` (UTF-8) to standard output or standard error in one write, unbuffered.
// Each stream is classified once, on the first write: a pipe, else a console, else a file.
// A file or a pipe receives the bytes unchanged. A Windows console receives the characters
// they encode, whatever its code page: a byte that begins no valid sequence shows as U+FFFD,
// and a sequence cut off at the end of one write is completed by the next write to that
// stream. A write that fails is lost without notice. Callers serialise writes themselves.
void writeStream(Stream stream, std::string_view bytes);

}  // namespace reqlog::platform
