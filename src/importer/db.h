#pragma once

#include "orm/db.h"

namespace reqlog {

// The process-wide database handle. `init` assigns it once, before the entry point's own
// work, also when the opening failed; it is never reopened or closed, and the process ends
// with its connection open.
extern orm::Db db;

// Takes the connection settings and opens `db`. A failed opening is written as the mapping
// layer's line and then as "failed to connect database：" with the error; the run goes on
// with the handle as the opening left it.
void init();

}  // namespace reqlog
