/*
 * Stores one file's parsed records through the shared db handle, using a field mapping that is
 * built once.
 */
#include "importer/create_in_batches.h"

#include "importer/db.h"
#include "log/logger.h"
#include "orm/model.h"

namespace reqlog {
namespace {

constexpr std::size_t batchSize = 1000;

// LogRecord's fields in their order; the mapping derives the columns from these names.
const orm::Model<LogRecord>& logRecordModel() {
    // The function-local static builds the mapping on first use and reuses it for every later
    // file.
    static const orm::Model<LogRecord> model{
        orm::field("ID", &LogRecord::ID),
        orm::field("RequestTime", &LogRecord::RequestTime),
        orm::field("DurationMs", &LogRecord::DurationMs),
        orm::field("URI", &LogRecord::URI),
        orm::field("RequestParams", &LogRecord::RequestParams),
        orm::field("ResponseData", &LogRecord::ResponseData),
    };
    return model;
}

}  // namespace

void CreateInBatches(LogRecordList& records) {
    // The span lets the insert write the generated IDs back into the list's records; an error is
    // only logged.
    orm::InsertResult result = db.createInBatches(logRecordModel(), records.records(), batchSize);
    if (result.error) log::line("数据入库错误:", result.error);
}

}  // namespace reqlog
