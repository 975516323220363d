#include "ui/effects/FxTypeLists.h"

#include "engine/core/FxCatalogue.h"

#include <algorithm>

namespace vantorel
{
namespace
{
const char* const displayNames[numFxTypes] = {
    "Empty",  "Drive", "Rotary", "Spectral", "Chorus", "Flanger", "Phaser", "Exciter", "Crush",
    "Delay",  "Reverb", "Convolution", "Ruin", "Pitch", "Eq", "Stereo", "Squash", "Filter",
    "Ring",   "Resonator", "Shift", "String", "Vowel", "Sub", "Punch", "Drift"
};

template <typename Keep>
std::vector<int> sortedKeeping (Keep keep)
{
    std::vector<int> out;
    for (int t : sortedFxTypes())
        if (keep (t))
            out.push_back (t);
    return out;
}
} // namespace

juce::String fxTypeDisplayName (int type)
{
    return displayNames[type >= 0 && type < numFxTypes ? type : 0];
}

bool fxTypeAlwaysPerNote (int type) noexcept { return type >= fxString && type <= fxDrift; }

bool fxTypeCanRunPerNote (int type) noexcept
{
    return type == fxDrive || type == fxCrush || type == fxRuin || type == fxRing || type == fxReson
        || type == fxShift;
}

const std::vector<int>& sortedFxTypes()
{
    static const std::vector<int> list = [] {
        std::vector<int> types;
        for (int t = 1; t < numFxTypes; ++t)
            types.push_back (t);
        std::sort (types.begin(), types.end(), [] (int a, int b) {
            return fxTypeDisplayName (a).toUpperCase() < fxTypeDisplayName (b).toUpperCase();
        });
        return types;
    }();
    return list;
}

const std::vector<int>& perNoteFxTypes()
{
    static const std::vector<int> list =
        sortedKeeping ([] (int t) { return fxTypeAlwaysPerNote (t) || fxTypeCanRunPerNote (t); });
    return list;
}

const std::vector<int>& rackFxTypes()
{
    static const std::vector<int> list = sortedKeeping ([] (int t) { return ! fxTypeAlwaysPerNote (t); });
    return list;
}
} // namespace vantorel
