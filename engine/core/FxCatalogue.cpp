/*
 * Holds the effect-type tables and composes from them the full ids of all slot parameters. The
 * suffix table drives everything else: fxParamCount measures a row, fxParamOffset adds up the rows
 * before a type, and both the id storage and fxSlotParamId place an entry by the same sum. The
 * storage is built once, on first use, and only read afterwards. The remaining functions turn
 * normalised values into a type or bit depth and decide which types run per note.
 */
#include "engine/core/FxCatalogue.h"

#include <algorithm>
#include <array>
#include <string>

namespace vantorel
{
// Each row's position equals its id, so a type number indexes this table and fxParamSuffixes
// alike; keep the two in the same order.
const FxTypeInfo fxTypes[numFxTypes] = {
    { 0, "Empty", 1, nullptr },     { 1, "DRIVE", 0, nullptr },   { 2, "ROTARY", 0, nullptr },
    { 3, "SPECTRAL", 0, nullptr },  { 4, "CHORUS", 1, nullptr },  { 5, "FLANGER", 1, nullptr },
    { 6, "PHASER", 1, nullptr },    { 7, "EXCITER", 1, nullptr }, { 8, "CRUSH", 1, nullptr },
    { 9, "DELAY", 1, nullptr },     { 10, "REVERB", 1, nullptr }, { 11, "CONV", 1, "CONVOLUTION" },
    { 12, "RUIN", 1, nullptr },     { 13, "PITCH", 0, nullptr },  { 14, "EQ", 0, nullptr },
    { 15, "STEREO", 0, nullptr },   { 16, "SQUASH", 0, nullptr }, { 17, "FILTER", 1, nullptr },
    { 18, "RING", 1, nullptr },     { 19, "RESON", 1, "RESONATOR" }, { 20, "SHIFT", 1, nullptr },
    { 21, "STRING", 1, nullptr },   { 22, "VOWEL", 1, nullptr },  { 23, "SUB", 1, nullptr },
    { 24, "PUNCH", 1, nullptr },    { 25, "DRIFT", 1, nullptr },
};

// Position is meaning here: a suffix's place in its row is its parameter index, which the enums in
// FxParamIndex.h repeat for the types they cover. Adding or removing one shifts the offset of
// every later type, and fxParamsPerSlot must stay the sum of all rows, 159. The delay row uses all
// twenty places, so only the extra column ends it with a null.
const char* const fxParamSuffixes[numFxTypes][maxFxTypeParams + 1] = {
    {},
    { "drive", "drive-type", "drive-mix", "drive-tone", "drive-output", "drive-bias", "drive-lo-cut",
      "drive-sag", "drive-stereo" },
    { "rotary-speed", "rotary-depth", "rotary-mix", "rotary-balance", "rotary-drive", "rotary-accel",
      "rotary-tremolo" },
    { "spectral-shift", "comb-feedback", "spectral-mix", "spectral-blur", "spectral-gate", "spectral-tilt" },
    { "chorus-rate", "chorus-depth", "chorus-mix", "chorus-feedback", "chorus-width", "chorus-tone" },
    { "flanger-rate", "flanger-feedback", "flanger-mix", "flanger-depth", "flanger-width",
      "flanger-polarity" },
    { "phaser-rate", "phaser-depth", "phaser-mix", "phaser-stages", "phaser-feedback", "phaser-centre",
      "phaser-spread" },
    { "exciter-drive", "exciter-tone", "exciter-mix", "exciter-harmonics", "exciter-focus", "exciter-gate" },
    { "crush-bits", "crush-rate", "crush-mix", "crush-tone" },
    { "delay-time", "delay-feedback", "delay-mix", "delay-sync", "ping-pong", "delay-pre", "delay-width",
      "delay-mode", "delay-hi-cut", "delay-bits", "delay-diffuse", "delay-wow", "delay-sat", "delay-damp",
      "delay-clock", "delay-noise", "delay-offset-r", "delay-feedback-r", "delay-cross", "delay-lo-cut" },
    { "reverb-type", "reverb-size", "reverb-mix", "reverb-damp", "reverb-pre", "reverb-width",
      "reverb-lo-cut" },
    { "convolution-size", "convolution-damp", "convolution-mix", "convolution-pre", "convolution-width" },
    { "ruin-drive", "ruin-mode", "ruin-bias", "ruin-tone", "ruin-mix" },
    { "pitch-shift", "pitch-fine", "pitch-feedback", "pitch-mix", "pitch-grain", "pitch-spread",
      "pitch-tone" },
    { "eq-sub", "eq-low-freq", "eq-low-gain", "eq-mid-freq", "eq-mid-gain", "eq-mid-q", "eq-high-freq",
      "eq-high-gain", "eq-shelf-slope" },
    { "stereo-width", "stereo-bass-mono", "stereo-haas", "stereo-balance" },
    { "squash-ceiling", "squash-release", "squash-mix", "squash-attack", "squash-ratio", "squash-output" },
    { "fx-filter-type", "fx-filter-cutoff", "fx-filter-res", "fx-filter-slope", "fx-filter-character",
      "fx-filter-mix" },
    { "ring-freq", "ring-shape", "ring-mix", "ring-spread", "ring-feedback" },
    { "reson-freq", "reson-spread", "reson-res", "reson-tilt", "reson-mix" },
    { "shift-freq", "shift-range", "shift-mix", "shift-spread", "shift-feedback" },
    { "string-tune", "string-decay", "string-mix", "string-damp", "string-excite" },
    { "vowel-vowel", "vowel-shift", "vowel-mix", "vowel-key-track", "vowel-res" },
    { "octsub-oct1", "octsub-oct2", "octsub-mix", "octsub-shape", "octsub-track" },
    { "punch-attack", "punch-sustain", "punch-mix", "punch-speed" },
    { "drift-depth", "drift-rate", "drift-mix", "drift-tone", "drift-width" },
};

const char* const fxOnParamIds[numFxSlots] = { "fx-slot1-on", "fx-slot2-on", "fx-slot3-on",
                                               "fx-slot4-on", "fx-slot5-on", "fx-slot6-on" };
const char* const fxNoteParamIds[numFxSlots] = { "fx-slot1-note", "fx-slot2-note", "fx-slot3-note",
                                                 "fx-slot4-note", "fx-slot5-note", "fx-slot6-note" };

const int bitDepths[11] = { 1, 2, 3, 4, 5, 6, 7, 8, 10, 12, 16 };

namespace
{
// The ids are composed once; the table of pointers refers into this storage for the
// life of the process.
struct SlotIdStorage
{
    std::array<std::string, fxSlotParamIdCount> text;
    // These point into the strings of the same object, so a copied storage would still refer to
    // the original's text. The single static instance is therefore handed out by reference.
    std::array<const char*, fxSlotParamIdCount> pointers {};

    SlotIdStorage()
    {
        for (int s = 0; s < numFxSlots; ++s)
        {
            const auto prefix = "fx-slot" + std::to_string (s + 1);
            int j = 0;
            // j runs on across types instead of restarting, which packs the ids without gaps in
            // the order that fxParamOffset reproduces. Type 0 is skipped because it has no
            // suffixes.
            for (int t = 1; t < numFxTypes; ++t)
                for (int k = 0; k < maxFxTypeParams && fxParamSuffixes[t][k] != nullptr; ++k)
                    text[(size_t) (s * fxParamsPerSlot + j++)] = prefix + "-" + fxParamSuffixes[t][k];

            // These follow all 954 suffix entries: slot index 1 puts "fx-slot2" at 955 and
            // "fx-slot2-lane" at 961.
            text[(size_t) (numFxSlots * fxParamsPerSlot + s)] = prefix;
            text[(size_t) (numFxSlots * fxParamsPerSlot + numFxSlots + s)] = prefix + "-lane";
        }

        // Pointers are taken only after every string has its final text, since a later assignment
        // could move the characters.
        for (size_t i = 0; i < text.size(); ++i)
            pointers[i] = text[i].c_str();
    }
};

const SlotIdStorage& slotIdStorage()
{
    static const SlotIdStorage storage;
    return storage;
}
} // namespace

// Set when this file's globals are initialised; fxSlotParamId calls slotIdStorage() itself and so
// does not depend on that having happened.
const char* const* const fxSlotParamIds = slotIdStorage().pointers.data();

int fxParamCount (int type) noexcept
{
    if (type <= 0 || type >= numFxTypes)
        return 0;

    int count = 0;
    while (count < maxFxTypeParams && fxParamSuffixes[type][count] != nullptr)
        ++count;
    return count;
}

int fxParamOffset (int type) noexcept
{
    int offset = 0;
    // A negative type gives 0, and a type past the end gives the full 159.
    for (int t = 0; t < std::min (type, numFxTypes); ++t)
        offset += fxParamCount (t);
    return offset;
}

const char* fxSlotParamId (int slot, int type, int index) noexcept
{
    if (type <= 0 || type >= numFxTypes || slot < 0 || slot >= numFxSlots || index < 0
        || index >= fxParamCount (type))
        return nullptr;

    // Slot 1, type 4, index 2 gives 159 + 22 + 2 = 183, "fx-slot2-chorus-mix"; the 22 is the 9, 7
    // and 6 suffixes of types 1 to 3.
    return slotIdStorage().pointers[(size_t) (slot * fxParamsPerSlot + fxParamOffset (type) + index)];
}

int fxTypeFromValue (float x) noexcept
{
    // Written as a negated comparison so that NaN, which fails every comparison, also lands on
    // type 0.
    if (! (x >= 0.0f))
        return 0;
    // Twenty-six equal bands: 0.5 gives 13, and 1 would give 26, hence the cap. Limiting x before
    // the cast keeps huge values from overflowing the int.
    return std::min ((int) (std::min (x, 1.0f) * 26.0f), 25);
}

int bitsFromValue (float x) noexcept
{
    if (! (x >= 0.0f))
        return 1;
    // Rounds to the nearest of eleven steps, so the end steps cover half the width of the others:
    // 0.75 gives index 8, which is 10 bits.
    return bitDepths[std::min ((int) (std::min (x, 1.0f) * 10.0f + 0.5f), 10)];
}

bool runsPerNote (int type, bool perNoteSwitch) noexcept
{
    // Relies on the enum keeping these five types, 21 to 25, next to each other.
    if (type >= fxString && type <= fxDrift)
        return true;

    if (! perNoteSwitch)
        return false;

    return type == fxDrive || type == fxCrush || type == fxRuin || type == fxRing || type == fxReson
        || type == fxShift;
}
} // namespace vantorel
