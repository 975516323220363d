#include "standalone/ScaleOption.h"

#include <gtest/gtest.h>

namespace
{
TEST (ScaleOption, ReadsTheLastUsableOption)
{
    struct Case
    {
        const char* commandLine;
        double expected; // 0 = no scale asked for
    };

    const Case cases[] = {
        {"--scale=1.5", 1.5},
        {"--scale=1.5 --scale=2", 2.0},
        {"--scale=2 --scale=0", 2.0}, // an unusable option leaves the earlier one
        {"--scale=2x", 2.0},
        {"-foo --scale=1.25\t--bar", 1.25},
        {"one\r\n--scale=3\ntwo", 3.0},
        {"", 0},
        {"--scale=", 0},
        {"--scale=0", 0},
        {"--scale=-1", 0},
        {"--scale=abc", 0},
        {"--SCALE=2", 0},
        {"\"--scale=2\"", 0},          // the quote stays part of the token
        {"\"a b\" --scale=2", 2.0},    // a quoted section is one token
        {"x--scale=2", 0},
        {"--scale=inf", 0},
        {"--scale=nan", 0},
        {"--scale=1e308", 0},
        {"--scale=0.1", 0},            // below the smallest usable scale
        {"--scale=9", 0},              // above the largest
        {"--scale=0.25", 0.25},
        {"--scale=8", 8.0},
    };

    for (const auto& c : cases)
    {
        const auto scale = vantorel::scaleFromCommandLine (c.commandLine);

        if (c.expected == 0)
            EXPECT_FALSE (scale.has_value()) << c.commandLine;
        else
        {
            ASSERT_TRUE (scale.has_value()) << c.commandLine;
            EXPECT_DOUBLE_EQ (*scale, c.expected) << c.commandLine;
        }
    }
}
} // namespace
