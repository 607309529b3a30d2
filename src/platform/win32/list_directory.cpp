#include "platform/file.h"

#include <windows.h>

#include <cstdint>

#include "platform/win32/os_error.h"
#include "platform/win32/wide.h"

namespace reqlog::platform {
namespace {

// Room for a few hundred entries per call; the buffer is read again for every batch.
constexpr DWORD bufferBytes = 64 * 1024;

bool isDirectory(const FILE_ID_BOTH_DIR_INFO& entry) {
    if ((entry.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return false;
    if ((entry.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return true;
    // For a reparse point the listing puts the reparse tag where the EA size would be.
    // Links and junctions count as no directory, whatever they point to.
    return entry.EaSize != IO_REPARSE_TAG_SYMLINK && entry.EaSize != IO_REPARSE_TAG_MOUNT_POINT;
}

// Appends the entries of one filled buffer, leaving out "." and "..".
void takeEntries(const unsigned char* buffer, std::vector<DirEntry>& entries) {
    for (std::size_t offset = 0;;) {
        const auto& entry = *reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buffer + offset);
        std::u16string_view name = win32::units(entry.FileName, entry.FileNameLength / sizeof(WCHAR));
        if (name != u"." && name != u"..") {
            entries.push_back(DirEntry{win32::fromSystem(name), isDirectory(entry)});
        }
        if (entry.NextEntryOffset == 0) return;
        offset += entry.NextEntryOffset;
    }
}

}  // namespace

Error listDirectory(File& dir, std::vector<DirEntry>& entries) {
    HANDLE handle = reinterpret_cast<HANDLE>(dir.handle());
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle, &info)) {
        return win32::osError("readdir " + dir.path(), GetLastError());
    }
    // A file opens as well as a directory does; its listing fails as a path not found.
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return win32::osError("readdir " + dir.path(), ERROR_PATH_NOT_FOUND);
    }
    // 8-byte units: the entries the system writes into it are aligned so.
    std::vector<std::uint64_t> buffer(bufferBytes / sizeof(std::uint64_t));
    FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;
    for (bool first = true;; first = false) {
        if (!GetFileInformationByHandleEx(handle, kind, buffer.data(), bufferBytes)) {
            DWORD code = GetLastError();
            if (code == ERROR_NO_MORE_FILES) return {};
            // An empty root directory of a volume has not even "." and "..".
            if (first && code == ERROR_FILE_NOT_FOUND) return {};
            return win32::osError("GetFileInformationByHandleEx " + dir.path(), code);
        }
        kind = FileIdBothDirectoryInfo;
        takeEntries(reinterpret_cast<const unsigned char*>(buffer.data()), entries);
    }
}

}  // namespace reqlog::platform
