#include "importer/parse_log.h"

#include <cstdint>

#include "importer/create_in_batches.h"
#include "importer/duration.h"
#include "importer/line_reader.h"
#include "importer/log_record_list.h"
#include "importer/request_line.h"
#include "log/logger.h"

namespace reqlog {

void parseLog(platform::File& file) {
    LineReader reader(file);
    LogRecordList records;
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
