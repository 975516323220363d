/*
 * Converts normalised 0..1 parameter values into text with units and reads typed text back into
 * that range. A family is a pair of lambdas, or a display lambda alone, wrapped in a JUCE
 * attributes object. The static families live in function-local statics and are returned by
 * reference; the factories build a new object around captured arguments. Display lambdas limit the
 * value, map it and format it; reading lambdas take a number from the text, undo the mapping and
 * limit the result. The two halves of a family repeat the same constants, so a change to one half
 * needs the matching change in the other.
 */
#include "processor/ValueTexts.h"

#include "engine/core/DspMath.h"
#include "engine/core/EnvelopeTimes.h"
#include "engine/core/FxCatalogue.h"
#include "engine/core/MusicalKernels.h"
#include "processor/FineTune.h"
#include "processor/Proportions.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>

namespace vantorel
{
namespace
{
using Attributes = juce::AudioParameterFloatAttributes;
using ToText = std::function<juce::String (float, int)>;
using FromText = std::function<float (const juce::String&)>;

Attributes makeAttributes (ToText toText, FromText fromText)
{
    return Attributes()
        .withStringFromValueFunction (std::move (toText))
        .withValueFromStringFunction (std::move (fromText));
}

// Sets only the display direction. Reading typed text stays with JUCE's default function, which
// knows nothing of the family's mapping.
Attributes makeTextOnly (ToText toText)
{
    return Attributes().withStringFromValueFunction (std::move (toText));
}

// 0 below 0, at most 1; NaN reads as 0 so that no NaN reaches an int conversion or a text.
// For the texts that show x as it comes: finite values unchanged, the rest pinned to 0..1.
float finiteOrClamped (float v) noexcept
{
    // A finite 1.2 passes through, so the percent family shows it as 120.00, while infinity
    // becomes 1 and NaN becomes 0.
    return std::isfinite (v) ? v : clampUnit (v);
}

// A double narrowed to float without the undefined out-of-range conversion.
float toFloat (double v) noexcept
{
    // Values beyond float become infinities of the same sign, which later limits bring back to the
    // end of a span. NaN fails both comparisons and stays NaN, so callers test for it before they
    // come here.
    if (v > (double) FLT_MAX)
        return HUGE_VALF;
    if (v < -(double) FLT_MAX)
        return -HUGE_VALF;
    return (float) v;
}

// roundf as an int, limited first so that huge values cannot overflow.
int roundedInt (float v) noexcept
{
    // NaN would slip through both comparisons of the limit below and reach the int conversion, so
    // it is taken out first.
    if (std::isnan (v))
        return 0;

    constexpr float limit = 2147483520.0f; // the largest float below 2^31
    const float r = std::round (v);
    return (int) (r > limit ? limit : (r < -limit ? -limit : r));
}

// Halves go to the even neighbour, whatever the floating-point rounding mode is.
int roundHalfEven (float v) noexcept
{
    // 2.5 has floor 2 and fraction 0.5; 2 is even, so it stays 2. 3.5 has the odd floor 3 and
    // moves up to 4. Negative values follow the same path: -2.5 has floor -3, which is odd, and
    // becomes -2. There is no limit before the int conversion, so v must already be in int range.
    float r = std::floor (v);
    const float fraction = v - r;

    if (fraction > 0.5f || (fraction == 0.5f && std::fmod (r, 2.0f) != 0.0f))
        r += 1.0f;

    return (int) r;
}

juce::String fixed (float v, int decimals)
{
    return juce::String ((double) v, decimals);
}

// The stream's default notation: six significant digits, no trailing zeros.
juce::String general (float v)
{
    return juce::String ((double) v);
}

juce::String signedInteger (int n)
{
    // Zero carries no sign, and a negative number brings its own minus.
    return n > 0 ? "+" + juce::String (n) : juce::String (n);
}

// The readers whose whole text is the number: NaN counts as no number, i.e. 0.
float wholeTextNumber (const juce::String& text)
{
    // The number must stand at the start, after white space at most. Unlike parseLeadingNumber
    // this does not search past other characters, so "x5" reads as 0.
    const double v = text.getDoubleValue();
    return std::isnan (v) ? 0.0f : toFloat (v);
}

float numberOr (const juce::String& text, float fallback)
{
    // Works because parseLeadingNumber leaves v alone when it fails, so the fallback survives.
    float v = fallback;
    parseLeadingNumber (text, v);
    return v;
}

// atol's reading (leading white space, a sign, decimal digits), saturated far above the
// largest bit depth instead of overflowing.
long leadingInteger (const juce::String& text)
{
    const char* p = text.toRawUTF8();

    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;

    bool negative = false;

    if (*p == '+' || *p == '-')
        negative = (*p++ == '-');

    long n = 0;

    // The limit is applied at each digit, not once at the end. With n held at 1000000 the next
    // step reaches at most 10000009, which fits even a 32-bit long, however many digits follow.
    for (; *p >= '0' && *p <= '9'; ++p)
        n = std::min (n * 10 + (long) (*p - '0'), 1000000L);

    return negative ? -n : n;
}

// Shared by the families written as "v limited to -range..range, then mapped onto 0..1".
float bipolarProportion (float v, float range) noexcept
{
    // A zero range would divide by zero below.
    if (range == 0.0f)
        return 0.0f;

    // Limiting v first also turns infinities into the ends of the range. With range 12, a v of 3
    // gives (3 + 12) / 24 = 0.625, and a v of 40 is cut to 12 and gives 1.
    if (v < -range)
        v = -range;
    if (v > range)
        v = range;

    return clampUnit ((v + range) / (2.0f * range));
}

// Initialising this constant builds the static families before they are first asked for; the comma
// operator only supplies a value to store. Code that runs earlier from another static initialiser
// still gets a finished object, because the families are function-local statics.
[[maybe_unused]] const bool staticValueTextsBuilt = (buildStaticValueTexts(), true);
} // namespace

//==============================================================================
bool parseLeadingNumber (const juce::String& text, float& out)
{
    // The character pointer walks inside this string, so the trimmed copy has to stay alive until
    // the number is read.
    const auto trimmed = text.trim();
    auto p = trimmed.getCharPointer();

    for (; ! p.isEmpty(); ++p)
    {
        // The scan ends at the first character that could begin a number and does not try again
        // further on. "Cutoff 440 Hz" skips the word and reads 440.
        const auto c = *p;

        if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')
            break;
    }

    if (p.isEmpty())
        return false;

    // Reading stops by itself where the number ends, so a unit behind it does no harm.
    const double v = p.getDoubleValue();

    if (std::isnan (v))
        return false;

    out = toFloat (v);
    return true;
}

bool parseSeconds (const juce::String& text, float& out)
{
    float v = 0.0f;

    if (! parseLeadingNumber (text, v))
        return false;

    const auto lower = text.toLowerCase();
    // The whole text is searched for the unit, not just the part behind the number. "1.5 s" gives
    // 1.5, while "250 ms" and a bare "250" both give 0.25.
    const bool seconds = lower.containsChar ('s') && ! lower.contains ("ms");
    out = seconds ? v : v * 0.001f;
    return true;
}

bool parseFrequency (const juce::String& text, float& out)
{
    float v = 0.0f;

    if (! parseLeadingNumber (text, v))
        return false;

    out = text.containsIgnoreCase ("k") ? v * 1000.0f : v;
    return true;
}

//==============================================================================
const Attributes& percentAttributes()
{
    // The text has two decimals and no percent sign: 0.5 shows as "50.00", and typing 50 gives 0.5
    // again. Finite values outside 0..1 are shown as they are, but typed ones are limited.
    static const Attributes attributes = makeAttributes (
        [] (float x, int) { return fixed (finiteOrClamped (x) * 100.0f, 2); },
        [] (const juce::String& text) { return clampUnit (numberOr (text, 0.0f) * 0.01f); });
    return attributes;
}

const Attributes& cutoffAttributes()
{
    static const Attributes attributes = makeAttributes (
        [] (float x, int)
        {
            // A logarithmic sweep from 20 Hz to 20 * 900 = 18000 Hz. At x = 0.5 the factor is 30,
            // so the text is "600.0 Hz".
            const float f = 20.0f * std::pow (900.0f, clampUnit (x));

            if (f < 100.0f)
                return fixed (f, 2) + " Hz";
            if (f < 1000.0f)
                return fixed (f, 1) + " Hz";
            return fixed (f / 1000.0f, 3) + " kHz";
        },
        [] (const juce::String& text)
        {
            float f = 0.0f;
            // The bounds must match the sweep above, or a displayed frequency would not read back
            // to its own value. Text without a number goes to the bottom of the range.
            return parseFrequency (text, f) ? logProportion (f, 20.0f, 18000.0f) : 0.0f;
        });
    return attributes;
}

const Attributes& bipolarPercentAttributes()
{
    static const Attributes attributes = makeAttributes (
        [] (float x, int)
        {
            // Maps 0..1 onto -100..100, so 0.75 shows as "+50"; typing 50 gives 50 * 0.005 + 0.5 =
            // 0.75.
            const float v = (clampUnit (x) - 0.5f) * 2.0f * 100.0f;

            // Magnitudes that would round to 0 are written without a sign, so "+0" and "-0" do not
            // appear. Exactly 0.5 rounds up to 1 and keeps its sign.
            if (std::abs (v) < 0.5f)
                return juce::String ("0");

            return (v > 0.0f ? "+" : "-") + juce::String (roundedInt (std::abs (v)));
        },
        [] (const juce::String& text) { return clampUnit (wholeTextNumber (text) * 0.005f + 0.5f); });
    return attributes;
}

const Attributes& envelopeTimeAttributes()
{
    static const Attributes attributes = makeAttributes (
        [] (float x, int)
        {
            const float t = freeRateFromValue (x);

            if (t <= 0.0f)
                return juce::String ("0 ms");
            // Below 10 ms a second decimal is added: 0.0054 s shows as "5.40 ms" and 0.25 s as
            // "250.0 ms". The suffix matters for reading back, since parseSeconds chooses the
            // scale from it.
            if (t < 1.0f)
                return fixed (t * 1000.0f, t < 0.01f ? 2 : 1) + " ms";
            return fixed (t, 2) + " s";
        },
        [] (const juce::String& text)
        {
            float t = 0.0f;

            // Zero and negative times end here, so timeToProportion receives only times above 0.
            if (! parseSeconds (text, t) || t <= 0.0f)
                return 0.0f;

            return timeToProportion (t);
        });
    return attributes;
}

const Attributes& offOrSignedAttributes()
{
    static const Attributes attributes = makeAttributes (
        [] (float x, int)
        {
            // The rounded number decides what counts as off: 0.502 gives 0.4, which rounds to 0
            // and shows "Off", while 0.75 shows "+50".
            const int n = roundedInt ((2.0f * clampUnit (x) - 1.0f) * 100.0f);
            return n == 0 ? juce::String ("Off") : signedInteger (n);
        },
        [] (const juce::String& text)
        {
            if (text.trim().equalsIgnoreCase ("off"))
                return 0.5f;

            float v = 0.0f;
            return parseLeadingNumber (text, v) ? clampUnit (v * 0.005f + 0.5f) : 0.5f;
        });
    return attributes;
}

const Attributes& envelopeCurveAttributes()
{
    static const Attributes attributes = makeAttributes (
        [] (float x, int)
        {
            const float c = clampUnit (x);

            // The lowest hundredth of the range has a name of its own and never reaches the curve
            // number.
            if (c < 0.01f)
                return juce::String ("Exp");

            const int n = roundedInt (curveFromValue (c) * 100.0f);
            return n == 0 ? juce::String ("Lin") : signedInteger (n);
        },
        [] (const juce::String& text)
        {
            const auto trimmed = text.trim();

            if (trimmed.equalsIgnoreCase ("exp"))
                return 0.0f;
            if (trimmed.equalsIgnoreCase ("lin"))
                return 0.5f;

            float v = 0.0f;

            if (! parseLeadingNumber (text, v))
                return 0.5f;

            const float c = std::max (-1.0f, std::min (1.0f, v * 0.01f));
            // The lower half is scaled by 0.49, so -100 lands at about 0.01 and leaves 0 to the
            // typed word "exp". For example, 50 gives 0.75 and -50 gives 0.255.
            return c >= 0.0f ? 0.5f + 0.5f * c : 0.5f + 0.49f * c;
        });
    return attributes;
}

const Attributes& semitoneStepAttributes()
{
    static const Attributes attributes = makeAttributes (
        [] (float x, int)
        {
            // Splits 0..1 into 129 equal steps for -64..64 semitones. x = 0.5 gives 64.5, step 64,
            // hence "0 st"; x = 1 would give step 129 and is held at 128.
            const int k = std::min ((int) std::floor (clampUnit (x) * 129.0f), 128);
            return signedInteger (k - 64) + " st";
        },
        [] (const juce::String& text)
        {
            float v = 0.0f;

            if (! parseLeadingNumber (text, v))
                return 0.5f;

            // Limited before rounding: the bounds are whole numbers, so sane input is unchanged.
            v = std::max (-64.0f, std::min (64.0f, v));
            const int k = std::clamp ((int) std::round (v) + 64, 0, 128);
            // Returns the middle of the step, so a small rounding error cannot tip the value into
            // a neighbour. Typing 12 gives k = 76 and 76.5 / 129, which the display function turns
            // back into 76.
            return ((float) k + 0.5f) / 129.0f;
        });
    return attributes;
}

const Attributes& tempoAttributes()
{
    // Spans 20 to 300 BPM, with 160 BPM in the middle. Typing 120 gives 100 / 280, about 0.357,
    // and text without a number gives the slowest tempo.
    static const Attributes attributes = makeAttributes (
        [] (float x, int) { return juce::String (roundedInt (20.0f + 280.0f * clampUnit (x))) + " BPM"; },
        [] (const juce::String& text)
        {
            float v = 0.0f;
            return parseLeadingNumber (text, v) ? clampUnit ((v - 20.0f) / 280.0f) : 0.0f;
        });
    return attributes;
}

const Attributes& fineTuneAttributes()
{
    static const Attributes attributes = makeTextOnly (
        [] (float x, int)
        {
            // Ten-thousandths of a semitone, the knob's resolution.
            const int t = (int) std::round (clampUnit (x) * 2019800.0f) - 1009900;
            const int semitones = percentFromNormalised (x);
            // What the whole semitones leave over, in units of 0.01 cent, since 10000 units make a
            // semitone of 100 cents. With t = 25050 and 2 semitones the rest is 5050, and the text
            // becomes "+2 st +50.50 ct".
            const int rest = t - 10000 * semitones;

            auto text = signedInteger (semitones) + " st";

            if (rest != 0)
                text << " " << (rest > 0 ? "+" : "-") << fixed ((float) std::abs (rest) / 100.0f, 2) << " ct";

            return text;
        });
    return attributes;
}

const Attributes& panAttributes()
{
    static const Attributes attributes = makeAttributes (
        [] (float x, int)
        {
            const float c = clampUnit (x);
            // The distance from the centre is at most 0.5, so the factor 200 below gives 0..100
            // for either side; x = 0.25 shows as "50 L".
            const float d = std::abs (c - 0.5f);

            if (d < 0.0001f)
                return juce::String ("C");

            return juce::String (roundedInt (d * 200.0f)) + (c < 0.5f ? " L" : " R");
        },
        [] (const juce::String& text)
        {
            const auto lower = text.trim().toLowerCase();

            // Tested before the search for a number, so any text that begins with c means the
            // centre, even if digits follow.
            if (lower.startsWithChar ('c'))
                return 0.5f;

            float v = 0.0f;

            if (! parseLeadingNumber (lower, v))
                return 0.5f;

            // An explicit sign wins over the side letter.
            if (v >= 0.0f && lower.containsChar ('l'))
                v = -v;

            // "30 L" has become -30 by now and gives 0.35; "30 R" stays positive and gives 0.65.
            return clampUnit (v * 0.005f + 0.5f);
        });
    return attributes;
}

const Attributes& detuneCentsAttributes()
{
    // Spans 0 to 50 cents, so 0.5 shows as "25.000 ct"; text without a number reads as 0.
    static const Attributes attributes = makeAttributes (
        [] (float x, int) { return fixed (clampUnit (x) * 50.0f, 3) + " ct"; },
        [] (const juce::String& text) { return clampUnit (numberOr (text, 0.0f) / 50.0f); });
    return attributes;
}

const Attributes& rateMultiplierAttributes()
{
    static const Attributes attributes = makeAttributes (
        [] (float x, int)
        {
            const float c = clampUnit (x);
            const int position = roundHalfEven ((c - 0.5f) * 200.0f);
            // The position comes first because the reader takes the first number in the text.
            // Feeding the displayed text back therefore restores the position, and the multiplier
            // behind it is ignored.
            return signedInteger (position) + "  x" + juce::String (rateMultiplierFromValue (c), 2);
        },
        [] (const juce::String& text) { return clampUnit (numberOr (text, 0.0f) * 0.005f + 0.5f); });
    return attributes;
}

const Attributes& barsAttributes()
{
    // Spans 0 to 8 bars, and 0.125 in the reader is one eighth: typing 2 gives 0.25. Text without
    // a number gives the middle, 4 bars.
    static const Attributes attributes = makeAttributes (
        [] (float x, int) { return fixed (clampUnit (x) * 8.0f, 2) + " Bars"; },
        [] (const juce::String& text)
        {
            float v = 0.0f;
            return parseLeadingNumber (text, v) ? clampUnit (v * 0.125f) : 0.5f;
        });
    return attributes;
}

const Attributes& lfoRateAttributes()
{
    static const Attributes attributes = makeTextOnly (
        [] (float x, int)
        {
            // The negated comparison catches NaN along with zero and negative values. Zero has its
            // own text, because the curve below would start at 0.01 Hz.
            if (! (x > 0.0f))
                return juce::String ("0.000 Hz");

            // Runs up to 0.01 * 6000 = 60 Hz. x is above 0 here, so only the upper end needs a
            // limit; x = 0.5 shows about "0.775 Hz".
            const float f = 0.01f * std::pow (6000.0f, std::min (x, 1.0f));
            return fixed (f, f < 10.0f ? 3 : 2) + " Hz";
        });
    return attributes;
}

const Attributes& noiseRateAttributes()
{
    static const Attributes attributes = makeTextOnly (
        [] (float x, int)
        {
            // A logarithmic sweep from 0.25 Hz to 500 Hz; x = 0.5 shows "11.2 Hz".
            const float f = 0.25f * std::pow (2000.0f, clampUnit (x));
            return fixed (f, f >= 10.0f ? 1 : 2) + " Hz";
        });
    return attributes;
}

const Attributes& bipolarSemitoneAttributes()
{
    static const Attributes attributes = makeTextOnly (
        [] (float x, int)
        {
            const float v = (2.0f * clampUnit (x) - 1.0f) * 64.0f;
            // Only the plus is added by hand, since a negative number already carries its minus.
            return (v > 0.0f ? "+" : "") + fixed (v, 1) + " st";
        });
    return attributes;
}

const Attributes& trimDecibelAttributes()
{
    // Spans -12 to 0 dB, so 0.5 shows as "-6.00 dB".
    static const Attributes attributes =
        makeTextOnly ([] (float x, int) { return fixed (12.0f * clampUnit (x) - 12.0f, 2) + " dB"; });
    return attributes;
}

const Attributes& bitsAttributes()
{
    static const Attributes attributes = makeAttributes (
        [] (float x, int) { return juce::String (bitsFromValue (x)) + " bits"; },
        [] (const juce::String& text)
        {
            const long n = leadingInteger (text);

            // Text without a leading number reads as 0 and so gives the top value, as do negative
            // numbers and those above 16.
            if (n <= 0 || n > 16)
                return 1.0f;

            int i = 0;

            // Picks the first table entry that is not below n, which relies on ascending entries.
            // The search ends at index 10 without comparing that entry, so the result stays within
            // 0..1.
            while (i < 10 && bitDepths[i] < n)
                ++i;

            return (float) i / 10.0f;
        });
    return attributes;
}

const Attributes& attenuationDecibelAttributes()
{
    static const Attributes attributes = makeAttributes (
        [] (float x, int) { return fixed (48.0f * clampUnit (x) - 48.0f, 1) + " dB"; },
        [] (const juce::String& text)
        {
            float v = 0.0f;

            if (! parseLeadingNumber (text, v))
                return 1.0f;

            // With v held in -48..0 the result needs no further limit: -12 gives 36 / 48 = 0.75,
            // and a positive number counts as 0 dB.
            v = std::max (-48.0f, std::min (0.0f, v));
            return (v + 48.0f) / 48.0f;
        });
    return attributes;
}

const Attributes& ratioAttributes()
{
    static const Attributes attributes = makeAttributes (
        [] (float x, int)
        {
            const float a = clampUnit (x);

            // The end of the range stands for an infinite ratio and must leave before the division
            // by 1 - a.
            if (a >= 1.0f)
                return juce::String ("LIMIT");

            const float r = 1.0f / (1.0f - a);
            // 0.75 gives "4.0:1". From 10 upwards the general notation drops the fixed decimal.
            return (r < 10.0f ? fixed (r, 1) : general (r)) + ":1";
        },
        [] (const juce::String& text)
        {
            if (text.trim().startsWithIgnoreCase ("lim"))
                return 1.0f;

            const float v = numberOr (text, 0.0f);
            // Ratios up to 1 give 0, which also keeps zero and negative numbers out of the
            // division. Typing 4 gives 1 - 1/4 = 0.75.
            return v <= 1.0f ? 0.0f : clampUnit (1.0f - 1.0f / v);
        });
    return attributes;
}

const Attributes& shortTimeAttributes()
{
    static const Attributes attributes = makeAttributes (
        [] (float x, int)
        {
            // NaN and values at the very bottom read as zero, although the curve itself starts at
            // 0.05 ms.
            if (! (x > 0.0001f))
                return juce::String ("0 ms");

            return fixed (0.05f * std::pow (4000.0f, clampUnit (x)), 2) + " ms";
        },
        [] (const juce::String& text)
        {
            float t = 0.0f;

            if (! parseSeconds (text, t) || t <= 0.0f)
                return 0.0f;

            // parseSeconds returns seconds while the bounds are in milliseconds, hence the factor
            // 1000. The upper bound matches 0.05 * 4000 = 200 in the display function.
            return logProportion (t * 1000.0f, 0.05f, 200.0f);
        });
    return attributes;
}

void buildStaticValueTexts()
{
    // The first call constructs a family and later calls just return the reference. A new static
    // family belongs in this list too, or it is built only when first used.
    percentAttributes();
    cutoffAttributes();
    bipolarPercentAttributes();
    envelopeTimeAttributes();
    offOrSignedAttributes();
    envelopeCurveAttributes();
    semitoneStepAttributes();
    tempoAttributes();
    fineTuneAttributes();
    panAttributes();
    detuneCentsAttributes();
    rateMultiplierAttributes();
    barsAttributes();
    lfoRateAttributes();
    noiseRateAttributes();
    bipolarSemitoneAttributes();
    trimDecibelAttributes();
    bitsAttributes();
    attenuationDecibelAttributes();
    ratioAttributes();
    shortTimeAttributes();
}

//==============================================================================
Attributes choiceAttributes (std::vector<juce::String> names)
{
    // Both functions hold their own copy, so the parameter never depends on the caller's list.
    return makeAttributes (
        [names] (float x, int)
        {
            const int n = (int) names.size();

            // An empty list would otherwise index the name at n - 1 = -1.
            if (n == 0)
                return juce::String();
            if (n == 1)
                return names.front();

            // With four names, x = 0.5 selects index 2, and x = 1 gives 4 and is held at 3.
            return names[(size_t) std::min ((int) ((float) n * clampUnit (x)), n - 1)];
        },
        [names] (const juce::String& text)
        {
            const int n = (int) names.size();
            const auto trimmed = text.trim();

            // Names are tried before numbers, so a name made of digits is matched as a name and
            // not taken as an index. If a name occurs twice, the first one wins.
            for (int i = 0; i < n; ++i)
                if (trimmed.compareIgnoreCase (names[(size_t) i]) == 0)
                    return ((float) i + 0.5f) / (float) n;

            float v = 0.0f;

            // An empty list has to leave here, because the limits below would be upside down and
            // the division would be by zero.
            if (n == 0 || ! parseLeadingNumber (text, v))
                return 0.0f;

            // A typed index counts from 0; limited before rounding so huge numbers stay in range.
            v = std::max (0.0f, std::min ((float) (n - 1), v));
            const int i = std::clamp ((int) std::round (v), 0, n - 1);
            return ((float) i + 0.5f) / (float) n;
        });
}

Attributes bipolarUnitAttributes (float range, const char* unit)
{
    return makeAttributes (
        [range, unit] (float x, int)
        {
            // The lambda keeps only the pointer and reads the characters each time a text is made.
            // A null pointer counts as no unit.
            const auto unitText = juce::String::fromUTF8 (unit != nullptr ? unit : "");
            const float v = (range - (-range)) * clampUnit (x) + (-range);

            // Values that would print as 0.00 get no sign. With range 12, x = 0.75 gives 6 and the
            // text "+6.00" followed by the unit.
            if (std::abs (v) < 0.005f)
                return "0.00" + unitText;

            return (v > 0.0f ? "+" : "-") + fixed (std::abs (v), 2) + unitText;
        },
        [range] (const juce::String& text)
        {
            float v = 0.0f;

            if (! parseLeadingNumber (text, v))
                return 0.5f;
            // True only for a range of zero, where the division below would have a zero divisor.
            if (range == -range)
                return 0.0f;

            return clampUnit ((v + range) / (2.0f * range));
        });
}

Attributes millisecondAttributes (float maxSeconds)
{
    // The typed number always counts as milliseconds, whatever unit follows it. With maxSeconds =
    // 2, x = 0.25 shows "500 ms" and typing 500 gives 0.25 again. The small lower bound on the
    // divisor covers a maximum of zero.
    return makeAttributes (
        [maxSeconds] (float x, int)
        { return juce::String (roundedInt (clampUnit (x) * maxSeconds * 1000.0f)) + " ms"; },
        [maxSeconds] (const juce::String& text)
        { return clampUnit (wholeTextNumber (text) * 0.001f / std::max (maxSeconds, 0.000001f)); });
}

Attributes centsSpreadAttributes (float range)
{
    return makeAttributes (
        [range] (float x, int)
        {
            // The spread has no direction, so the reader drops the sign of a typed number: with
            // range 50, both 10 and -10 give 0.2.
            const float v = clampUnit (x) * range;

            if (v < 0.005f)
                return juce::String ("0.00 ct");

            return juce::String (juce::CharPointer_UTF8 ("\xc2\xb1 ")) + fixed (v, 2) + " ct";
        },
        [range] (const juce::String& text)
        { return clampUnit (std::abs (numberOr (text, 0.0f)) / std::max (range, 0.000001f)); });
}

Attributes bipolarHertzAttributes (float range)
{
    return makeAttributes (
        [range] (float x, int)
        {
            // Text that does not begin with a number reads as 0 Hz, which is the centre for a
            // non-zero range.
            const float v = range * (2.0f * clampUnit (x) - 1.0f);

            if (std::abs (v) < 0.05f)
                return juce::String ("0.0 Hz");

            return (v > 0.0f ? "+" : "-") + fixed (std::abs (v), 1) + " Hz";
        },
        [range] (const juce::String& text) { return bipolarProportion (wholeTextNumber (text), range); });
}

Attributes logTimeAttributes (float lo, float hi)
{
    return makeAttributes (
        [lo, hi] (float x, int)
        {
            // lo must not be zero and hi / lo must be positive for the power to make sense. With
            // 0.001 and 10 the middle is 0.001 * 100 = 0.1 s, shown as "100 ms".
            const float t = lo * std::pow (hi / lo, clampUnit (x));

            if (t < 1.0f)
                return juce::String (roundedInt (t * 1000.0f)) + " ms";

            return fixed (t, 2) + " s";
        },
        [lo, hi] (const juce::String& text)
        {
            float t = 0.0f;
            return parseSeconds (text, t) ? logProportion (t, lo, hi) : 0.0f;
        });
}

Attributes logFrequencyAttributes (float lo, float hi)
{
    return makeAttributes (
        [lo, hi] (float x, int)
        {
            const float f = lo * std::pow (hi / lo, clampUnit (x));

            // Three notations: one decimal below 100 Hz, up to six significant digits below 1000
            // Hz, then kHz with two decimals.
            if (f < 1000.0f)
                return (f < 100.0f ? fixed (f, 1) : general (f)) + " Hz";

            return fixed (f / 1000.0f, 2) + " kHz";
        },
        [lo, hi] (const juce::String& text)
        {
            float f = 0.0f;
            return parseFrequency (text, f) ? logProportion (f, lo, hi) : 0.5f;
        });
}

Attributes logPlainAttributes (float lo, float hi)
{
    return makeAttributes (
        [lo, hi] (float x, int) { return fixed (lo * std::pow (hi / lo, clampUnit (x)), 2); },
        [lo, hi] (const juce::String& text)
        {
            float v = 0.0f;
            // Without a number the result is the middle of the range, as for
            // logFrequencyAttributes and unlike logTimeAttributes, which gives 0.
            return parseLeadingNumber (text, v) ? logProportion (v, lo, hi) : 0.5f;
        });
}

Attributes bipolarDecibelAttributes (float range)
{
    return makeAttributes (
        [range] (float x, int)
        {
            const float v = range * (2.0f * clampUnit (x) - 1.0f);

            // Half of the last shown digit: anything smaller would print as a signed zero.
            if (std::abs (v) < 0.05f)
                return juce::String ("0.0 dB");

            return (v > 0.0f ? "+" : "") + fixed (v, 1) + " dB";
        },
        [range] (const juce::String& text)
        {
            float v = 0.0f;
            return parseLeadingNumber (text, v) ? bipolarProportion (v, range) : 0.5f;
        });
}

Attributes gainDecibelAttributes()
{
    // Spans 0 to 24 dB, so 0.5 shows as "+12.0 dB".
    return makeAttributes ([] (float x, int) { return "+" + fixed (finiteOrClamped (x) * 24.0f, 1) + " dB"; },
                           [] (const juce::String& text) { return clampUnit (numberOr (text, 0.0f) / 24.0f); });
}

juce::String ccNumberText (float x, int)
{
    // Uses 129 steps, one for "Off" and 128 for the controllers, which is why 1 is subtracted
    // below. x = 0.5 gives step 64 and "CC 63"; x = 1 is held at step 128 and gives "CC 127".
    const int k = (int) (clampUnit (x) * 129.0f);

    if (k == 0)
        return "Off";

    return "CC " + juce::String (std::min (k, 128) - 1);
}
} // namespace vantorel
