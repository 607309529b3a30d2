// The line reader and the request-time matcher over a file of 200,000 typical lines, in
// bytes per second. The file is read from the page cache after the first pass.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "importer/line_reader.h"
#include "importer/request_line.h"
#include "platform/file.h"

namespace {

// Each pass reads this many lines; one in eight is other service chatter, so 175,000 lines per
// pass are built in the request-line format.
constexpr int lineCount = 200'000;

// Builds the whole input in memory, varying seconds, milliseconds, thread number, duration (i %
// 977) and page with i: for i = 8 the line has second 08, millisecond 008, exec-8, duration 8 and
// page=8, while i = 7 gives a chatter line.
std::string makeLines() {
    std::string bytes;
    char line[256];
    for (int i = 0; i < lineCount; ++i) {
        // One line in eight is other chatter of the service, as in real logs.
        int n = i % 8 == 7
                    ? std::snprintf(line, sizeof line,
                                    "2024-05-20 10:15:%02d.%03d INFO  [http-nio-8080-exec-%d] "
                                    "c.z.f.s.OrderService - order %d saved\n",
                                    i % 60, i % 1000, i % 10, i)
                    : std::snprintf(line, sizeof line,
                                    "2024-05-20 10:15:%02d.%03d INFO  [http-nio-8080-exec-%d] "
                                    "c.z.f.f.RequestTimeFilter - [2024-05-20 10:15:%02d] "
                                    "请求耗时：%d ms, uri=/api/order/list?page=%d&size=20&sort=created\n",
                                    i % 60, i % 1000, i % 10, i % 60, i % 977, i);
        // Appends exactly n bytes, the length snprintf reports without its terminating NUL.
        bytes.append(line, static_cast<std::size_t>(n));
    }
    return bytes;
}

// Writes to one fixed name in the temp directory, replacing any earlier file; binary mode keeps
// the line feeds untranslated, and the temporary stream is closed before the path is returned.
std::string writeInput() {
    auto path = std::filesystem::temp_directory_path() / "reqlog-parse-bench.log";
    std::string bytes = makeLines();
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path.string();
}

void ReadAndMatch(benchmark::State& state) {
    // Static, so the file is written once per process, on the first call and outside the timed
    // loop.
    static const std::string path = writeInput();
    std::int64_t bytes = 0;
    std::int64_t matched = 0;
    for (auto _ : state) {
        auto file = reqlog::platform::openForReading(path);
        if (file.error) {
            // The benchmark library requires the function to leave the loop after SkipWithError,
            // hence the return.
            state.SkipWithError(file.error.text.c_str());
            return;
        }
        reqlog::LineReader reader(file.value);
        for (;;) {
            auto line = reader.next();
            // A read error ends the pass like end of file and is not reported.
            if (line.error || !line.value) break;
            // The added 1 counts each line's line feed, which the line's size does not include.
            bytes += static_cast<std::int64_t>(line.value->size()) + 1;
            if (auto match = reqlog::matchRequestLine(*line.value)) {
                benchmark::DoNotOptimize(match->uri.data());
                ++matched;
            }
        }
    }
    state.SetBytesProcessed(bytes);
    // kAvgIterations divides the total by the iteration count, so the counter shows matches per
    // pass.
    state.counters["matched"] = benchmark::Counter(static_cast<double>(matched), benchmark::Counter::kAvgIterations);
}

BENCHMARK(ReadAndMatch)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
