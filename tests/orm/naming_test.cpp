/*
 * Checks columnName, which turns a field name into lower snake case: a run of capitals is one word
 * until the capital that starts the next, so HTTPServer gives http_server, and a digit stays with
 * the word before it.
 */
#include "orm/naming.h"

#include <gtest/gtest.h>

namespace reqlog::orm {
namespace {

TEST(ColumnName, LowerSnakeCaseWithInitialismsAsOneWord) {
    struct Case {
        const char* field;
        const char* column;
    };
    const Case cases[] = {
        {"ID", "id"},
        {"URI", "uri"},
        {"RequestTime", "request_time"},
        {"DurationMs", "duration_ms"},
        {"RequestParams", "request_params"},
        {"ResponseData", "response_data"},
        {"UserID", "user_id"},
        {"HTTPServer", "http_server"},
        {"URIPath", "uri_path"},
        {"Field2Name", "field2_name"},
        {"lower", "lower"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(columnName(c.field), c.column) << c.field;
}

}  // namespace
}  // namespace reqlog::orm
