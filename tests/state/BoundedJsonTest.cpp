/*
 * Runs the bounded JSON reader over ordinary text, broken text and text past its limits. Success
 * shows as an object or array, and refusal as a void var, so nearly every check comes down to the
 * type of the result. The helpers build the repeated and nested text, and the tests apply the
 * limits for depth, bytes and values first to strings and then to files. Where a limit is tested
 * at its edge, the largest accepted input stands beside one that goes just past it.
 */
#include "state/BoundedJson.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
using vantorel::JsonLimits;
using vantorel::parseBoundedJson;

// Built as std::string: appending to a juce::String measures it every time.
juce::String repeated (const char* piece, int count)
{
    std::string s;
    // The cast comes before the multiplication so that the product is computed in size_t.
    // Reserving it all at once spares the million-piece cases repeated regrowth.
    s.reserve ((size_t) count * strlen (piece));
    for (int i = 0; i < count; ++i)
        s += piece;
    // The pieces must be plain ASCII, which is what juce::String expects of a const char*.
    return juce::String (s.c_str());
}

juce::String nestedArrays (int depth)
{
    // The brackets alone make the depth: 2 gives "[[]]", two levels with an empty array innermost.
    return repeated ("[", depth) + repeated ("]", depth);
}

juce::String nestedObjects (int depth)
{
    // A depth of 2 gives {"a":{"a":1}}. The innermost 1 is a scalar and adds no level, so the same
    // limit fits both helpers.
    return repeated ("{\"a\":", depth) + "1" + repeated ("}", depth);
}

TEST (BoundedJson, ParsesOrdinaryDocuments)
{
    const auto v = parseBoundedJson ("  {\"a\": [1, -2.5, -3e2, 1E+2, true, false, null, \"x\\u00e9\\\"\\n\"],\r\n"
                                     " \"b\": {}, \"c\": [], \"d\": - 4}");
    ASSERT_TRUE (v.isObject());
    const auto* a = v["a"].getArray();
    ASSERT_NE (a, nullptr);
    ASSERT_EQ (a->size(), 8);
    EXPECT_EQ ((int) a->getReference (0), 1);
    EXPECT_DOUBLE_EQ ((double) a->getReference (2), -300.0);
    EXPECT_DOUBLE_EQ ((double) a->getReference (3), 100.0);
    EXPECT_EQ (a->getReference (7).toString(), juce::String::fromUTF8 ("x\xc3\xa9\"\n"));
    EXPECT_EQ ((int) v["d"], -4);

    // JUCE's own parser accepts trailing commas; files edited by hand may have them.
    EXPECT_EQ (parseBoundedJson ("[1, 2,]").getArray()->size(), 2);
    EXPECT_TRUE (parseBoundedJson ("{\"a\": 1,}").isObject());

    // Nothing but white space is no document.
    EXPECT_TRUE (parseBoundedJson ("").isVoid());
    EXPECT_TRUE (parseBoundedJson (" \r\n ").isVoid());
}

TEST (BoundedJson, AcceptsNestingUpToTheLimitAndRefusesOneMore)
{
    JsonLimits limits;
    EXPECT_TRUE (parseBoundedJson (nestedArrays (limits.maxDepth), limits).isArray());
    EXPECT_TRUE (parseBoundedJson (nestedArrays (limits.maxDepth + 1), limits).isVoid());
    EXPECT_TRUE (parseBoundedJson (nestedObjects (limits.maxDepth), limits).isObject());
    EXPECT_TRUE (parseBoundedJson (nestedObjects (limits.maxDepth + 1), limits).isVoid());
}

TEST (BoundedJson, RefusesHostileAndBrokenText)
{
    // Digits are counted, not values: 1234567890123456789 would fit in a signed 64-bit integer,
    // yet its 19 digits are enough for a refusal. The deep cases would exhaust the stack of a
    // parser that recursed without a limit, and that would end the whole test program instead of
    // failing one check.
    const struct
    {
        const char* what;
        juce::String text;
    } cases[] = {
        { "a million open arrays", repeated ("[", 1000000) },
        { "deep nesting closed properly", nestedArrays (200000) },
        { "deep objects", nestedObjects (100000) },
        { "nesting inside a long document", "[" + repeated ("1,", 1000) + nestedArrays (100) + "]" },
        { "an integer of 19 digits", "[1234567890123456789]" },
        { "an integer of 400 digits", "[" + repeated ("9", 400) + "]" },
        { "an integer part of 19 digits before a fraction", "[1234567890123456789.5]" },
        { "an exponent of 5 digits", "[1e99999]" },
        { "an exponent of 12 digits", "[1e-999999999999]" },
        { "an exponent without digits", "[1e]" },
        { "a sign without digits", "[-x]" },
        { "a sign at the end", "[- ]" },
        { "a fraction without an integer part", "[.5]" },
        { "a number running into letters", "[12abc]" },
        { "an unterminated string", "[\"abc" },
        { "an escape at the end", "[\"abc\\" },
        { "a broken unicode escape", "[\"\\u12G4\"]" },
        { "a single-quoted string", "['abc']" },
        { "a scalar at the top", "5" },
        { "a string at the top", "\"vantorel-pattern\"" },
        { "a misspelt literal", "[nul]" },
        { "missing comma", "[1 2]" },
        { "missing colon", "{\"a\" 1}" },
        { "a key that is no string", "{1: 2}" },
        { "mismatched brackets", "[1}" },
        { "an unclosed object", "{\"a\": 1" },
        { "a lone comma", "[,]" },
    };

    for (const auto& c : cases)
        EXPECT_TRUE (parseBoundedJson (c.text).isVoid()) << c.what;
}

TEST (BoundedJson, CountsBytesAndValues)
{
    JsonLimits small;
    small.maxBytes = 64;
    small.maxValues = 10;

    // The array counts as a value too: eight "1," and a last 1 make 9 numbers, 10 values with the
    // array, exactly the limit. One more piece makes 11. Both texts stay far below 64 bytes, so
    // only the value count can decide.
    EXPECT_TRUE (parseBoundedJson ("[" + repeated ("1,", 8) + "1]", small).isArray()) << "9 numbers and the array";
    EXPECT_TRUE (parseBoundedJson ("[" + repeated ("1,", 9) + "1]", small).isVoid()) << "11 values";
    EXPECT_TRUE (parseBoundedJson ("[\"" + repeated ("x", 70) + "\"]", small).isVoid()) << "over 64 bytes";

    // The default limits refuse a huge flat array before JUCE builds it.
    EXPECT_TRUE (parseBoundedJson ("[" + repeated ("0,", (1 << 18) + 10) + "0]").isVoid());
}

TEST (BoundedJson, ReadsFilesWithinTheLimits)
{
    const auto folder = vantorel::test::temporaryHome().getChildFile ("bounded-json");
    ASSERT_TRUE (folder.createDirectory());

    const auto good = folder.getChildFile ("good.json");
    ASSERT_TRUE (good.replaceWithText ("{\"a\": [1, 2]}"));
    EXPECT_EQ (vantorel::readBoundedJsonFile (good)["a"].getArray()->size(), 2);

    // A path that is empty, a folder or missing must give the same void result as bad content, so
    // callers need a single check.
    EXPECT_TRUE (vantorel::readBoundedJsonFile (juce::File()).isVoid());
    EXPECT_TRUE (vantorel::readBoundedJsonFile (folder).isVoid());
    EXPECT_TRUE (vantorel::readBoundedJsonFile (folder.getChildFile ("missing.json")).isVoid());

    JsonLimits small;
    small.maxBytes = 1024;
    const auto big = folder.getChildFile ("big.json");
    ASSERT_TRUE (big.replaceWithText ("[\"" + repeated ("x", 2000) + "\"]"));
    // The file holds 2004 bytes: 2000 letters, two quotes and two brackets. Reading it again with
    // the default limits shows that the size was refused here and not the content.
    EXPECT_TRUE (vantorel::readBoundedJsonFile (big, small).isVoid());
    EXPECT_TRUE (vantorel::readBoundedJsonFile (big).isArray());

    const auto deep = folder.getChildFile ("deep.json");
    ASSERT_TRUE (deep.replaceWithText (nestedArrays (100000)));
    EXPECT_TRUE (vantorel::readBoundedJsonFile (deep).isVoid());

    // An endless device reports size 0; the reader must stop at the limit all the same.
    const juce::File zero ("/dev/zero");
    if (zero.existsAsFile())
    {
        EXPECT_TRUE (vantorel::readBoundedJsonFile (zero, small).isVoid());
    }
}
} // namespace
