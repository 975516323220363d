/*
 * Pins the wavetable catalogue by position, so that moving, renaming or resizing a bank fails a
 * test. Selected rows and the full list of display names are compared by index, then the static
 * lookups of WavetableBank are checked against the same rows and for indices outside the table.
 * The last test ties the catalogue to the four generator tables by matching id strings. The tests
 * only read shared tables and build no bank, so they do not depend on each other's order.
 */
#include "engine/wavetables/WavetableCatalogue.h"

#include "engine/wavetables/BankFrames.h"
#include "engine/wavetables/WavetableBank.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

using namespace vantorel;

// Neighbouring rows such as 16 and 17, 26 and 27, or 68 and 69 are both listed, so an entry
// inserted or dropped before a boundary shifts the rows after it and shows up here.
TEST (WavetableCatalogue, EntriesAtFixedIndices)
{
    struct Case
    {
        int index;
        const char* id;
        const char* name;
        int frames;
    };
    // The order is part of the patch format: spot checks across every family boundary.
    const Case cases[] = {
        { 0, "sine", "Sine Warp", 256 },
        { 4, "fm", "FM Bell", 128 },
        { 16, "noise-formant", "Noise Formant", 256 },
        { 17, "crystal-chime", "Crystal Chime", 256 },
        { 21, "fib-bell", "Fibonacci Bell", 128 },
        { 22, "octave-stretch", "Stretched Octaves", 128 },
        { 26, "saw-open", "Saw Opening", 256 },
        { 27, "pd-resonant", "Resonant Sweep", 128 },
        { 36, "formant-voice", "Formant Voice", 128 },
        { 45, "sync-window", "Sync Window", 256 },
        { 47, "plucked-comb", "Pluck Position", 128 },
        { 51, "ring-stack", "Ring Modulated", 128 },
        { 52, "pd-edge", "Resonant Edge", 256 },
        { 63, "organ-register", "Organ Registration", 128 },
        { 68, "harpsichord", "Harpsichord", 128 },
        { 69, "twin-strike", "Twin Strike", 512 },
        { 72, "bloom", "Bloom", 512 },
    };

    for (const auto& c : cases)
    {
        EXPECT_STREQ (wavetableCatalogue[c.index].id, c.id) << c.index;
        EXPECT_STREQ (wavetableCatalogue[c.index].displayName, c.name) << c.index;
        EXPECT_EQ (wavetableCatalogue[c.index].frameCount, c.frames) << c.index;
    }
}

TEST (WavetableCatalogue, DisplayNamesInBankOrder)
{
    // The array has no explicit size, so its length comes from the initialiser. A name left out,
    // or two literals joined by a lost comma, changes that length and stops compilation at the
    // assertion below.
    const char* const names[] = {
        "Sine Warp", "Saw Rolloff", "Square Width", "Triangle Bright", "FM Bell", "Folded Sine", "Sync Saw",
        "Double Pulse", "Metallic Glass", "Ramp Skew", "Saw Bend", "Arc Bend", "Super Saw", "Saw Stack",
        "FM Cluster", "Partial Sweep", "Noise Formant", "Crystal Chime", "Tubular Bell", "Music Box",
        "Bell Shift", "Fibonacci Bell", "Stretched Octaves", "Phase Weave", "Saw To Square",
        "Triangle To Square", "Saw Opening", "Resonant Sweep", "Phase Saw", "Phase Square", "Phase Pulse",
        "FM Ratio Climb", "FM Two Modulators", "FM Feedback", "FM Formant", "FM Clang", "Formant Voice",
        "Formant Width", "Formant Pair", "Formant Buzz", "Folded Triangle", "Clipped Sine", "Saturated Saw",
        "Quantised Sine", "Sync Triangle", "Sync Window", "Sync Pulse", "Pluck Position", "Stiff String",
        "Organ Drawbars", "Detuned Stack", "Ring Modulated", "Resonant Edge", "Resonant Band",
        "Harmonic Select", "Vowel Path", "Bit Crush", "Folded Saw", "Phase Rip", "Noise Ride", "Grain Cloud",
        "Hiss Band", "Crackle", "Organ Registration", "Organ Stops", "Tine Piano", "Reed Piano", "Clavinet",
        "Harpsichord", "Twin Strike", "Valley Run", "Tidal", "Bloom",
    };
    static_assert (sizeof (names) / sizeof (names[0]) == numWavetables, "73 names");

    const auto* displayNames = WavetableBank::bankDisplayNames();
    for (int i = 0; i < numWavetables; ++i)
        EXPECT_STREQ (displayNames[i], names[i]) << i;
}

TEST (WavetableCatalogue, IdsAreUniqueLowercaseAndFrameCountsAreFixed)
{
    std::set<std::string> ids;
    int counts[3] = {};
    const auto* bankIds = WavetableBank::bankIds();

    for (int i = 0; i < numWavetables; ++i)
    {
        const auto& e = wavetableCatalogue[i];
        EXPECT_STREQ (bankIds[i], e.id);
        // insert reports false in second when the id is already in the set, so the first repeated
        // id fails here and is printed.
        EXPECT_TRUE (ids.insert (e.id).second) << e.id;
        for (const char* c = e.id; *c != 0; ++c)
            EXPECT_TRUE ((*c >= 'a' && *c <= 'z') || *c == '-') << e.id;

        EXPECT_EQ (WavetableBank::frameCount (i), e.frameCount);
        counts[e.frameCount == 128 ? 0 : e.frameCount == 256 ? 1 : e.frameCount == 512 ? 2 : -1]++;
    }

    // The three totals add up to the whole catalogue: 48 + 21 + 4 = 73.
    EXPECT_EQ (counts[0], 48);
    EXPECT_EQ (counts[1], 21);
    EXPECT_EQ (counts[2], 4);

    // Indices out of range take the nearest end: -5 reads bank 0, which has 256 frames, and 100
    // reads bank 72, which has 512.
    EXPECT_EQ (WavetableBank::frameCount (-5), 256);
    EXPECT_EQ (WavetableBank::frameCount (100), 512);
    EXPECT_EQ (WavetableBank::clampBankIndex (-5), 0);
    EXPECT_EQ (WavetableBank::clampBankIndex (100), 72);
}

TEST (WavetableCatalogue, EveryBankLiesInExactlyOneGeneratorTableAtItsRow)
{
    for (int i = 0; i < numWavetables; ++i)
    {
        const char* id = wavetableCatalogue[i].id;
        // Counts matches over all four tables. A sum of 0 means no generator has the id, and 2 or
        // more means it is duplicated, within one table or between two.
        int found = 0;
        for (const auto& row : basicGenerators)
            found += std::strcmp (row.id, id) == 0;
        for (const auto& row : bellGenerators)
            found += std::strcmp (row.id, id) == 0;
        for (const auto& row : partialSeriesGenerators)
            found += std::strcmp (row.id, id) == 0;
        for (const auto& row : shapedGenerators)
            found += std::strcmp (row.id, id) == 0;
        EXPECT_EQ (found, 1) << id;
    }

    // The sum above ignores where a row sits, so these lines check positions. Bell row 9 is bank
    // 26, an offset of 17, and shaped row 41 is bank 68, an offset of 27.
    EXPECT_STREQ (basicGenerators[16].id, wavetableCatalogue[16].id);
    EXPECT_STREQ (bellGenerators[9].displayName, wavetableCatalogue[26].displayName);
    EXPECT_STREQ (shapedGenerators[41].id, wavetableCatalogue[68].id);
    EXPECT_EQ (partialSeriesGenerators[3].kind, 3);
}
