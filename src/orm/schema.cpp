/*
 * Derives a table's schema from its field declarations: snake-case column names, at most one key,
 * and every other field as an insert field.
 */
#include "orm/schema.h"

#include "orm/naming.h"

namespace reqlog::orm {

Schema makeSchema(std::string_view table, std::span<const FieldInfo> fields) {
    Schema schema;
    schema.table = std::string(table);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        schema.columns.push_back(columnName(fields[i].name));
        // Only the first int64 field named exactly "ID" becomes the key; a later one, or a text
        // "ID", is inserted like any other field.
        bool isKey = !schema.hasKey() && fields[i].name == "ID" && fields[i].kind == FieldKind::int64;
        if (isKey) {
            schema.key = i;
        } else {
            schema.insertFields.push_back(i);
        }
    }
    return schema;
}

}  // namespace reqlog::orm
