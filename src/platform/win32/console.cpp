#include "platform/console.h"

#include <windows.h>

#include <algorithm>
#include <string>

#include "platform/console_decoder.h"
#include "platform/win32/wide.h"

namespace reqlog::platform {
namespace {

enum class Kind { absent, console, pipe, file };

// One standard stream, classified once. The decoder keeps a sequence cut at the end of a
// write for the next one; `units` is the buffer reused for every line.
struct Target {
    HANDLE handle = nullptr;
    Kind kind = Kind::absent;
    ConsoleDecoder decoder;
    std::u16string units;
};

Target classify(DWORD which) {
    Target target;
    target.handle = GetStdHandle(which);
    if (target.handle == nullptr || target.handle == INVALID_HANDLE_VALUE) return target;
    DWORD mode = 0;
    if (GetFileType(target.handle) == FILE_TYPE_PIPE) {
        target.kind = Kind::pipe;
    } else if (GetConsoleMode(target.handle, &mode)) {
        target.kind = Kind::console;
    } else {
        target.kind = Kind::file;
    }
    return target;
}

Target& targetOf(Stream stream) {
    static Target targets[2] = {classify(STD_OUTPUT_HANDLE), classify(STD_ERROR_HANDLE)};
    return targets[stream == Stream::out ? 0 : 1];
}

void writeBytes(HANDLE handle, std::string_view bytes) {
    // The loop only continues a write that the system cut short.
    while (!bytes.empty()) {
        DWORD written = 0;
        DWORD size = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        if (!WriteFile(handle, bytes.data(), size, &written, nullptr) || written == 0) return;
        bytes.remove_prefix(written);
    }
}

void writeConsole(Target& target, std::string_view bytes) {
    target.units.clear();
    target.decoder.decode(bytes, target.units);
    std::u16string_view rest = target.units;
    while (!rest.empty()) {
        DWORD written = 0;
        DWORD size = static_cast<DWORD>(consolePieceLength(rest));
        // What the console has not taken is offered again; a console that takes nothing at
        // all would keep this loop going for ever, so that ends the line.
        if (!WriteConsoleW(target.handle, win32::wide(rest.data()), size, &written, nullptr) ||
            written == 0) {
            return;
        }
        rest.remove_prefix(written);
    }
}

}  // namespace

void writeStream(Stream stream, std::string_view bytes) {
    Target& target = targetOf(stream);
    switch (target.kind) {
        case Kind::console: writeConsole(target, bytes); return;
        case Kind::pipe:
        case Kind::file: writeBytes(target.handle, bytes); return;
        case Kind::absent: return;
    }
}

}  // namespace reqlog::platform
