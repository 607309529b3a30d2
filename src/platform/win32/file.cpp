#include "platform/file.h"

#include <windows.h>

#include <algorithm>

#include "platform/win32/os_error.h"
#include "platform/win32/system_path.h"
#include "platform/win32/wide.h"

namespace reqlog::platform {
namespace {

HANDLE handleOf(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

File::File(File&& other) noexcept
    : handle_(std::exchange(other.handle_, invalid)), path_(std::move(other.path_)) {}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        if (handle_ != invalid) CloseHandle(handleOf(handle_));
        handle_ = std::exchange(other.handle_, invalid);
        path_ = std::move(other.path_);
    }
    return *this;
}

File::~File() {
    if (handle_ != invalid) CloseHandle(handleOf(handle_));
}

Result<File> openForReading(const std::string& path) {
    // The system would call an empty path one that was not found; it is a missing file.
    if (path.empty()) return {{}, win32::osError("open " + path, ERROR_FILE_NOT_FOUND)};
    std::u16string name = win32::systemPath(path);
    // Sharing reads and writes but not deletion keeps the entry in its place while it is read.
    // Backup semantics let the same call open directories.
    HANDLE handle = CreateFileW(win32::wide(name), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return {{}, win32::osError("open " + path, GetLastError())};
    return {File(reinterpret_cast<std::intptr_t>(handle), path), {}};
}

Result<std::size_t> readSome(File& file, std::span<char> buffer) {
    DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(buffer.size(), 1u << 30));
    DWORD got = 0;
    if (!ReadFile(handleOf(file.handle()), buffer.data(), wanted, &got, nullptr)) {
        return {0, win32::osError("read " + file.path(), GetLastError())};
    }
    return {got, {}};
}

Result<std::uint64_t> sizeOf(File& file) {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handleOf(file.handle()), &size)) {
        return {0, win32::osError("stat " + file.path(), GetLastError())};
    }
    return {static_cast<std::uint64_t>(size.QuadPart), {}};
}

std::string joinPath(std::string_view dir, std::string_view name) {
    std::string path;
    path.reserve(dir.size() + 1 + name.size());
    path += dir;
    path += '\\';
    path += name;
    return path;
}

}  // namespace reqlog::platform
