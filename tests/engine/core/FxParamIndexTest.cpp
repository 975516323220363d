/*
 * Ties the named parameter positions of the effects to the suffix table of the catalogue. Each row
 * gives an effect type, a named position and the suffix expected there, and the loop looks the
 * suffix up by both numbers. Reordering or inserting catalogue entries without moving the
 * constants makes a row fail.
 */
#include "engine/core/FxCatalogue.h"
#include "engine/core/FxParamIndex.h"

#include <gtest/gtest.h>

#include <string>

// The named positions the settings rules read must name the catalogue's suffix at that place.
TEST (FxParamIndex, NamesTheCatalogueSuffixAtEachPosition)
{
    using namespace vantorel;
    using namespace vantorel::fxparam;
    const struct
    {
        int type, index;
        const char* suffix;
    } cases[] = {
        { fxDrive, driveStereo, "drive-stereo" },       { fxDrive, driveOutput, "drive-output" },
        { fxChorus, chorusTone, "chorus-tone" },         { fxChorus, chorusWidth, "chorus-width" },
        { fxFlanger, flangerDepth, "flanger-depth" },    { fxFlanger, flangerPolarity, "flanger-polarity" },
        { fxPhaser, phaserStages, "phaser-stages" },     { fxPhaser, phaserSpread, "phaser-spread" },
        { fxExciter, exciterHarmonics, "exciter-harmonics" }, { fxExciter, exciterGate, "exciter-gate" },
        { fxCrush, crushTone, "crush-tone" },            { fxReverb, reverbLoCut, "reverb-lo-cut" },
        { fxReverb, reverbPre, "reverb-pre" },           { fxConv, convPre, "convolution-pre" },
        { fxConv, convWidth, "convolution-width" },      { fxRuin, ruinMix, "ruin-mix" },
        { fxFilter, filterCharacter, "fx-filter-character" }, { fxFilter, filterMix, "fx-filter-mix" },
        { fxRing, ringFeedback, "ring-feedback" },       { fxReson, resonTilt, "reson-tilt" },
        { fxReson, resonMix, "reson-mix" },              { fxShift, shiftFeedback, "shift-feedback" },
        { fxString, stringExcite, "string-excite" },     { fxVowel, vowelRes, "vowel-res" },
        { fxVowel, vowelKeyTrack, "vowel-key-track" },   { fxSub, subTrack, "octsub-track" },
        { fxPunch, punchSpeed, "punch-speed" },          { fxDrift, driftWidth, "drift-width" },
    };
    for (const auto& c : cases)
    {
        // ASSERT rather than EXPECT: it leaves the test before the next line can index past the
        // effect's parameter count.
        ASSERT_LT (c.index, fxParamCount (c.type)) << c.suffix;
        // Wrapping one side in std::string compares the characters; two const char pointers would
        // be compared by address.
        EXPECT_EQ (std::string (fxParamSuffixes[c.type][c.index]), c.suffix);
    }
}
