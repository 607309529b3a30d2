/*
 * Checks appendExplained, which appends a statement's text with each ? replaced, in order, by the
 * next value: integers in decimal, texts in single quotes with quotes doubled and every other byte
 * kept as is. A ? inside a value is not taken for a placeholder, and placeholders left once the
 * values run out stay as they are.
 */
#include "orm/explain.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace reqlog::orm {
namespace {

using mysql::intValue;
using mysql::textValue;

// Collects appendExplained's output into a fresh string.
std::string explain(std::string_view sql, const std::vector<mysql::Value>& values) {
    std::string out;
    appendExplained(out, sql, values);
    return out;
}

TEST(Explain, RendersValuesInPlaceOfPlaceholders) {
    struct Case {
        const char* name;
        const char* sql;
        std::vector<mysql::Value> values;
        const char* shown;
    };
    const Case cases[] = {
        {"quotes_doubled_and_empty_texts", "(?,?,?)", {textValue("it's"), intValue(42), textValue("")},
         "('it''s',42,'')"},
        {"question_mark_inside_a_value_left_alone", "(?,?,?)",
         {textValue("/a?b=1"), intValue(-7), textValue("x")}, "('/a?b=1',-7,'x')"},
        {"placeholder_after_the_last_value_stays", "? and ? and ?", {intValue(1)}, "1 and ? and ?"},
        {"no_values", "SELECT ?", {}, "SELECT ?"},
        {"extremes_and_bytes_kept", "?,?,?",
         {intValue(INT64_MIN), intValue(INT64_MAX), textValue("a\\b\n\xff")},
         "-9223372036854775808,9223372036854775807,'a\\b\n\xff'"},
    };
    for (const Case& c : cases) EXPECT_EQ(explain(c.sql, c.values), c.shown) << c.name;
}

}  // namespace
}  // namespace reqlog::orm
