/*
 * Holds the constant table that describes each filter model and hands out rows by index. A line
 * starts with row(), which fills in the identity, the stage mix and neutral settings, then chains
 * setters that each return a changed copy, and ends in .m to take the finished FilterModel out of
 * its builder. All of this is evaluated at compile time. The position of a line is its model
 * index, so inserting or reordering lines changes which model an index selects.
 */
#include "engine/voice/FilterModelTable.h"

#include <algorithm>

namespace vantorel
{
namespace
{
// Distinct bits, so a table line can combine them with |; row() turns each into a field of its
// own, and the flags themselves are not kept.
enum RowFlags : unsigned
{
    // Lets filterQ raise Q by up to 45 percent as the character rises to 1.
    postDriveFlag = 1u << 0,
    // Chooses the straight resonance law, 0.5 to 8.5, and makes stageMixFor ask for division by Q.
    // filterQ also leaves such rows out of the sharing of one peak among stages.
    linearResFlag = 1u << 1,
    characterFlag = 1u << 2,
    // Keeps the dry weight from fading above amount 0.5. The S&H row has a wet weight of 0 and
    // passes dry signal alone, so without this flag it would fade to silence at full amount.
    fixedDryFlag = 1u << 3,
    // Chooses the squared law that starts at Q 0.5 instead of 0.7. filterQ tests the linear flag
    // first, so that one wins if both are set.
    ladderFlag = 1u << 4,
    // Turns on lowCutoffLossGain, which lowers the level by up to 8 dB toward low cutoffs.
    lossFlag = 1u << 5
};

// resolveFilterStages reads a count of 0 as "take it from the slope", so slope index 2 gives three
// stages; a positive count ignores the slope.
constexpr int slopeStages = 0;

// Rows are written as their identity and stage mix, then only the character settings that
// differ from neutral, so each table line reads like one model.
struct Row
{
    // The setters copy the whole row and change the copy, which lets them chain on temporaries
    // inside a constant expression. Calling the same setter twice keeps the later values.
    FilterModel m;

    // Depth at amount 0.5, before the drive control is added: 0.55 contributes 0.275 at amount
    // 0.25 and is clamped to 1 at full amount.
    constexpr Row preDrive (float depth) const
    {
        auto r = *this;
        r.m.preDrive = depth;
        return r;
    }

    // The pair counts as active only with a ratio above 0 and a gain other than 0. The gain may be
    // negative, and sideLevel scales it by the amount: -0.7 becomes -2.1 at full amount.
    constexpr Row side (std::int32_t response, float ratio, float gain) const
    {
        auto r = *this;
        r.m.sideResponse = response;
        r.m.sideRatio = ratio;
        r.m.sideGain = gain;
        return r;
    }

    // Signed coupling of resonance to cutoff. At amount 0.5 and the top cutoff position, -0.25
    // takes 0.25 off the resonance, and at the bottom it adds as much.
    constexpr Row track (float amount) const
    {
        auto r = *this;
        r.m.resonanceTrack = amount;
        return r;
    }

    // The depth matters only with a type other than stageShapeNone, since stageShapeAmount returns
    // 0 for that type. A depth of 0.7 gives 0.35 at amount 0.25.
    constexpr Row shape (std::int32_t type, float depth) const
    {
        auto r = *this;
        r.m.stageShape = type;
        r.m.stageShapeDepth = depth;
        return r;
    }

    // Any ratio above 0 also switches on the bit reduction in reduceBits, which looks at no more
    // than whether the value is positive.
    constexpr Row hold (float ratio) const
    {
        auto r = *this;
        r.m.sampleHold = ratio;
        return r;
    }

    // combActive needs a positive ratio and a feedback other than 0, so setting one of them alone
    // leaves the comb off. The feedback is scaled by the amount and then limited to 0.95 either
    // way.
    constexpr Row comb (float ratio, float feedback) const
    {
        auto r = *this;
        r.m.combRatio = ratio;
        r.m.combFeedback = feedback;
        return r;
    }

    // Full spread between the two channels at amount 0.5, half to each side. At full amount 18
    // cents become 54, which is 27 down on channel 0 and 27 up on channel 1.
    constexpr Row detune (float cents) const
    {
        auto r = *this;
        r.m.detuneCents = cents;
        return r;
    }

    // The semitones are signed, and the table uses both directions. Rows that don't call this keep
    // 0 for both values.
    constexpr Row sweep (float semitones, float ms) const
    {
        auto r = *this;
        r.m.sweepSemitones = semitones;
        r.m.sweepMs = ms;
        return r;
    }

    // Replaces the Cascade kind that row() sets. With Formant, oversamplingTaps reports no latency
    // whatever the factor.
    constexpr Row kind (FilterModelKind k) const
    {
        auto r = *this;
        r.m.kind = k;
        return r;
    }
};

// wetAtZero and wetAtOne are the ends of the wet weight as the character goes from 0 to 1, and
// equal values make it independent of the character. Everything not passed in starts neutral: no
// drive, side pair, comb, shaping or sweep.
constexpr Row row (const char* name, const char* description, const char* amountLabel, std::int32_t response,
                   std::int32_t stages, float dry, float wetAtZero, float wetAtOne, unsigned flags)
{
    // The values are matched to the members of FilterModel by position, so their order must follow
    // its declaration. Many neighbours are plain floats, and two of them swapped would still
    // compile.
    return Row{FilterModel{
        name,
        response,
        dry,
        wetAtZero,
        (flags & linearResFlag) != 0,
        wetAtOne,
        (flags & postDriveFlag) != 0,
        description,
        stages,
        0.0f,
        (std::uint8_t) ((flags & characterFlag) != 0 ? 1 : 0),
        filterBandPass, // rows without a side pair carry band-pass
        0.0f,
        0.0f,
        0.0f,
        stageShapeNone,
        0.0f,
        0.0f,
        0.0f,
        0.0f,
        0.0f,
        0.0f,
        0.0f,
        (flags & ladderFlag) != 0,
        (flags & lossFlag) != 0,
        FilterModelKind::Cascade,
        amountLabel,
        (flags & fixedDryFlag) != 0,
    }};
}

// Short names that keep a table line readable; they stay inside this file's unnamed namespace.
constexpr auto LP = filterLowPass;
constexpr auto BP = filterBandPass;
constexpr auto HP = filterHighPass;
constexpr unsigned post = postDriveFlag;
constexpr unsigned lin = linearResFlag;
constexpr unsigned chr = characterFlag;
} // namespace

// The descriptions use the single byte 0xB7 as their separator dot.
constexpr FilterModel filterModels[numFilterModels] = {
    row ("LP", nullptr, "Amount", LP, slopeStages, 0.0f, 1.0f, 1.0f, post).m,
    row ("BP", nullptr, "Amount", BP, slopeStages, 0.0f, 1.0f, 1.0f, post).m,
    row ("HP", nullptr, "Amount", HP, slopeStages, 0.0f, 1.0f, 1.0f, post).m,
    row ("Notch", nullptr, "Amount", BP, slopeStages, 1.0f, -1.0f, -0.35f, lin).m,
    row ("Peak", nullptr, "Amount", BP, slopeStages, 1.0f, 1.0f, 3.0f, lin).m,
    row ("Phase", nullptr, "Amount", BP, slopeStages, 1.0f, -2.0f, -1.3f, lin).m,
    row ("Lo Shelf", nullptr, "Amount", LP, slopeStages, 1.0f, 1.0f, 3.0f, 0).m,
    row ("Hi Shelf", nullptr, "Amount", HP, slopeStages, 1.0f, 1.0f, 3.0f, 0).m,

    row ("Velvet", "Velvet \xB7 LP", "Warmth", LP, 2, 0.25f, 0.75f, 1.0f, post | chr).m,
    row ("Frost", "Frost \xB7 HP 48dB", "Sing", HP, 4, 0.0f, 1.0f, 1.0f, post | chr).track (0.45f).m,
    row ("Furnace", "Furnace \xB7 LP 48dB", "Heat", LP, 4, 0.0f, 1.0f, 1.0f, post | chr)
        .preDrive (0.55f)
        .track (0.2f)
        .m,
    row ("Hollow", "Hollow \xB7 Notch", "Depth", BP, 2, 1.0f, -1.0f, -0.35f, lin | chr)
        .side (BP, 2.52f, -0.7f)
        .track (0.15f)
        .detune (8.0f)
        .sweep (-2.5f, 400.0f)
        .m,
    row ("Oracle", "Oracle \xB7 Vowel", "Mouth", BP, 2, 1.0f, 1.0f, 3.0f, lin | chr)
        .side (BP, 3.2f, 0.85f)
        .track (0.3f)
        .detune (9.0f)
        .sweep (3.0f, 350.0f)
        .m,
    row ("Feather", "Feather \xB7 HP", "Air", HP, 1, 0.6f, 0.4f, 0.4f, chr).side (HP, 3.0f, 0.3f).m,
    row ("Chime", "Chime \xB7 BP", "Ring", BP, 4, 0.0f, 1.0f, 1.0f, post | chr)
        .preDrive (0.3f)
        .side (BP, 1.5f, 0.75f)
        .track (0.5f)
        .detune (12.0f)
        .sweep (-2.0f, 220.0f)
        .m,
    row ("Undertow", "Undertow \xB7 LP", "Weight", LP, 2, 0.0f, 1.0f, 1.0f, post | chr)
        .side (LP, 0.5f, 0.6f)
        .detune (6.0f)
        .m,
    row ("Shimmer", "Shimmer \xB7 AP", "Depth", BP, 2, 1.0f, -2.0f, -1.3f, lin | chr)
        .side (BP, 1.19f, -0.8f)
        .track (0.25f)
        .detune (16.0f)
        .m,
    row ("Seesaw", "Seesaw \xB7 Tilt", "Tilt", LP, 1, 1.0f, 1.0f, 3.0f, chr).side (HP, 1.0f, -0.9f).m,
    row ("Tallow", "Tallow \xB7 LP 48dB", "Heat", LP, 4, 0.0f, 1.0f, 1.0f, post | chr)
        .preDrive (0.25f)
        .shape (stageShapeSoft, 0.45f)
        .m,
    row ("Rust", "Rust \xB7 LP 48dB", "Heat", LP, 4, 0.0f, 1.0f, 1.0f, post | chr)
        .preDrive (0.4f)
        .track (-0.25f)
        .shape (stageShapeAsymmetric, 0.55f)
        .m,
    row ("Kiln", "Kiln \xB7 LP", "Heat", LP, 2, 0.0f, 1.0f, 1.0f, post | chr)
        .preDrive (0.5f)
        .side (BP, 1.0f, 0.5f)
        .track (0.3f)
        .shape (stageShapeFold, 0.3f)
        .m,
    row ("Bleach", "Bleach \xB7 HP 24dB", "Heat", HP, 2, 0.0f, 1.0f, 1.0f, post | chr)
        .preDrive (0.35f)
        .track (0.35f)
        .shape (stageShapeSoft, 0.5f)
        .m,
    row ("Lattice", "Lattice \xB7 BP", "Depth", BP, 2, 0.0f, 1.0f, 1.0f, post | chr)
        .preDrive (0.2f)
        .side (BP, 4.0f, 0.8f)
        .track (0.55f)
        .shape (stageShapeWrap, 0.25f)
        .detune (14.0f)
        .sweep (5.0f, 300.0f)
        .m,
    row ("Grit", "Grit \xB7 LP 24dB", "Bits", LP, 2, 0.0f, 1.0f, 1.0f, post | chr).hold (1.0f).m,
    row ("Cleaver", "Cleaver \xB7 BP 12dB", "Fold", BP, 2, 0.0f, 1.0f, 1.0f, post | chr)
        .preDrive (0.45f)
        .track (0.2f)
        .shape (stageShapeFold, 0.7f)
        .m,
    row ("Pane", "Pane \xB7 Notch", "Heat", BP, 2, 1.0f, -1.0f, -0.5f, lin | chr)
        .track (0.2f)
        .shape (stageShapeSoft, 0.3f)
        .m,
    row ("Canyon", "Canyon \xB7 BP", "Floor", LP, 2, 0.0f, 1.0f, 1.0f, post | chr)
        .preDrive (0.1f)
        .side (LP, 0.25f, -0.85f)
        .track (0.2f)
        .shape (stageShapeSoft, 0.2f)
        .m,
    row ("Halo", "Halo \xB7 BP", "Depth", HP, 2, 0.0f, 1.0f, 1.0f, post | chr)
        .preDrive (0.15f)
        .side (HP, 4.0f, -0.8f)
        .track (0.4f)
        .shape (stageShapeWrap, 0.2f)
        .detune (11.0f)
        .m,
    row ("Weave", "Weave \xB7 Comb 24dB", "Teeth", LP, 2, 0.0f, 1.0f, 1.0f, post | chr)
        .track (0.45f)
        .comb (1.0f, 0.8f)
        .detune (18.0f)
        .sweep (2.0f, 500.0f)
        .m,
    row ("Velvet Fine", "Velvet \xB7 LP Fine", "Warmth", LP, 1, 0.25f, 0.75f, 1.0f, post | chr).m,
    row ("Velvet Deep", "Velvet \xB7 LP Deep", "Warmth", LP, 4, 0.25f, 0.75f, 1.0f, post | chr).m,
    row ("Frost Half", "Frost \xB7 HP 24dB", "Sing", HP, 2, 0.0f, 1.0f, 1.0f, post | chr).track (0.45f).m,
    row ("Furnace Half", "Furnace \xB7 LP 24dB", "Heat", LP, 2, 0.0f, 1.0f, 1.0f, post | chr)
        .preDrive (0.55f)
        .track (0.2f)
        .m,
    row ("Bleach Fine", "Bleach \xB7 HP 12dB", "Heat", HP, 1, 0.0f, 1.0f, 1.0f, post | chr)
        .preDrive (0.35f)
        .track (0.35f)
        .shape (stageShapeSoft, 0.5f)
        .m,
    row ("Bleach Deep", "Bleach \xB7 HP 48dB", "Heat", HP, 4, 0.0f, 1.0f, 1.0f, post | chr)
        .preDrive (0.35f)
        .track (0.35f)
        .shape (stageShapeSoft, 0.5f)
        .m,
    row ("Tallow Short", "Tallow \xB7 LP 24dB", "Heat", LP, 2, 0.0f, 1.0f, 1.0f, post | chr)
        .preDrive (0.25f)
        .shape (stageShapeSoft, 0.45f)
        .m,
    row ("Undertow Deep", "Undertow \xB7 LP Deep", "Weight", LP, 4, 0.0f, 1.0f, 1.0f, post | chr)
        .side (LP, 0.5f, 0.6f)
        .m,
    row ("Grit Deep", "Grit \xB7 LP 48dB", "Bits", LP, 4, 0.0f, 1.0f, 1.0f, post | chr).hold (1.0f).m,
    row ("S&H", "S&H \xB7 Decimator", "Bits", LP, 1, 1.0f, 0.0f, 0.0f, fixedDryFlag | chr).hold (1.0f).m,
    row ("Clear Ladder", "Clear Ladder \xB7 LP 24dB", "Drain", LP, 2, 0.0f, 1.0f, 1.0f, ladderFlag | chr)
        .side (LP, 0.25f, -0.3f)
        .m,
    row ("Clear Ladder Loss", "Clear Ladder Loss \xB7 LP 24dB", "Drain", LP, 2, 0.0f, 1.0f, 1.0f,
         ladderFlag | lossFlag | chr)
        .side (LP, 0.25f, -0.3f)
        .m,
    row ("Note Comb", "Note Comb \xB7 Comb", "Width", LP, 1, 0.0f, 1.0f, 1.0f, chr)
        .kind (FilterModelKind::NoteComb)
        .m,
    row ("Vowel", "Vowel \xB7 Formant", "Ring", BP, 1, 0.0f, 1.0f, 1.0f, chr)
        .kind (FilterModelKind::Formant)
        .m,
};

// An index outside the table gets the nearest end instead of reading past it: -1 gives the first
// row, and numFilterModels gives the last. The reference points into the constant table, so it
// stays valid and callers may hold on to it.
const FilterModel& filterModel (int model) noexcept
{
    return filterModels[std::clamp (model, 0, numFilterModels - 1)];
}
} // namespace vantorel
