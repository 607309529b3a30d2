#pragma once

namespace reqlog {

// Takes the connection settings and opens the process-wide database handle `db`. Runs once,
// before the entry point's own work; a failed opening is reported and the run goes on.
void init();

}  // namespace reqlog
