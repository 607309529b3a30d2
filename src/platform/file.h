#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace reqlog::platform {

// An open file or directory, read access only. Move-only; closes its handle when destroyed.
// It remembers the path it was opened by, for the error texts of later reads.
class File {
public:
    File() = default;
    File(std::intptr_t handle, std::string path) : handle_(handle), path_(std::move(path)) {}
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();

    bool isOpen() const { return handle_ != invalid; }
    const std::string& path() const { return path_; }
    std::intptr_t handle() const { return handle_; }

    static constexpr std::intptr_t invalid = -1;

private:
    std::intptr_t handle_ = invalid;  // a file descriptor on POSIX, a HANDLE on Windows
    std::string path_;
};

// Opens an existing file or directory for reading, following links; others may keep reading
// and writing it meanwhile (on Windows, not delete or rename it). A long absolute Windows path
// is opened in its extended-length form. Fails with "open PATH: <system text>", PATH as given.
[[nodiscard]] Result<File> openForReading(const std::string& path);

// Reads up to buffer.size() bytes; 0 bytes and no error at the end of the file.
// Fails with "read PATH: <system text>", PATH as the file was opened.
[[nodiscard]] Result<std::size_t> readSome(File& file, std::span<char> buffer);

// The size of the open file in bytes now; it may change while the file is read. Only a hint:
// fails with "stat PATH: <system text>".
[[nodiscard]] Result<std::uint64_t> sizeOf(File& file);

struct DirEntry {
    std::string name;  // UTF-8 (WTF-8 on Windows), never "." or ".."
    bool isDirectory = false;  // false for a symbolic link or a junction, whatever it points to
};

// Lists every entry of an open directory, in the order the file system returns them, hidden
// ones included; an empty volume root lists as empty. On failure the entries read before it
// are in `entries` and the error says why: "readdir PATH: ..." when the listing cannot begin
// or the path is not a directory (Windows: the text of a path not found), and when reading the
// entries fails later on, "GetFileInformationByHandleEx PATH: ..." on Windows, "readdir
// PATH: ..." on POSIX.
[[nodiscard]] Error listDirectory(File& dir, std::vector<DirEntry>& entries);

// The path of `name` inside `dir`: the two joined by the platform's separator, as bytes.
std::string joinPath(std::string_view dir, std::string_view name);

}  // namespace reqlog::platform
