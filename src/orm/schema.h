#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace reqlog::orm {

enum class FieldKind : std::uint8_t { int64, text };

// A field of a record type as its mapping declares it: its name in the record and its kind.
struct FieldInfo {
    std::string_view name;
    FieldKind kind = FieldKind::text;
};

// The table of a record type and its columns, derived once when the type is first mapped.
struct Schema {
    static constexpr std::size_t noKey = static_cast<std::size_t>(-1);

    std::string table;
    std::vector<std::string> columns;        // one per field, in field order
    std::size_t key = noKey;                 // the field whose value the server generates
    std::vector<std::size_t> insertFields;   // the fields an INSERT carries: all but the key

    bool hasKey() const { return key != noKey; }
};

// Maps the fields to columns by their names in lower snake case. The key is the integer
// field named "ID"; it is auto-increment, so no INSERT names it and the server's ids are
// written back into it.
Schema makeSchema(std::string_view table, std::span<const FieldInfo> fields);

}  // namespace reqlog::orm
