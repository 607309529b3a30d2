#pragma once

#include "platform/file.h"

namespace reqlog {

// Reads one open log file to its end, collects a LogRecord for every request-time line whose
// duration fits 64 bits, writes the count line "新增入库： N" and hands the records to
// CreateInBatches. A duration out of range is logged and its line left out. A read failure
// (an over-long line included) is a fatal line: the process ends with status 1 and nothing
// of the file is stored. The file stays the caller's.
void parseLog(platform::File& file);

}  // namespace reqlog
