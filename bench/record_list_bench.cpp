// What holding a file's records costs: the importer's read, match and LogRecordList::add over
// log files, one list per file as parseLog holds them, in two ways:
//   growing   no room reserved: the record array grows by a quarter and moves;
//   reserved  room reserved once from the file's size, as parseLog does, so it never moves.
// Prints the time, the minor page faults and the growth of the peak resident memory per
// record of the largest file. Run each way in a fresh process, as the program holds its lists
// once per process start (Linux only: the counts come from /proc/self).
//
//   record_list_bench growing|reserved LOGFILE...
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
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

std::size_t readInto(const char* path, LogRecordList& records) {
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
    if (way != "growing" && way != "reserved") {
        std::fprintf(stderr, "usage: record_list_bench growing|reserved LOGFILE...\n");
        return 2;
    }
    long faults = minorFaults();
    long peak = peakResidentKiB();
    auto start = std::chrono::steady_clock::now();
    std::size_t count = 0;
    std::size_t largest = 0;
    for (int i = 2; i < argc; ++i) {
        LogRecordList records;
        if (way == "reserved") records.reserve(recordBound(argv[i]));
        std::size_t held = readInto(argv[i], records);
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
