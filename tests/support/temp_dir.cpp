/*
 * Makes a uniquely named directory under the system's temporary directory, writes files and
 * subdirectories in it, and removes it all on destruction, converting every name through char8_t
 * strings so it is read as UTF-8.
 */
#include "support/temp_dir.h"

#include <fstream>
#include <random>
#include <stdexcept>
#include <system_error>

namespace reqlog::test {

std::filesystem::path fromUtf8(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string toUtf8(const std::filesystem::path& path) {
    std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

TempDir::TempDir() {
    std::random_device seed;
    std::mt19937_64 random(seed());
    auto base = std::filesystem::temp_directory_path();
    for (;;) {
        // Names are random numbers below 10^12; create_directory returns false on an existing
        // name, so the loop retries, and throws on other failures.
        path_ = base / ("reqlog-test-" + std::to_string(random() % 1'000'000'000'000));
        // false when it exists already: pick another name.
        if (std::filesystem::create_directory(path_)) return;
    }
}

TempDir::~TempDir() {
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::pathOf(std::string_view name) const { return toUtf8(path_ / fromUtf8(name)); }

std::string TempDir::write(std::string_view name, std::string_view bytes) const {
    auto file = path_ / fromUtf8(name);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    // Checking the stream after close catches a failed open, write or flush alike.
    if (!out) throw std::runtime_error("cannot write " + toUtf8(file));
    return toUtf8(file);
}

std::string TempDir::makeDir(std::string_view name) const {
    auto dir = path_ / fromUtf8(name);
    // Creates missing parents too; an existing directory is not an error.
    std::filesystem::create_directories(dir);
    return toUtf8(dir);
}

}  // namespace reqlog::test
