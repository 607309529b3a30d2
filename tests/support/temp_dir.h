#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace reqlog::test {

// The path of a UTF-8 name or path, and back: std::filesystem takes the platform's own
// encoding otherwise.
std::filesystem::path fromUtf8(std::string_view text);
std::string toUtf8(const std::filesystem::path& path);

// A fresh directory under the system's temporary directory, removed with everything in it
// when the owner goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The directory's own path, as UTF-8.
    std::string root() const { return toUtf8(path_); }
    // The path of `name` inside, as UTF-8.
    std::string pathOf(std::string_view name) const;

    // Writes `bytes` as the file `name` (a UTF-8 relative path), replacing it. Returns its path.
    std::string write(std::string_view name, std::string_view bytes) const;
    // Makes the directory `name` inside. Returns its path.
    std::string makeDir(std::string_view name) const;

private:
    std::filesystem::path path_;
};

}  // namespace reqlog::test
