/*
 * open() builds a Db over a new pool, reads the server version, derives the returning choice from
 * it and pings; failOpening writes the error line and stores the error while keeping the handle.
 */
#include "orm/db.h"

#include <utility>

#include "orm/logger.h"
#include "orm/version.h"

namespace reqlog::orm {
namespace {

OpenResult failOpening(OpenResult result, Error error, const std::source_location& where) {
    logError(where, "failed to initialize database, got error " + error.text);
    result.error = std::move(error);
    return result;
}

}  // namespace

// A pool is created and then closed so that pool() has an object to return on an unopened handle.
Db::Db() : pool_(std::make_unique<pool::Pool>(mysql::Config{})) { pool_->close(); }

Db::Db(Db&&) noexcept = default;
Db& Db::operator=(Db&&) noexcept = default;
Db::~Db() = default;

OpenResult open(const Result<mysql::Config>& settings, std::source_location where) {
    OpenResult result;
    if (settings.error) return failOpening(std::move(result), settings.error, where);
    result.db.pool_ = std::make_unique<pool::Pool>(settings.value);
    pool::Pool& pool = *result.db.pool_;

    auto version = pool.queryText("SELECT VERSION()");
    if (version.error) {
        // Only a failed version query closes the pool; a failed ping keeps both the pool and the
        // insert steps.
        pool.close();
        return failOpening(std::move(result), std::move(version.error), where);
    }
    result.db.version_ = std::move(version.value);
    result.db.returning_ = supportsReturning(result.db.version_);
    result.db.insertSteps_ = true;

    Error pinged = pool.ping();
    if (pinged) return failOpening(std::move(result), std::move(pinged), where);
    return result;
}

}  // namespace reqlog::orm
