/*
 * Checks a client console line: a [mysql] prefix, a time stamp, the file name and line of the
 * call, then the operands with nothing between them.
 */
#include "mysql/client_log.h"

#include <gtest/gtest.h>

#include <regex>

#include "client_lines.h"

namespace reqlog::mysql {
namespace {

TEST(ClientLogTest, PrefixTimeStampSourceLocationAndMessage) {
    ClientLines lines;
    // Taken here for the call on the next line, which is the line the output must name.
    const auto line = __LINE__ + 1;
    clientLog({"unknown auth plugin:", "auth_gssapi_client"});
    clientLog({"busy buffer"});
    auto all = lines.lines();
    ASSERT_EQ(all.size(), 2u);
    std::regex form(R"(\[mysql\] \d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} client_log_test\.cpp:(\d+): unknown auth plugin:auth_gssapi_client\n)");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(all[0], match, form)) << all[0];
    EXPECT_EQ(match[1].str(), std::to_string(line));
    EXPECT_EQ(lines.messages(), (std::vector<std::string>{"unknown auth plugin:auth_gssapi_client", "busy buffer"}));
}

}  // namespace
}  // namespace reqlog::mysql
