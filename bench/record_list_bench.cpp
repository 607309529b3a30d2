// What holding a file's records costs: the importer's read, match and LogRecordList::add over
// log files, one list per file as parseLog holds them, against two other ways:
//   list      LogRecordList as it is: the record array grows by a quarter and moves;
//   reserved  the same layout with the record array reserved once from the file's size, so
//             that it never moves;
//   reused    as reserved, but one list kept for all the files, emptied between them, so
//             that a later file reuses the pages of an earlier one.
// Prints the time, the minor page faults and the growth of the peak resident memory per
// record of the largest file. Run each way in a fresh process, as the program holds its lists
// once per process start (Linux only: the counts come from /proc/self).
//
//   record_list_bench list|reserved|reused LOGFILE...
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "importer/duration.h"
#include "importer/line_reader.h"
#include "importer/log_record_list.h"
#include "importer/request_line.h"
#include "platform/file.h"

namespace {

using namespace reqlog;

// The shortest line that the request-time pattern matches, with its line feed: a bound on
// the records that a file of a given size can hold.
constexpr std::size_t shortestRequestLine = 48;

// LogRecordList's layout and text store, with its record array reserved up front.
class ReservedList {
public:
    void reserve(std::size_t bound) { records_.reserve(bound); }

    // Empties the list and keeps its memory: the next records go where the first ones were.
    void clear() {
        records_.clear();
        used_ = 0;
        left_ = 0;
    }

    void add(std::string_view date, std::string_view time, std::int64_t durationMs, std::string_view uri) {
        std::size_t stampSize = date.size() + 1 + time.size();
        char* bytes = storeBytes(stampSize + uri.size());
        std::memcpy(bytes, date.data(), date.size());
        bytes[date.size()] = ' ';
        std::memcpy(bytes + date.size() + 1, time.data(), time.size());
        if (!uri.empty()) std::memcpy(bytes + stampSize, uri.data(), uri.size());
        LogRecord& record = records_.emplace_back();
        record.RequestTime = std::string_view(bytes, stampSize);
        if (!uri.empty()) record.URI = std::string_view(bytes + stampSize, uri.size());
        record.DurationMs = durationMs;
    }

    std::size_t size() const { return records_.size(); }

private:
    static constexpr std::size_t chunkSize = std::size_t{1} << 20;

    char* storeBytes(std::size_t size) {
        if (size > left_) {
            if (used_ == chunks_.size()) chunks_.push_back(std::make_unique_for_overwrite<char[]>(chunkSize));
            free_ = chunks_[used_++].get();
            left_ = chunkSize;
        }
        char* bytes = free_;
        free_ += size;
        left_ -= size;
        return bytes;
    }

    std::vector<LogRecord> records_;
    std::vector<std::unique_ptr<char[]>> chunks_;  // texts here are shorter than a chunk
    std::size_t used_ = 0;                          // the chunks in use
    char* free_ = nullptr;
    std::size_t left_ = 0;
};

std::size_t recordBound(const char* path) { return std::filesystem::file_size(path) / shortestRequestLine + 1; }

// Field 10 of /proc/self/stat: the minor faults so far.
long minorFaults() {
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    for (int i = 3; i <= 10; ++i) fields >> field;
    return std::stol(field);
}

// The peak resident set so far, in KiB.
long peakResidentKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
    }
    return 0;
}

template <class List>
std::size_t readInto(const char* path, List& records) {
    auto file = platform::openForReading(path);
    if (file.error) {
        std::fprintf(stderr, "record_list_bench: %s\n", file.error.text.c_str());
        std::exit(1);
    }
    LineReader reader(file.value);
    for (;;) {
        auto line = reader.next();
        if (line.error || !line.value) break;
        auto match = matchRequestLine(*line.value);
        if (!match) continue;
        auto duration = parseDuration(match->duration);
        if (!duration.error) records.add(match->date, match->time, duration.value, match->uri);
    }
    return records.size();
}

}  // namespace

int main(int argc, char** argv) {
    std::string_view way = argc >= 3 ? argv[1] : "";
    if (way != "list" && way != "reserved" && way != "reused") {
        std::fprintf(stderr, "usage: record_list_bench list|reserved|reused LOGFILE...\n");
        return 2;
    }
    long faults = minorFaults();
    long peak = peakResidentKiB();
    auto start = std::chrono::steady_clock::now();
    std::size_t count = 0;
    std::size_t largest = 0;
    ReservedList kept;
    for (int i = 2; i < argc; ++i) {
        std::size_t held = 0;
        if (way == "list") {
            LogRecordList records;
            held = readInto(argv[i], records);
        } else if (way == "reserved") {
            ReservedList records;
            records.reserve(recordBound(argv[i]));
            held = readInto(argv[i], records);
        } else {
            kept.clear();
            kept.reserve(recordBound(argv[i]));
            held = readInto(argv[i], kept);
        }
        count += held;
        largest = std::max(largest, held);
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    faults = minorFaults() - faults;
    peak = peakResidentKiB() - peak;
    std::printf("%-8s %zu records in %d files: %.3f s, %ld minor faults, peak resident +%.1f bytes per record held\n",
                argv[1], count, argc - 2, seconds, faults,
                1024.0 * static_cast<double>(peak) / static_cast<double>(largest));
    return 0;
}
