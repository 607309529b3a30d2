#include "importer/db.h"

namespace reqlog {

// The database layer is not in place yet: nothing to open.
void init() {}

}  // namespace reqlog
