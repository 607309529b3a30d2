#pragma once

// Which information class a directory's entries are asked for in, chosen from the flags of
// the directory's volume. It needs no system header, so both choices are tested on every build.

#include <cstdint>

namespace reqlog::platform::win32 {

// The volume flag FILE_SUPPORTS_OPEN_BY_FILE_ID.
inline constexpr std::uint32_t volumeOpensByFileId = 0x01000000;

enum class ListingForm {
    withFileIds,    // FileIdBothDirectory(Restart)Info
    fullDirectory,  // FileFullDirectory(Restart)Info: the same names and attributes, no file ids
};

// File ids only where the volume can open files by them: other file systems (some network and
// third-party ones) refuse the class that carries them, and would list nothing.
constexpr ListingForm listingFormFor(std::uint32_t volumeFlags) {
    return (volumeFlags & volumeOpensByFileId) != 0 ? ListingForm::withFileIds : ListingForm::fullDirectory;
}

}  // namespace reqlog::platform::win32
