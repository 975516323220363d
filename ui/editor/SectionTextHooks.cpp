/*
 * Turns the normalised values of filter and noise parameters into display texts. A hook is a plain
 * function pointer bound to one module number; calling it runs the shared text function, which
 * looks up that module's parameter ids, reads the values from the given state and picks a row of a
 * model, noise or division table. Nothing is cached between calls apart from the constant vowel
 * separator, so each text reflects the state at the moment of the call.
 */
#include "ui/editor/SectionTextHooks.h"

#include "engine/core/EnvelopeTimes.h"
#include "engine/voice/FilterModelTable.h"
#include "engine/voice/FormantBank.h"
#include "engine/voice/NoiseTypes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vantorel
{
namespace
{
// Ids of modules 1..4 (filters) or 1..3 (noise layers), index 0 unused.
constexpr const char* filterTypeIds[] = { nullptr, "filter-type", "filter2-type", "filter3-type", "filter4-type" };
constexpr const char* filterCutoffIds[] = { nullptr, "cutoff", "filter2-cutoff", "filter3-cutoff", "filter4-cutoff" };
constexpr const char* noiseFreqIds[] = { nullptr, "noise-freq", "noise2-freq", "noise3-freq" };
constexpr const char* noiseTypeIds[] = { nullptr, "noise-type", "noise2-type", "noise3-type" };
constexpr const char* noiseSyncIds[] = { nullptr, "noise-sync", "noise2-sync", "noise3-sync" };
constexpr const char* noiseRateIds[] = { nullptr, "noise-rate", "noise2-rate", "noise3-rate" };

// An out-of-range module number gives null, which readValue reports as a missing parameter, so the
// text functions that use it return an empty string instead of reading past the table.
template <size_t size>
const char* idFor (const char* const (&ids)[size], int n)
{
    return n >= 1 && n < (int) size ? ids[n] : nullptr;
}

// The normalised value of a parameter, or false when the state does not have it.
bool readValue (const ParameterState& state, const char* id, float& value)
{
    if (id == nullptr)
        return false;
    auto* parameter = state.getParameter (id);
    if (parameter == nullptr)
        return false;
    value = parameter->getValue();
    return true;
}

// Centre frequency of each noise type, in Hz, in type order (nine a row); 0 for the types without
// one, which read "FLAT".
constexpr float noiseBaseFrequencies[numNoiseTypes] = {
    0.0f,    500.0f,  0.0f,    4000.0f, 0.0f,     140.0f,  5200.0f, 5200.0f, 3900.0f,
    4600.0f, 2100.0f, 4100.0f, 1180.0f, 6200.0f,  8200.0f, 1650.0f, 2500.0f, 11000.0f,
    260.0f,  4000.0f, 1200.0f, 450.0f,  900.0f,   0.0f,    0.0f,    5200.0f, 1300.0f,
    0.0f,    700.0f,  48.0f,   38.0f,   90.0f,    110.0f,  53.0f,   55.0f,
};

// Separator of two neighbouring vowels: a middle dot between spaces.
const juce::String& vowelSeparator()
{
    // Built once, on first use. The explicit UTF-8 pointer is needed because juce::String expects
    // plain ASCII from a bare char literal.
    static const juce::String separator (juce::CharPointer_UTF8 (" \xc2\xb7 "));
    return separator;
}

// One context-free instance of a shared text function per module number.
template <juce::String (*text) (int, const ParameterState&), int n>
juce::String instance (const ParameterState& state)
{
    return text (n, state);
}

// Module numbers start at 1 while the hook tables start at 0, unlike the id tables, which keep an
// unused entry at 0.
template <size_t size>
ControlSpec::TextHook hookFor (const ControlSpec::TextHook (&hooks)[size], int n)
{
    return n >= 1 && n <= (int) size ? hooks[n - 1] : nullptr;
}
} // namespace

// Splits 0..1 into equal slices, one per model. With 43 models, 0.5 gives floor (21.5) = 21, while
// 1.0 gives 43 and is held at the last index, 42. A number outside 2 to 4 reads filter 1, so here
// a wrong n does not lead to -1.
int filterTypeIndex (int n, const ParameterState& state)
{
    const char* id = (n >= 2 && n <= 4) ? filterTypeIds[n] : filterTypeIds[1];
    float value = 0.0f;
    if (! readValue (state, id, value))
        return -1;
    if (value < 0.0f)
        return 0;
    return std::min (numFilterModels - 1, (int) std::floor (std::min (value, 1.0f) * (float) numFilterModels));
}

// The -1 of a missing type parameter counts as no character model and never reaches the table; a
// choice past the end is judged as the last model.
bool filterTypeIsCharacter (int choice)
{
    return choice >= 0 && filterModel (std::min (choice, numFilterModels - 1)).isCharacter != 0;
}

juce::String filterCutoffVowelText (int n, const ParameterState& state)
{
    float cutoff = 0.0f;
    if (! readValue (state, idFor (filterCutoffIds, n), cutoff))
        return {};
    const int type = filterTypeIndex (n, state);
    if (type < 0 || filterModel (type).kind != FilterModelKind::Formant)
        return {};

    // Five vowels share the cutoff range, centred at 0.1, 0.3, 0.5, 0.7 and 0.9. Cutoff 0.5 gives
    // x = 2, exactly the third vowel; 0.6 gives x = 2.5, halfway between the third and fourth.
    const float x = juce::jlimit (0.0f, 4.0f, juce::jlimit (0.0f, 1.0f, cutoff) * 5.0f - 0.5f);
    const float nearest = std::nearbyint (x); // halves to even
    // Within 0.15 of a centre, which is 0.03 of cutoff travel, one vowel is named: 0.52 gives x =
    // 2.1 and still reads as the third alone.
    if (std::abs (x - nearest) < 0.15f)
        return vowelNames[(int) nearest];
    // Capped at 3 so that lower + 1 stays within the five names.
    const int lower = std::min (3, (int) x);
    return juce::String (vowelNames[lower]) + vowelSeparator() + vowelNames[lower + 1];
}

// The label depends on the type alone, so it changes as soon as another model is chosen. The
// negative index must be caught before the table lookup.
juce::String filterAmountCaption (int n, const ParameterState& state)
{
    const int type = filterTypeIndex (n, state);
    return type < 0 ? juce::String() : juce::String (filterModel (type).amountLabel);
}

juce::String noiseFreqText (int n, const ParameterState& state)
{
    float frequency = 0.0f, typeValue = 0.0f;
    if (! readValue (state, idFor (noiseFreqIds, n), frequency) || ! readValue (state, idFor (noiseTypeIds, n), typeValue))
        return {};

    // The same equal slicing as in filterTypeIndex; the upper limit keeps a value of 1.0 inside
    // the frequency table.
    const int type = typeValue < 0.0f ? 0
                                      : std::min (numNoiseTypes - 1,
                                                  (int) std::floor (std::min (typeValue, 1.0f) * (float) numNoiseTypes));
    const float base = noiseBaseFrequencies[type];
    if (base <= 0.0f)
        return "FLAT";

    // +-64 semitones around the type's centre.
    const double factor = std::pow (2.0, (2.0 * juce::jlimit (0.0f, 1.0f, frequency) - 1.0) * 64.0 / 12.0);
    // For a 500 Hz type, the middle position has factor 1 and reads "500.0 HZ"; the ends divide or
    // multiply by about 40.3 and read "12.40 HZ" and "20159 HZ".
    const double hz = factor * base;
    const int decimals = hz >= 1000.0 ? 0 : (hz >= 100.0 ? 1 : 2);
    char text[32];
    std::snprintf (text, sizeof (text), "%.*f HZ", decimals, hz);
    return text;
}

// Empty while sync is off, so a free-running layer keeps the control's normal text. With sync on,
// the rate picks a row of the division table, a rate of 1.0 being held at the last row.
juce::String noiseRateText (int n, const ParameterState& state)
{
    float sync = 0.0f, rate = 0.0f;
    if (! readValue (state, idFor (noiseSyncIds, n), sync) || ! readValue (state, idFor (noiseRateIds, n), rate))
        return {};
    if (sync < 0.5f)
        return {};
    const int row = rate < 0.0f ? 0
                                : std::min (numSyncDivisions - 1,
                                            (int) std::floor (std::min (rate, 1.0f) * (float) numSyncDivisions));
    return syncDivisions[row].name;
}

// Each table entry is a separate template instance, so supporting another module takes a new entry
// here as well as new ids in the tables above.
ControlSpec::TextHook filterCutoffVowelHook (int n)
{
    static constexpr ControlSpec::TextHook hooks[] = {
        instance<filterCutoffVowelText, 1>, instance<filterCutoffVowelText, 2>,
        instance<filterCutoffVowelText, 3>, instance<filterCutoffVowelText, 4>,
    };
    return hookFor (hooks, n);
}

ControlSpec::TextHook filterAmountCaptionHook (int n)
{
    static constexpr ControlSpec::TextHook hooks[] = {
        instance<filterAmountCaption, 1>, instance<filterAmountCaption, 2>,
        instance<filterAmountCaption, 3>, instance<filterAmountCaption, 4>,
    };
    return hookFor (hooks, n);
}

ControlSpec::TextHook noiseFreqTextHook (int n)
{
    static constexpr ControlSpec::TextHook hooks[] = { instance<noiseFreqText, 1>, instance<noiseFreqText, 2>,
                                                       instance<noiseFreqText, 3> };
    return hookFor (hooks, n);
}

ControlSpec::TextHook noiseRateTextHook (int n)
{
    static constexpr ControlSpec::TextHook hooks[] = { instance<noiseRateText, 1>, instance<noiseRateText, 2>,
                                                       instance<noiseRateText, 3> };
    return hookFor (hooks, n);
}

// Gives the same text as the hook for filter 4. Without a module number in its signature, it can
// itself serve as a TextHook.
juce::String masterFilterCutoffText (const ParameterState& state)
{
    return filterCutoffVowelText (4, state);
}

juce::String masterFilterAmountCaption (const ParameterState& state)
{
    return filterAmountCaption (4, state);
}
} // namespace vantorel
