/*
 * Holds the process-wide handle; init hands the settings result, error included, to orm::open and
 * stores whatever handle comes back.
 */
#include "importer/db.h"

#include <utility>

#include "importer/settings.h"
#include "log/logger.h"

namespace reqlog {

orm::Db db;

void init() {
    orm::OpenResult opened = orm::open(readSettings());
    if (opened.error) log::line("failed to connect database：", opened.error);
    db = std::move(opened.db);
}

}  // namespace reqlog
