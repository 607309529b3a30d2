#include "platform/file.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/os_error.h"

namespace reqlog::platform {

File::File(File&& other) noexcept
    : handle_(std::exchange(other.handle_, invalid)), path_(std::move(other.path_)) {}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        if (handle_ != invalid) ::close(static_cast<int>(handle_));
        handle_ = std::exchange(other.handle_, invalid);
        path_ = std::move(other.path_);
    }
    return *this;
}

File::~File() {
    if (handle_ != invalid) ::close(static_cast<int>(handle_));
}

Result<File> openForReading(const std::string& path) {
    int fd;
    // Without O_NONBLOCK the open of a FIFO waits for a writer, for ever in an unattended run;
    // reads block again as usual, so a FIFO without a writer reads as an empty file.
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return {{}, posix::osError("open " + path, errno)};
    File file(fd, path);
    int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) return {{}, posix::osError("open " + path, errno)};
    return {std::move(file), {}};
}

Result<std::size_t> readSome(File& file, std::span<char> buffer) {
    ssize_t n;
    do {
        n = ::read(static_cast<int>(file.handle()), buffer.data(), buffer.size());
    } while (n < 0 && errno == EINTR);
    if (n < 0) return {0, posix::osError("read " + file.path(), errno)};
    return {static_cast<std::size_t>(n), {}};
}

Result<std::uint64_t> sizeOf(File& file) {
    struct stat status {};
    if (::fstat(static_cast<int>(file.handle()), &status) != 0) {
        return {0, posix::osError("stat " + file.path(), errno)};
    }
    return {static_cast<std::uint64_t>(status.st_size), {}};
}

namespace {

// The directory stream reads through its own descriptor so that `File` keeps owning its one.
struct DirStream {
    DIR* dir = nullptr;
    ~DirStream() {
        if (dir != nullptr) ::closedir(dir);
    }
};

bool isDirectory(DIR* dir, const dirent& entry) {
    if (entry.d_type == DT_DIR) return true;
    if (entry.d_type != DT_UNKNOWN) return false;
    // Some file systems leave the type open; ask without following a link, so that a link
    // to a directory still counts as no directory. An entry gone meanwhile is no directory.
    struct stat info {};
    if (::fstatat(::dirfd(dir), entry.d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) return false;
    return S_ISDIR(info.st_mode);
}

}  // namespace

Error listDirectory(File& dir, std::vector<DirEntry>& entries) {
    const std::string context = "readdir " + dir.path();
    int fd = ::fcntl(static_cast<int>(dir.handle()), F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return posix::osError(context, errno);
    DirStream stream{::fdopendir(fd)};
    if (stream.dir == nullptr) {
        int code = errno;
        ::close(fd);
        return posix::osError(context, code);
    }
    // The duplicate shares its offset with the caller's descriptor: start from the top.
    ::rewinddir(stream.dir);
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(stream.dir);
        if (entry == nullptr) {
            if (errno != 0) return posix::osError(context, errno);
            return {};
        }
        std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        entries.push_back(DirEntry{std::string(name), isDirectory(stream.dir, *entry)});
    }
}

std::string joinPath(std::string_view dir, std::string_view name) {
    std::string path;
    path.reserve(dir.size() + 1 + name.size());
    path += dir;
    path += '/';
    path += name;
    return path;
}

}  // namespace reqlog::platform
