/*
 * Builds the text of a multi-row INSERT with "?" placeholders from a schema's table name, its
 * insert columns and its optional key.
 */
#include "orm/insert_sql.h"

namespace reqlog::orm {
namespace {

void appendQuoted(std::string& out, const std::string& name) {
    out += '`';
    out += name;
    out += '`';
}

// Writes one parenthesised group of comma-separated placeholders, so 3 columns give (?,?,?).
void appendGroup(std::string& out, std::size_t columns) {
    out += '(';
    for (std::size_t c = 0; c < columns; ++c) {
        if (c > 0) out += ',';
        out += '?';
    }
    out += ')';
}

}  // namespace

void buildInsert(std::string& out, const Schema& schema, std::size_t rows, bool returning) {
    out.clear();
    out += "INSERT INTO ";
    appendQuoted(out, schema.table);
    out += " (";
    for (std::size_t i = 0; i < schema.insertFields.size(); ++i) {
        if (i > 0) out += ',';
        // insertFields holds field indexes, so the column names are looked up through it; the
        // key's column is never listed here.
        appendQuoted(out, schema.columns[schema.insertFields[i]]);
    }
    out += ") VALUES ";
    // The number of groups equals the number of records, and each group has as many placeholders
    // as there are insert columns.
    for (std::size_t r = 0; r < rows; ++r) {
        if (r > 0) out += ',';
        appendGroup(out, schema.insertFields.size());
    }
    if (returning && schema.hasKey()) {
        out += " RETURNING ";
        appendQuoted(out, schema.columns[schema.key]);
    }
}

}  // namespace reqlog::orm
