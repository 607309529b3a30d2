#pragma once

#include "importer/log_record_list.h"

namespace reqlog {

// Inserts the records of one file into `log_record` in batches of 1000, one transaction per
// file, through `db`. A failure is written as a log line; the run goes on.
void CreateInBatches(LogRecordList& records);

}  // namespace reqlog
