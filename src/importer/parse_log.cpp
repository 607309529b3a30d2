#include "importer/parse_log.h"

#include <algorithm>
#include <cstdint>

#include "importer/create_in_batches.h"
#include "importer/duration.h"
#include "importer/line_reader.h"
#include "importer/log_record_list.h"
#include "importer/request_line.h"
#include "log/logger.h"

namespace reqlog {
namespace {

// The shortest request-time line is 47 bytes and its line feed, so a file of n bytes holds
// at most n / 48 + 1 records. Beyond the cap the list grows on its own, a quarter at a time.
constexpr std::uint64_t shortestLine = 48;
constexpr std::uint64_t reserveCap = std::uint64_t{1} << 20;

void reserveFor(platform::File& file, LogRecordList& records) {
    auto size = platform::sizeOf(file);
    if (size.error) return;  // only a hint: the reading reports what is wrong with the file
    records.reserve(static_cast<std::size_t>(std::min(size.value / shortestLine + 1, reserveCap)));
}

}  // namespace

void parseLog(platform::File& file) {
    LineReader reader(file);
    LogRecordList records;
    reserveFor(file, records);
    for (;;) {
        auto line = reader.next();
        if (line.error) log::fatalText(line.error);
        if (!line.value) break;
        auto match = matchRequestLine(*line.value);
        if (!match) continue;
        auto duration = parseDuration(match->duration);
        if (duration.error) {
            log::line("Error converting duration to int:", duration.error);
            continue;
        }
        records.add(match->date, match->time, duration.value, match->uri);
    }
    log::line("新增入库：", static_cast<std::int64_t>(records.size()));
    CreateInBatches(records);
}

}  // namespace reqlog
