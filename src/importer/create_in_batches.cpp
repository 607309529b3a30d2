#include "importer/create_in_batches.h"

namespace reqlog {

// The database layer is not in place yet: records are counted by the caller and dropped here.
void CreateInBatches(LogRecordList&) {}

}  // namespace reqlog
