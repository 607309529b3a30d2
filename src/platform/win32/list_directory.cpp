#include "platform/file.h"

#include <windows.h>

#include <cstdint>

#include "platform/win32/listing_form.h"
#include "platform/win32/os_error.h"
#include "platform/win32/wide.h"

namespace reqlog::platform {
namespace {

static_assert(win32::volumeOpensByFileId == FILE_SUPPORTS_OPEN_BY_FILE_ID);

// Room for a few hundred entries per call; the buffer is read again for every batch.
constexpr DWORD bufferBytes = 64 * 1024;

// The information classes of one form: the first call's, which starts from the top, and the
// later calls'. `Info` is the record that the system writes for each entry in that form.
template <class Info>
struct Form {
    FILE_INFO_BY_HANDLE_CLASS first;
    FILE_INFO_BY_HANDLE_CLASS next;
};

constexpr Form<FILE_ID_BOTH_DIR_INFO> withFileIds{FileIdBothDirectoryRestartInfo, FileIdBothDirectoryInfo};
constexpr Form<FILE_FULL_DIR_INFO> fullDirectory{FileFullDirectoryRestartInfo, FileFullDirectoryInfo};

template <class Info>
bool isDirectory(const Info& entry) {
    if ((entry.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return false;
    if ((entry.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return true;
    // For a reparse point the listing puts the reparse tag where the EA size would be.
    // Links and junctions count as no directory, whatever they point to.
    return entry.EaSize != IO_REPARSE_TAG_SYMLINK && entry.EaSize != IO_REPARSE_TAG_MOUNT_POINT;
}

// Appends the entries of one filled buffer, leaving out "." and "..".
template <class Info>
void takeEntries(const unsigned char* buffer, std::vector<DirEntry>& entries) {
    for (std::size_t offset = 0;;) {
        const auto& entry = *reinterpret_cast<const Info*>(buffer + offset);
        std::u16string_view name = win32::units(entry.FileName, entry.FileNameLength / sizeof(WCHAR));
        if (name != u"." && name != u"..") {
            entries.push_back(DirEntry{win32::fromSystem(name), isDirectory(entry)});
        }
        if (entry.NextEntryOffset == 0) return;
        offset += entry.NextEntryOffset;
    }
}

template <class Info>
Error readEntries(HANDLE handle, const std::string& path, Form<Info> form, std::vector<DirEntry>& entries) {
    // 8-byte units: the entries the system writes into it are aligned so.
    std::vector<std::uint64_t> buffer(bufferBytes / sizeof(std::uint64_t));
    FILE_INFO_BY_HANDLE_CLASS kind = form.first;
    for (bool first = true;; first = false) {
        if (!GetFileInformationByHandleEx(handle, kind, buffer.data(), bufferBytes)) {
            DWORD code = GetLastError();
            if (code == ERROR_NO_MORE_FILES) return {};
            // An empty root directory of a volume has not even "." and "..".
            if (first && code == ERROR_FILE_NOT_FOUND) return {};
            return win32::osError("GetFileInformationByHandleEx " + path, code);
        }
        kind = form.next;
        takeEntries<Info>(reinterpret_cast<const unsigned char*>(buffer.data()), entries);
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
    DWORD volumeFlags = 0;
    if (!GetVolumeInformationByHandleW(handle, nullptr, 0, nullptr, nullptr, &volumeFlags, nullptr, 0)) {
        return win32::osError("readdir " + dir.path(), GetLastError());
    }
    if (win32::listingFormFor(volumeFlags) == win32::ListingForm::withFileIds) {
        return readEntries(handle, dir.path(), withFileIds, entries);
    }
    return readEntries(handle, dir.path(), fullDirectory, entries);
}

}  // namespace reqlog::platform
