#pragma once

#include <cstddef>
#include <string>

#include "orm/schema.h"

namespace reqlog::orm {

// Writes into `out` (cleared first, its capacity kept) the INSERT of `rows` records:
//   INSERT INTO `table` (`col`,...) VALUES (?,...),(?,...)
// with every column but the key, one group of placeholders per record, and, when
// `returning` is set and the schema has a key, " RETURNING `key`" after the groups.
// For log_record that is 101 + 12 * rows bytes, plus 15 for the returning clause.
void buildInsert(std::string& out, const Schema& schema, std::size_t rows, bool returning);

}  // namespace reqlog::orm
