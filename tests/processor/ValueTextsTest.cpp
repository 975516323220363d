/*
 * Checks the functions that turn a parameter's normalised value into text and typed text back into
 * a value. Each Family row names one set of attributes with sample texts and typed inputs, and the
 * parameterised tests run every row through the same checks, partly through a real parameter and
 * partly by calling the functions directly. Separate tests cover rounding at the edge of the curve
 * family, sharing and ownership of the attributes, and the number readers parseLeadingNumber,
 * parseSeconds and parseFrequency.
 */
#include "processor/ValueTexts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

namespace vantorel
{
namespace
{
using Attributes = juce::AudioParameterFloatAttributes;

// A step of 0.0001 divides the range into 10000 positions, 0.01 into 100. An interval of zero
// tells JUCE not to snap at all, which shows a family's own result unrounded.
constexpr float unitInterval = 0.0001f;
constexpr float coarseInterval = 0.01f;
constexpr float continuous = 0.0f;

struct TextCase
{
    // The normalised position, 0 to 1, not the physical value the text shows.
    float x;
    const char* text; // UTF-8
};

struct TypedCase
{
    const char* text;
    // The normalised value the family's formula gives, before the parameter snaps it.
    // ReadsTypedText applies the snapping, so rows can state exact fractions such as 100 / 280.
    double value;
};

struct Family
{
    const char* name;
    // A function rather than a finished object, so each test builds the attributes when it needs
    // them. It returns a copy even where the family itself hands out a shared object.
    std::function<Attributes()> make;
    float interval;
    // True for families that supply only the value-to-text direction. Their text-to-value function
    // must be null, and any typed rows then describe JUCE's own reader.
    bool textOnly;
    std::vector<TextCase> texts;
    std::vector<TypedCase> typed;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in Family's namespace.
// Without it a failure would print the raw bytes of the struct.
void PrintTo (const Family& family, std::ostream* os)
{
    *os << family.name;
}

// Held as the base class, the way a host reaches it.
std::unique_ptr<juce::AudioProcessorParameter> makeParameter (const Attributes& attributes, float interval)
{
    // The range is 0 to 1 without skew, so normalised and plain values are the same number and
    // only the interval can change them.
    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "p", 1 }, "p",
                                                        juce::NormalisableRange<float> (0.0f, 1.0f, interval),
                                                        0.5f, attributes);
}

// Where the expected value lands once the parameter has snapped it to its interval.
double snapped (double value, float interval)
{
    // Seven semitones give 71.5 / 129 = 0.554264, which snaps to 0.5543 on the 0.0001 grid. The
    // difference is larger than the tolerance in ReadsTypedText, so leaving this step out would
    // fail the test.
    return interval > 0.0f ? std::round (value / interval) * interval : value;
}

// Normalised positions that the families' formulas give for a physical value.
float logX (double v, double lo, double hi)
{
    // Gives a float because the result is used as a position to show: 440 on an axis from 20 to
    // 18000 lies at log (22) / log (900), about 0.454.
    return (float) (std::log (v / lo) / std::log (hi / lo));
}

double logValue (double v, double lo, double hi)
{
    // The same formula as logX, kept in double precision because it yields expected results rather
    // than inputs. The value must be above zero and the two ends must differ.
    return std::log (v / lo) / std::log (hi / lo);
}

double envelopeTimeValue (double seconds)
{
    // The time axis runs from 0.5 ms to just under 100 s. A quarter of a second is 500 times the
    // start, so it lies at log (500) / log (199999.98), about 0.509.
    return std::log (seconds / 0.0005) / std::log (199999.98);
}

double semitoneValue (int semitones)
{
    // The range from -64 to +64 has 129 steps, and this gives the middle of one: 0 maps to 64.5 /
    // 129 = 0.5 and +64 to 128.5 / 129, about 0.996, not to 1.
    return (semitones + 64 + 0.5) / 129.0;
}

float fineTuneX (int tenThousandths)
{
    // Counts in ten-thousandths of a semitone, so 100 is one cent. The range is 100.99 semitones
    // either way: 70000 means +7 st and lands at 1079900 / 2019800, about 0.535, while -4500 means
    // -45 ct.
    return (float) ((tenThousandths + 1009900.0) / 2019800.0);
}

// A mix of typed texts that must never escape 0..1 or overflow anything on the way.
const char* const hostileTexts[] = { "1e30",  "-1e30",         "99999999999", "-99999999999", "+inf",
                                     "-inf",  "inf",           "nan",         "-nan",         "+nan",
                                     "1e400", "-1e400",        "",            "   ",          "\t-\t",
                                     "9999999999999999999999", "0x7fffffff",  ".",            "+-5" };

// The rows are independent, and some test one function twice with other arguments. A second row
// with no interval reaches positions the 0.0001 grid can't hold, such as the exact halves of
// rateMultiplierHalves. The rows with a range of zero pin what happens when a typed number has
// nothing to be divided by: "5" gives 0, while text without a number still gives the centre in
// bipolarUnitZeroRange.
std::vector<Family> families()
{
    // Three names split the range into thirds: 0.3333 is still "Small", 0.33334 is already
    // "Medium". A typed name or index lands in the middle of its third, so "large" and "2" both
    // give 2.5 / 3, and "99" is limited to the last name.
    const std::vector<juce::String> reverbNames { "Small", "Medium", "Large" };
    // Typed "2" matches the second name and gives 1.5 / 4, where the index 2 would have given 2.5
    // / 4. No name matches "7", so it is read as an index, limited to 3, and gives 3.5 / 4.
    const std::vector<juce::String> octaveNames { "1", "2", "3", "4" };

    // What unreadable text gives depends on the family: 0 for percent, the centre for
    // bipolarPercent, and 1 for bits and attenuationDecibel. Numbers out of range are mostly
    // limited to the nearer end, but bits sends "0" and "-3" to 1.0 as well. Typed text is read in
    // the unit shown first: in rateMultiplier "x2" means 2 percent, so it gives 0.5 + 0.01 = 0.51
    // and not a factor of two. In envelopeCurve "-50" gives 0.5 - 0.49 * 0.5 = 0.255, because the
    // positions below 0.01 belong to "Exp".
    return {
        { "percent", [] { return percentAttributes(); }, unitInterval, false,
          { { 0.52f, "52.00" }, { 0.0f, "0.00" }, { 1.0f, "100.00" }, { 0.005f, "0.50" } },
          { { "52", 0.52 }, { "150", 1.0 }, { "abc", 0.0 }, { "", 0.0 }, { "-5", 0.0 },
            { " 12.5 %", 0.125 } } },

        { "cutoff", [] { return cutoffAttributes(); }, continuous, false,
          { { 0.0f, "20.00 Hz" },
            { 1.0f, "18.000 kHz" },
            { logX (99.99, 20, 18000), "99.99 Hz" },
            { logX (100.02, 20, 18000), "100.0 Hz" },
            { logX (440, 20, 18000), "440.0 Hz" },
            { logX (999.9, 20, 18000), "999.9 Hz" },
            { logX (1000.2, 20, 18000), "1.000 kHz" } },
          { { "1k", logValue (1000, 20, 18000) },
            { "1000", logValue (1000, 20, 18000) },
            { "2.5 kHz", logValue (2500, 20, 18000) },
            { "440 Hz", logValue (440, 20, 18000) },
            { "abc", 0.0 },
            { "5", 0.0 },
            { "99999", 1.0 } } },

        { "bipolarPercent", [] { return bipolarPercentAttributes(); }, unitInterval, false,
          { { 0.5f, "0" }, { 1.0f, "+100" }, { 0.0f, "-100" }, { 0.75f, "+50" }, { 0.25f, "-50" },
            { 0.502f, "0" }, { 0.503f, "+1" } },
          // The whole text is the number: anything before it makes it 0.
          { { "50", 0.75 }, { "-100", 0.0 }, { "  20", 0.6 }, { "abc", 0.5 }, { "x20", 0.5 }, { "nan", 0.5 },
            { "300", 1.0 } } },

        { "envelopeTime", [] { return envelopeTimeAttributes(); }, unitInterval, false,
          { { 0.0f, "0 ms" }, { 0.0001f, "0.50 ms" }, { 0.2446f, "9.90 ms" }, { 0.3f, "19.5 ms" },
            { 0.5f, "223.6 ms" }, { 0.7f, "2.57 s" }, { 0.9f, "29.51 s" }, { 1.0f, "100.00 s" } },
          { { "250", envelopeTimeValue (0.25) },
            { "250 ms", envelopeTimeValue (0.25) },
            { "2 s", envelopeTimeValue (2.0) },
            { "1.5s", envelopeTimeValue (1.5) },
            { "20ms", envelopeTimeValue (0.02) },
            { "0", 0.0 },
            { "-5 s", 0.0 },
            { "abc", 0.0 },
            { "500 s", 1.0 },
            { "0.0001 s", 0.0 } } },

        { "offOrSigned", [] { return offOrSignedAttributes(); }, unitInterval, false,
          { { 0.5f, "Off" }, { 0.675f, "+35" }, { 0.0f, "-100" }, { 1.0f, "+100" }, { 0.4f, "-20" } },
          { { "off", 0.5 }, { " OFF ", 0.5 }, { "+35", 0.675 }, { "-100", 0.0 }, { "abc", 0.5 },
            { "500", 1.0 } } },

        { "envelopeCurve", [] { return envelopeCurveAttributes(); }, unitInterval, false,
          { { 0.0f, "Exp" }, { 0.0099f, "Exp" }, { 0.01f, "-100" }, { 0.255f, "-50" }, { 0.5f, "Lin" },
            { 0.7f, "+40" }, { 1.0f, "+100" } },
          { { "EXP", 0.0 }, { "lin", 0.5 }, { "  Lin ", 0.5 }, { "40", 0.7 }, { "+100", 1.0 },
            { "-50", 0.5 - 0.49 * 0.5 }, { "abc", 0.5 }, { "300", 1.0 }, { "-300", 0.01 } } },

        { "semitoneStep", [] { return semitoneStepAttributes(); }, unitInterval, false,
          { { 0.5f, "0 st" }, { 1.0f, "+64 st" }, { 0.0f, "-64 st" }, { 0.555f, "+7 st" },
            { 0.45f, "-6 st" } },
          { { "+7", semitoneValue (7) },
            { "0", semitoneValue (0) },
            { "-7.4 st", semitoneValue (-7) },
            { "64.4", semitoneValue (64) },
            { "abc", 0.5 },
            // Huge numbers are limited before they become an int.
            { "1e30", semitoneValue (64) },
            { "99999999999", semitoneValue (64) },
            { "-1e30", semitoneValue (-64) },
            { "+inf", semitoneValue (64) },
            { "-nan", 0.5 } } },

        { "tempo", [] { return tempoAttributes(); }, unitInterval, false,
          { { 0.0f, "20 BPM" }, { 1.0f, "300 BPM" }, { 0.5f, "160 BPM" } },
          { { "120", 100.0 / 280.0 }, { "120 BPM", 100.0 / 280.0 }, { "abc", 0.0 }, { "10", 0.0 },
            { "400", 1.0 } } },

        { "fineTune", [] { return fineTuneAttributes(); }, continuous, true,
          { { 0.5f, "0 st" },
            { 1.0f, "+100 st +99.00 ct" },
            { 0.0f, "-100 st -99.00 ct" },
            { fineTuneX (70000), "+7 st" },
            { fineTuneX (-4500), "0 st -45.00 ct" },
            { fineTuneX (-14500), "-1 st -45.00 ct" },
            { fineTuneX (31250), "+3 st +12.50 ct" } },
          // JUCE's own reader: the plain 0..1 value.
          { { "0.25", 0.25 }, { "abc", 0.0 } } },

        { "pan", [] { return panAttributes(); }, unitInterval, false,
          { { 0.5f, "C" }, { 0.0f, "100 L" }, { 1.0f, "100 R" }, { 0.375f, "25 L" }, { 0.625f, "25 R" } },
          { { "center", 0.5 }, { "C", 0.5 }, { "c 10", 0.5 }, { "30 L", 0.35 }, { "30l", 0.35 },
            { "-30", 0.35 },
            { "-30 L", 0.35 }, { "30", 0.65 }, { "30 R", 0.65 }, { "abc", 0.5 }, { "500 R", 1.0 },
            { "500 L", 0.0 } } },

        { "detuneCents", [] { return detuneCentsAttributes(); }, continuous, false,
          { { 0.25f, "12.500 ct" }, { 0.0f, "0.000 ct" }, { 1.0f, "50.000 ct" } },
          { { "12.5", 0.25 }, { "12.5 ct", 0.25 }, { "abc", 0.0 }, { "100", 1.0 } } },

        { "rateMultiplier", [] { return rateMultiplierAttributes(); }, coarseInterval, false,
          { { 0.75f, "+50  x2.00" }, { 0.5f, "0  x1.00" }, { 0.0f, "-100  x0.25" }, { 1.0f, "+100  x4.00" },
            { 0.25f, "-50  x0.50" } },
          { { "+50", 0.75 }, { "50  x2.00", 0.75 }, { "-100  x0.25", 0.0 }, { "x2", 0.51 },
            { "abc", 0.5 } } },

        // Positions that fall exactly on a half: they go to the even neighbour.
        { "rateMultiplierHalves", [] { return rateMultiplierAttributes(); }, continuous, false,
          { { 0.5625f, "+12  x1.19" }, { 0.6875f, "+38  x1.68" }, { 0.4375f, "-12  x0.84" } },
          {} },

        { "bars", [] { return barsAttributes(); }, continuous, false,
          { { 0.5f, "4.00 Bars" }, { 1.0f, "8.00 Bars" }, { 0.0f, "0.00 Bars" } },
          { { "4", 0.5 }, { "2 bars", 0.25 }, { "abc", 0.5 }, { "16", 1.0 } } },

        { "lfoRate", [] { return lfoRateAttributes(); }, continuous, true,
          { { 0.0f, "0.000 Hz" }, { 1.0f, "60.00 Hz" }, { logX (1.0, 0.01, 60), "1.000 Hz" },
            { logX (9.99, 0.01, 60), "9.990 Hz" }, { logX (10.5, 0.01, 60), "10.50 Hz" } },
          { { "0.5", 0.5 } } },

        { "noiseRate", [] { return noiseRateAttributes(); }, continuous, true,
          { { 0.0f, "0.25 Hz" }, { 1.0f, "500.0 Hz" }, { logX (5, 0.25, 500), "5.00 Hz" },
            { logX (9.99, 0.25, 500), "9.99 Hz" }, { logX (20.02, 0.25, 500), "20.0 Hz" } },
          {} },

        { "bipolarSemitone", [] { return bipolarSemitoneAttributes(); }, continuous, true,
          { { 0.0f, "-64.0 st" }, { 0.5f, "0.0 st" }, { 1.0f, "+64.0 st" }, { 0.59765625f, "+12.5 st" } },
          {} },

        { "trimDecibel", [] { return trimDecibelAttributes(); }, unitInterval, true,
          { { 0.9999f, "-0.00 dB" }, { 0.0f, "-12.00 dB" }, { 1.0f, "0.00 dB" }, { 0.5f, "-6.00 dB" } },
          {} },

        { "bits", [] { return bitsAttributes(); }, unitInterval, false,
          { { 0.0f, "1 bits" }, { 0.5f, "6 bits" }, { 0.94f, "12 bits" }, { 1.0f, "16 bits" } },
          { { "9", 0.8 },
            { "1", 0.0 },
            { "12", 0.9 },
            { "16", 1.0 },
            { " +5 bits", 0.4 },
            { "9.9", 0.8 },
            { "000000000000000000009", 0.8 },
            { "0", 1.0 },
            { "abc", 1.0 },
            { "17", 1.0 },
            { "-3", 1.0 },
            { "bits 4", 1.0 },
            // Past the range of long: still "more than 16".
            { "9999999999999", 1.0 },
            { "-9999999999999", 1.0 },
            { "99999999999999999999999999", 1.0 } } },

        { "attenuationDecibel", [] { return attenuationDecibelAttributes(); }, unitInterval, false,
          { { 0.0f, "-48.0 dB" }, { 1.0f, "0.0 dB" }, { 0.5f, "-24.0 dB" } },
          { { "-24", 0.5 }, { "-12 dB", 0.75 }, { "abc", 1.0 }, { "-100", 0.0 }, { "6", 1.0 } } },

        { "ratio", [] { return ratioAttributes(); }, unitInterval, false,
          { { 1.0f, "LIMIT" }, { 0.0f, "1.0:1" }, { 0.75f, "4.0:1" }, { 0.95f, "20:1" },
            { 0.92f, "12.5:1" } },
          { { "Limiter", 1.0 }, { "  lim", 1.0 }, { "4:1", 0.75 }, { "1:1", 0.0 }, { "abc", 0.0 },
            { "0.5", 0.0 },
            { "20", 0.95 }, { "1e30", 1.0 } } },

        { "shortTime", [] { return shortTimeAttributes(); }, unitInterval, false,
          { { 0.0f, "0 ms" }, { 0.0001f, "0 ms" }, { 0.0002f, "0.05 ms" }, { 0.5f, "3.16 ms" },
            { 1.0f, "200.00 ms" } },
          { { "3.16", logValue (3.16, 0.05, 200) }, { "200 ms", 1.0 }, { "0.1 s", logValue (100, 0.05, 200) },
            { "1 s", 1.0 }, { "abc", 0.0 }, { "0", 0.0 }, { "0.01", 0.0 } } },

        { "choice", [reverbNames] { return choiceAttributes (reverbNames); }, unitInterval, false,
          { { 1.0f, "Large" }, { 0.3333f, "Small" }, { 0.0f, "Small" }, { 0.5f, "Medium" },
            { 0.6667f, "Large" } },
          { { "large", 2.5 / 3 },
            { "  LARGE  ", 2.5 / 3 },
            { "Medium", 1.5 / 3 },
            { "2", 2.5 / 3 },
            { "0.6", 1.5 / 3 },
            { "99", 2.5 / 3 },
            { "-5", 0.5 / 3 },
            { "abc", 0.0 },
            { "", 0.0 },
            // Huge typed indices are limited before they become an int.
            { "1e30", 2.5 / 3 },
            { "99999999999", 2.5 / 3 },
            { "-99999999999", 0.5 / 3 },
            { "+inf", 2.5 / 3 } } },

        { "choiceContinuous", [reverbNames] { return choiceAttributes (reverbNames); }, continuous, false,
          { { 0.33334f, "Medium" }, { 0.3333f, "Small" }, { 0.99999f, "Large" } },
          {} },

        // A name that reads as a number is matched as a name before any index is read.
        { "choiceNumberNames", [octaveNames] { return choiceAttributes (octaveNames); }, unitInterval, false,
          { { 0.3f, "2" }, { 1.0f, "4" } },
          { { "2", 1.5 / 4 }, { "7", 3.5 / 4 }, { "0", 0.5 / 4 } } },

        { "choiceSingle", [] { return choiceAttributes ({ "Only" }); }, unitInterval, false,
          { { 0.0f, "Only" }, { 1.0f, "Only" } },
          { { "only", 0.5 }, { "3", 0.5 }, { "abc", 0.0 } } },

        { "choiceEmpty", [] { return choiceAttributes ({}); }, unitInterval, false,
          { { 0.5f, "" } },
          { { "x", 0.0 }, { "1", 0.0 } } },

        { "bipolarUnitCents", [] { return bipolarUnitAttributes (12.0f, " ct"); }, unitInterval, false,
          { { 0.5f, "0.00 ct" }, { 1.0f, "+12.00 ct" }, { 0.0f, "-12.00 ct" }, { 0.5625f, "+1.50 ct" } },
          { { "6", 0.75 }, { "-12", 0.0 }, { "abc", 0.5 }, { "100", 1.0 } } },

        { "bipolarUnitOctaves", [] { return bipolarUnitAttributes (2.0f, " oct"); }, unitInterval, false,
          { { 0.875f, "+1.50 oct" }, { 0.5f, "0.00 oct" } },
          { { "-1 oct", 0.25 } } },

        { "bipolarUnitZeroRange", [] { return bipolarUnitAttributes (0.0f, " ct"); }, unitInterval, false,
          { { 1.0f, "0.00 ct" } },
          { { "5", 0.0 }, { "abc", 0.5 } } },

        { "millisecond", [] { return millisecondAttributes (2.0f); }, unitInterval, false,
          { { 0.0f, "0 ms" }, { 1.0f, "2000 ms" }, { 0.5f, "1000 ms" }, { 0.1234f, "247 ms" } },
          { { "500", 0.25 }, { "  1000", 0.5 }, { "abc", 0.0 }, { "5000", 1.0 }, { "nan", 0.0 } } },

        { "centsSpread", [] { return centsSpreadAttributes (50.0f); }, unitInterval, false,
          { { 0.25f, "\xc2\xb1 12.50 ct" }, { 0.0f, "0.00 ct" }, { 1.0f, "\xc2\xb1 50.00 ct" } },
          { { "12.5", 0.25 }, { "-12.5", 0.25 }, { "\xc2\xb1 25 ct", 0.5 }, { "abc", 0.0 },
            { "100", 1.0 } } },

        { "bipolarHertz", [] { return bipolarHertzAttributes (10.0f); }, unitInterval, false,
          { { 0.5f, "0.0 Hz" }, { 1.0f, "+10.0 Hz" }, { 0.0f, "-10.0 Hz" }, { 0.625f, "+2.5 Hz" } },
          { { "5", 0.75 }, { "-20", 0.0 }, { "abc", 0.5 }, { "Hz 5", 0.5 }, { "nan", 0.5 } } },

        { "bipolarHertzZeroRange", [] { return bipolarHertzAttributes (0.0f); }, unitInterval, false,
          { { 1.0f, "0.0 Hz" } },
          { { "5", 0.0 } } },

        { "logTime", [] { return logTimeAttributes (0.001f, 10.0f); }, unitInterval, false,
          { { 0.0f, "1 ms" }, { 0.5f, "100 ms" }, { 0.8f, "1.58 s" }, { 1.0f, "10.00 s" } },
          { { "100", 0.5 }, { "0.1 s", 0.5 }, { "abc", 0.0 }, { "0.5 ms", 0.0 }, { "60 s", 1.0 } } },

        { "logFrequency", [] { return logFrequencyAttributes (20.0f, 20000.0f); }, continuous, false,
          { { 0.0f, "20.0 Hz" },
            { logX (40, 20, 20000), "40.0 Hz" },
            { logX (440, 20, 20000), "440 Hz" },
            { logX (523.251, 20, 20000), "523.251 Hz" },
            { logX (2500, 20, 20000), "2.50 kHz" },
            { 1.0f, "20.00 kHz" } },
          { { "2.5k", logValue (2500, 20, 20000) },
            { "2.5 KHZ", logValue (2500, 20, 20000) },
            { "440", logValue (440, 20, 20000) },
            { "abc", 0.5 },
            { "5", 0.0 } } },

        { "logPlain", [] { return logPlainAttributes (0.5f, 8.0f); }, continuous, false,
          { { 0.0f, "0.50" }, { 0.5f, "2.00" }, { 1.0f, "8.00" } },
          { { "2", 0.5 }, { "abc", 0.5 }, { "100", 1.0 }, { "0.1", 0.0 } } },

        { "bipolarDecibel", [] { return bipolarDecibelAttributes (12.0f); }, unitInterval, false,
          { { 0.75f, "+6.0 dB" }, { 0.0f, "-12.0 dB" }, { 0.5f, "0.0 dB" }, { 1.0f, "+12.0 dB" } },
          { { "6", 0.75 }, { "+6 dB", 0.75 }, { "abc", 0.5 }, { "-24", 0.0 } } },

        { "bipolarDecibelZeroRange", [] { return bipolarDecibelAttributes (0.0f); }, unitInterval, false,
          { { 0.25f, "0.0 dB" } },
          { { "3", 0.0 } } },

        { "gainDecibel", [] { return gainDecibelAttributes(); }, unitInterval, false,
          { { 0.0f, "+0.0 dB" }, { 1.0f, "+24.0 dB" }, { 0.5f, "+12.0 dB" } },
          { { "12", 0.5 }, { "abc", 0.0 }, { "48", 1.0 }, { "-3", 0.0 } } },

        { "ccNumber", [] { return Attributes().withStringFromValueFunction (ccNumberText); }, unitInterval,
          true,
          { { 0.0f, "Off" }, { 0.0077f, "Off" }, { 0.01f, "CC 0" }, { 0.5f, "CC 63" }, { 0.999f, "CC 127" },
            { 1.0f, "CC 127" } },
          {} },
    };
}

// Each TEST_P on this fixture runs once per family, so a new row in families() gets all of these
// checks without further code.
class ValueTextFamilyTest : public testing::TestWithParam<Family>
{
};

TEST_P (ValueTextFamilyTest, ShowsTheTextOfEachValueWhateverTheLengthAsked)
{
    const auto& family = GetParam();
    const auto parameter = makeParameter (family.make(), family.interval);

    for (const auto& c : family.texts)
    {
        // Some texts hold the plus-minus sign as UTF-8 bytes, which a plain conversion from char
        // pointers would not decode.
        const auto expected = juce::String::fromUTF8 (c.text);
        EXPECT_EQ (parameter->getText (c.x, 1024), expected) << family.name << " x=" << c.x;
        // A host may ask for a short text, and JUCE passes that length on to the family's
        // function. The functions ignore it: "18.000 kHz" comes back whole although 4 characters
        // were asked for.
        EXPECT_EQ (parameter->getText (c.x, 4), expected) << family.name << " x=" << c.x << " (4 characters)";
    }
}

TEST_P (ValueTextFamilyTest, ReadsTypedText)
{
    const auto& family = GetParam();
    const auto parameter = makeParameter (family.make(), family.interval);

    for (const auto& c : family.typed)
    {
        const auto typed = juce::String::fromUTF8 (c.text);
        // The tolerance is a tenth of the 0.0001 step, so a result that lands one step off still
        // fails.
        EXPECT_NEAR (parameter->getValueForText (typed), snapped (c.value, family.interval), 1.0e-5)
            << family.name << " typed \"" << c.text << "\"";
    }
}

TEST_P (ValueTextFamilyTest, NonFiniteValuesReadAsTheNearestEnd)
{
    const auto& family = GetParam();
    const auto attributes = family.make();
    // The function is called directly, since a parameter would first fit the value into its range.
    // It may refer into attributes, which is why that object is kept in a named local.
    const auto& toText = attributes.getStringFromValueFunction();
    ASSERT_TRUE (toText != nullptr);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    // NaN has no nearest end, so it shares the text of 0 with minus infinity. This also holds for
    // families whose neutral position is the centre: pan shows "100 L" for NaN, not "C".
    EXPECT_EQ (toText (nan, 1024), toText (0.0f, 1024)) << family.name;
    EXPECT_EQ (toText (-inf, 1024), toText (0.0f, 1024)) << family.name;
    EXPECT_EQ (toText (inf, 1024), toText (1.0f, 1024)) << family.name;
}

TEST_P (ValueTextFamilyTest, HostileTypedTextStaysInsideTheUnitRange)
{
    const auto& family = GetParam();
    const auto attributes = family.make();
    const auto& fromText = attributes.getValueFromStringFunction();

    if (family.textOnly)
    {
        // With a null function JUCE falls back to its own reader, which takes the text as the
        // plain value. That is why "0.25" typed into fineTune gives 0.25.
        EXPECT_TRUE (fromText == nullptr) << family.name << " leaves typed text to JUCE";
        // There is no function to call for these families, so the texts below don't apply.
        return;
    }

    ASSERT_TRUE (fromText != nullptr) << family.name;

    for (const auto* text : hostileTexts)
    {
        // Calls the function itself, because the parameter's range would limit the result and hide
        // a value that had left 0 to 1.
        const float v = fromText (text);
        // Both comparisons are false for NaN, so a NaN result fails here too.
        EXPECT_TRUE (v >= 0.0f && v <= 1.0f) << family.name << " typed \"" << text << "\" gave " << v;
    }
}

TEST_P (ValueTextFamilyTest, KeepsEveryOtherAttributeAtJuceDefault)
{
    const auto& family = GetParam();
    const auto parameter = makeParameter (family.make(), family.interval);

    // The unit is already part of the text, as in "440.0 Hz". A label as well could make a host
    // show it twice.
    EXPECT_TRUE (parameter->getLabel().isEmpty());
    EXPECT_EQ (parameter->getCategory(), juce::AudioProcessorParameter::genericParameter);
    EXPECT_TRUE (parameter->isAutomatable());
    EXPECT_FALSE (parameter->isMetaParameter());
    EXPECT_FALSE (parameter->isOrientationInverted());
}

std::string familyName (const testing::TestParamInfo<Family>& paramInfo)
{
    // Becomes part of the test's name, so each family name must be unique and made of letters,
    // digits or underscores only.
    return paramInfo.param.name;
}

// families() runs while the tests are being registered, before any test body, and ValuesIn keeps
// its own copy of the rows.
INSTANTIATE_TEST_SUITE_P (Families, ValueTextFamilyTest, testing::ValuesIn (families()), familyName);

TEST (ValueTexts, TypedMinusHundredCurveReadsBackAsExponential)
{
    // 0.5 - 0.49 in single precision lies just under 0.01.
    const auto parameter = makeParameter (envelopeCurveAttributes(), continuous);
    const float value = parameter->getValueForText ("-100");

    // The strict comparison matters, because the text changes exactly at 0.01: a value just below
    // it is "Exp", while 0.01 itself shows "-100".
    EXPECT_LT (value, 0.01f);
    EXPECT_NEAR (value, 0.01, 1.0e-6);
    EXPECT_EQ (parameter->getText (value, 1024), "Exp");

    // On the 0.0001 grid the same value snaps up to 0.01 itself, which is the steepest
    // negative curve rather than the exponential shape.
    const auto onGrid = makeParameter (envelopeCurveAttributes(), unitInterval);
    const float snappedValue = onGrid->getValueForText ("-100");
    EXPECT_EQ (snappedValue, 0.01f);
    EXPECT_EQ (onGrid->getText (snappedValue, 1024), "-100");
}

TEST (ValueTexts, StaticFamiliesAreSharedObjects)
{
    // Builds the shared objects up front. The address comparisons below then show that repeated
    // calls return the same object rather than an equal one.
    buildStaticValueTexts();
    EXPECT_EQ (&percentAttributes(), &percentAttributes());
    EXPECT_EQ (&shortTimeAttributes(), &shortTimeAttributes());
}

TEST (ValueTexts, ChoiceFamilyOwnsItsNames)
{
    std::vector<juce::String> names { "A", "B" };
    const auto parameter = makeParameter (choiceAttributes (names), unitInterval);
    // Changing and then emptying the list after the parameter was made shows that the attributes
    // keep their own copy. A reference to the caller's vector would now point at nothing.
    names[1] = "changed";
    names.clear();

    EXPECT_EQ (parameter->getText (1.0f, 1024), "B");
    // Matching ignores case, and the second of two names has its middle at 1.5 / 2 = 0.75.
    EXPECT_NEAR (parameter->getValueForText ("b"), 0.75, 1.0e-5);
}

//==============================================================================
struct NumberCase
{
    const char* text;
    bool found;
    // Only looked at when found is true; the rows without a number put 0 here as a filler.
    float value;
};

// Runs one reader over its cases. A reader returns whether it found a number and writes it to its
// second argument only in that case, so callers can preset a fallback there.
void expectReader (bool (*reader) (const juce::String&, float&), const std::vector<NumberCase>& cases,
                   const char* name)
{
    for (const auto& c : cases)
    {
        // A value no row expects, so a reader that writes to out without finding a number is
        // caught.
        float out = -12345.0f;
        EXPECT_EQ (reader (juce::String::fromUTF8 (c.text), out), c.found) << name << " \"" << c.text << "\"";

        // Infinity needs an exact comparison, because the difference of two infinities is NaN and
        // would fail any tolerance. For the rest the tolerance grows with the value, 0.0025 at
        // 2500, and is zero when 0 is expected.
        if (! c.found)
            EXPECT_EQ (out, -12345.0f) << name << " \"" << c.text << "\" must leave out untouched";
        else if (std::isinf (c.value))
            EXPECT_EQ (out, c.value) << name << " \"" << c.text << "\"";
        else
            EXPECT_NEAR (out, c.value, std::abs (c.value) * 1.0e-6f) << name << " \"" << c.text << "\"";
    }
}

TEST (ValueTexts, LeadingNumberStartsAtTheFirstDigitSignOrPoint)
{
    const float inf = std::numeric_limits<float>::infinity();

    // Text before the number is skipped and text after it ignored, so "Gain +3 dB" gives 3. A
    // comma is no decimal sign: "1,5" stops at 1, and ",5" skips the comma and gives 5. A lone "-"
    // counts as found with the value 0, while "-nan" does not count. A number too large for a
    // float is reported as infinity, so callers have to limit it themselves.
    expectReader (parseLeadingNumber,
                  { { "12.5 kHz", true, 12.5f },
                    { "  x-3", true, -3.0f },
                    { "Gain +3 dB", true, 3.0f },
                    { ".5", true, 0.5f },
                    { "1e3", true, 1000.0f },
                    { "-", true, 0.0f },
                    { ",5", true, 5.0f },
                    { "1,5", true, 1.0f },
                    { "1e400", true, inf },
                    { "-1e400", true, -inf },
                    { "abc", false, 0.0f },
                    { "", false, 0.0f },
                    { "   ", false, 0.0f },
                    { "-nan", false, 0.0f } },
                  "parseLeadingNumber");
}

TEST (ValueTexts, SecondsUnlessTheTextSaysMilliseconds)
{
    // A bare number is taken as milliseconds, so "250" gives 0.25. An s in either case switches to
    // seconds, unless it belongs to "ms": "2 S" is 2 seconds, "3 MS" is 0.003.
    expectReader (parseSeconds,
                  { { "250", true, 0.25f },
                    { "1.5 s", true, 1.5f },
                    { "2 S", true, 2.0f },
                    { "5 secs", true, 5.0f },
                    { "20ms", true, 0.02f },
                    { "3 MS", true, 0.003f },
                    { "abc", false, 0.0f } },
                  "parseSeconds");
}

TEST (ValueTexts, FrequencyWithKiloAnywhere)
{
    // A k in either case multiplies by 1000, with or without a space or "Hz" around it: "2.5k" and
    // "2.5 KHZ" both give 2500. A unit without a number, as in "hz", is not found.
    expectReader (parseFrequency,
                  { { "2.5k", true, 2500.0f },
                    { "2.5 kHz", true, 2500.0f },
                    { "2.5 KHZ", true, 2500.0f },
                    { "440", true, 440.0f },
                    { "440 Hz", true, 440.0f },
                    { "hz", false, 0.0f } },
                  "parseFrequency");
}
} // namespace
} // namespace vantorel
