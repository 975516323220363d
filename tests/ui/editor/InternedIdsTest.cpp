/*
 * Checks that ids built at run time become C strings whose addresses stay usable, and that the
 * helpers compose the expected names.
 */
#include "ui/editor/InternedIds.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vantorel
{
namespace
{
TEST (InternedIds, CopiesStayValidWhileTheListGrows)
{
    const char* first = internId ("osc1-level");
    const char* second = internId ("osc1-level");
    // Equal texts get separate copies, so interned ids must be compared by content and not by
    // address.
    EXPECT_NE (first, second);
    EXPECT_STREQ (first, second);

    // Enough additions to make a growing list move its storage.
    for (int i = 0; i < 5000; ++i)
        internId ("filler" + juce::String (i));
    EXPECT_STREQ (first, "osc1-level");
}

TEST (InternedIds, ComposedIds)
{
    EXPECT_STREQ (internSuffixedId ("lfo4", "-rate"), "lfo4-rate");
    EXPECT_STREQ (routeOscFilterId (2, 3), "route-osc2-f3");
    EXPECT_EQ (noiseId (1), "noise");
    EXPECT_EQ (noiseId (3), "noise3");
    EXPECT_STREQ (filterSuffixedId (1, "-mix"), "filter1-mix");
    EXPECT_STREQ (filterSuffixedId (3, "-mix"), "filter3-mix");

    static const char* const literal = "noise-type";
    // Compares addresses: for number 1 the caller's literal comes back itself, and no copy is
    // made.
    EXPECT_EQ (noiseSuffixedId (1, literal, "-type"), literal);
    EXPECT_STREQ (noiseSuffixedId (2, literal, "-type"), "noise2-type");
}
} // namespace
} // namespace vantorel
