/*
 * Turns a fixed table of captions, suffixes and control kinds into control records, and formats or
 * parses the values that need their own text. Table rows are matched by suffix to positions in the
 * type's parameter list; fxTypeControlTemplates fills the records at those positions, and
 * fxSlotControlSpecs adds the ids and hooks of one slot. fxEditorLayout lists the same positions
 * in display order. delayTimeText and parseDelayDivision share delayDivisions, so text and value
 * map onto the same sixteen steps.
 */
#include "ui/effects/FxControlTemplates.h"

#include "engine/core/FxCatalogue.h"
#include "processor/VantorelProcessor.h"
#include "ui/effects/CardPainting.h"

#include <cmath>
#include <cstring>

namespace vantorel
{
namespace
{
using K = ControlKind;

struct Template
{
    // Null for the DELAY sync, ping-pong and mode rows, which get a long caption in
    // fxTypeControlTemplates instead.
    const char* caption;
    const char* suffix;
    K kind = K::Knob;
    bool bipolar = false;
};

constexpr bool bi = true;

// Per type in editor order; the first three are the card's controls. DELAY is by position.
const std::vector<Template>& templatesInEditorOrder (int type)
{
    // The row index is the type id, so rows must stay in the order of the ids, with the empty row
    // for id 0. A missing row at the end still compiles and gives that type no controls; one row
    // too many does not compile.
    static const std::array<std::vector<Template>, numFxTypes> table = { {
        {},
        { { "Drive", "drive" }, { "Type", "drive-type", K::SteppedKnob }, { "Mix", "drive-mix" },
          { "Tone", "drive-tone", K::Knob, bi }, { "Output", "drive-output" }, { "Bias", "drive-bias", K::Knob, bi },
          { "Lo Cut", "drive-lo-cut" }, { "Sag", "drive-sag" }, { "Stereo", "drive-stereo" } },
        { { "Speed", "rotary-speed" }, { "Depth", "rotary-depth" }, { "Mix", "rotary-mix" },
          { "Balance", "rotary-balance", K::Knob, bi }, { "Drive", "rotary-drive" },
          { "Accel", "rotary-accel", K::Knob, bi }, { "Tremolo", "rotary-tremolo" } },
        { { "Shift", "spectral-shift", K::Knob, bi }, { "Mix", "spectral-mix" }, { "Comb FB", "comb-feedback" },
          { "Blur", "spectral-blur" }, { "Gate", "spectral-gate" }, { "Tilt", "spectral-tilt", K::Knob, bi } },
        { { "Rate", "chorus-rate" }, { "Depth", "chorus-depth" }, { "Mix", "chorus-mix" },
          { "Feedbk", "chorus-feedback" }, { "Width", "chorus-width" }, { "Tone", "chorus-tone" } },
        { { "Rate", "flanger-rate" }, { "Depth", "flanger-depth" }, { "Mix", "flanger-mix" },
          { "Feedbk", "flanger-feedback", K::Knob, bi }, { "Width", "flanger-width" },
          { "Polarity", "flanger-polarity", K::SteppedKnob } },
        { { "Rate", "phaser-rate" }, { "Depth", "phaser-depth" }, { "Mix", "phaser-mix" },
          { "Stages", "phaser-stages", K::SteppedKnob }, { "Feedbk", "phaser-feedback" },
          { "Centre", "phaser-centre" }, { "Spread", "phaser-spread" } },
        { { "Drive", "exciter-drive" }, { "Tone", "exciter-tone", K::Knob, bi }, { "Mix", "exciter-mix" },
          { "Harmncs", "exciter-harmonics" }, { "Focus", "exciter-focus" }, { "Gate", "exciter-gate" } },
        { { "Bits", "crush-bits", K::SteppedKnob }, { "Rate", "crush-rate" }, { "Mix", "crush-mix" },
          { "Tone", "crush-tone" } },
        { { "Time", "delay-time" }, { "Feedbk", "delay-feedback" }, { "Mix", "delay-mix" },
          { nullptr, "delay-sync" }, { nullptr, "ping-pong" }, { "Pre", "delay-pre" }, { "Width", "delay-width" },
          { nullptr, "delay-mode", K::CycleField }, { "Hi Cut", "delay-hi-cut" },
          { "Bits", "delay-bits", K::SteppedKnob }, { "Diffuse", "delay-diffuse" }, { "Wow", "delay-wow" },
          { "Sat", "delay-sat" }, { "Damp", "delay-damp" }, { "Clock", "delay-clock" }, { "Noise", "delay-noise" },
          { "Offset R", "delay-offset-r", K::PieDial, bi }, { "Fdbk R", "delay-feedback-r", K::PieDial, bi },
          { "Cross", "delay-cross", K::PieDial }, { "Lo Cut", "delay-lo-cut", K::PieDial } },
        { { "Type", "reverb-type", K::SteppedKnob }, { "Size", "reverb-size" }, { "Mix", "reverb-mix" },
          { "Damp", "reverb-damp" }, { "Pre", "reverb-pre" }, { "Width", "reverb-width" },
          { "Lo Cut", "reverb-lo-cut" } },
        { { "Size", "convolution-size" }, { "Damp", "convolution-damp" }, { "Mix", "convolution-mix" },
          { "Pre", "convolution-pre" }, { "Width", "convolution-width" } },
        { { "Drive", "ruin-drive" }, { "Mode", "ruin-mode", K::SteppedKnob }, { "Mix", "ruin-mix" },
          { "Bias", "ruin-bias", K::Knob, bi }, { "Tone", "ruin-tone" } },
        { { "Shift", "pitch-shift", K::Knob, bi }, { "Fine", "pitch-fine", K::Knob, bi }, { "Mix", "pitch-mix" },
          { "Feedbk", "pitch-feedback" }, { "Grain", "pitch-grain" }, { "Spread", "pitch-spread" },
          { "Tone", "pitch-tone" } },
        { { "Sub", "eq-sub" }, { "Lo Hz", "eq-low-freq" }, { "Lo dB", "eq-low-gain", K::Knob, bi },
          { "Mid Hz", "eq-mid-freq" }, { "Mid dB", "eq-mid-gain", K::Knob, bi }, { "Mid Q", "eq-mid-q" },
          { "Hi Hz", "eq-high-freq" }, { "Hi dB", "eq-high-gain", K::Knob, bi }, { "Slope", "eq-shelf-slope" } },
        { { "Width", "stereo-width" }, { "Bass Mono", "stereo-bass-mono" }, { "Haas", "stereo-haas" },
          { "Balance", "stereo-balance", K::Knob, bi } },
        { { "Thresh", "squash-ceiling" }, { "Ratio", "squash-ratio" }, { "Mix", "squash-mix" },
          { "Attack", "squash-attack" }, { "Release", "squash-release" }, { "Output", "squash-output", K::Knob, bi } },
        { { "Type", "fx-filter-type", K::SteppedKnob }, { "Freq", "fx-filter-cutoff" }, { "Res", "fx-filter-res" },
          { "Slope", "fx-filter-slope", K::SteppedKnob }, { "Charactr", "fx-filter-character" },
          { "Mix", "fx-filter-mix" } },
        { { "Freq", "ring-freq" }, { "Shape", "ring-shape" }, { "Mix", "ring-mix" }, { "Spread", "ring-spread" },
          { "Feedbk", "ring-feedback" } },
        { { "Freq", "reson-freq" }, { "Spread", "reson-spread" }, { "Mix", "reson-mix" }, { "Res", "reson-res" },
          { "Tilt", "reson-tilt", K::Knob, bi } },
        { { "Freq", "shift-freq", K::Knob, bi }, { "Mix", "shift-mix" }, { "Range", "shift-range", K::SteppedKnob },
          { "Spread", "shift-spread" }, { "Feedbk", "shift-feedback" } },
        { { "Tune", "string-tune" }, { "Decay", "string-decay" }, { "Mix", "string-mix" },
          { "Damp", "string-damp" }, { "Excite", "string-excite" } },
        { { "Vowel", "vowel-vowel" }, { "Shift", "vowel-shift", K::Knob, bi }, { "Mix", "vowel-mix" },
          { "Key Track", "vowel-key-track" }, { "Res", "vowel-res" } },
        { { "-1 Oct", "octsub-oct1" }, { "-2 Oct", "octsub-oct2" }, { "Mix", "octsub-mix" },
          { "Shape", "octsub-shape" }, { "Track", "octsub-track" } },
        { { "Attack", "punch-attack", K::Knob, bi }, { "Sustain", "punch-sustain", K::Knob, bi },
          { "Mix", "punch-mix" }, { "Speed", "punch-speed" } },
        { { "Depth", "drift-depth" }, { "Rate", "drift-rate" }, { "Mix", "drift-mix" }, { "Tone", "drift-tone" },
          { "Width", "drift-width" } },
    } };
    static const std::vector<Template> none;
    return type > 0 && type < numFxTypes ? table[(size_t) type] : none;
}

// Exact comparison, -1 when the type's list lacks the suffix. The type indexes fxParamSuffixes
// unchecked; the callers are in range because their suffixes come from a template row, and there
// is none for other types.
int positionOfSuffix (int type, const char* suffix)
{
    for (int k = 0; k < fxParamCount (type); ++k)
        if (std::strcmp (fxParamSuffixes[type][k], suffix) == 0)
            return k;
    return -1;
}

ControlSpec specOf (const Template& t)
{
    ControlSpec spec;
    spec.caption = t.caption;
    spec.kind = t.kind;
    spec.bipolar = t.bipolar;
    return spec;
}

// The readouts are plain functions in the records, so each slot has its own.
template <int S>
juce::String shiftTextOfSlot (const juce::AudioProcessorValueTreeState& state)
{
    return shiftFrequencyText (S, state);
}

template <int S>
juce::String delayTextOfSlot (const juce::AudioProcessorValueTreeState& state)
{
    return delayTimeText (S, state);
}

// Indexed by slot. The six entries go with numFxSlots: a larger count would leave null hooks at
// the end, a smaller one would not compile.
constexpr ControlSpec::TextHook shiftTexts[numFxSlots] = { shiftTextOfSlot<0>, shiftTextOfSlot<1>,
                                                            shiftTextOfSlot<2>, shiftTextOfSlot<3>,
                                                            shiftTextOfSlot<4>, shiftTextOfSlot<5> };
constexpr ControlSpec::TextHook delayTexts[numFxSlots] = { delayTextOfSlot<0>, delayTextOfSlot<1>,
                                                            delayTextOfSlot<2>, delayTextOfSlot<3>,
                                                            delayTextOfSlot<4>, delayTextOfSlot<5> };

// Reads a parameter's 0..1 value. A missing parameter or null id also gives 0, which is a valid
// value, so callers must check found before they use the result.
float normalisedValue (const juce::AudioProcessorValueTreeState& state, const char* id, bool& found)
{
    auto* p = id != nullptr ? state.getParameter (id) : nullptr;
    found = p != nullptr;
    return p != nullptr ? p->getValue() : 0.0f;
}
} // namespace

// Lengths in quarter notes, shortest first; the index is the step of the synced delay time. Each
// step covers 1/16 of the normalised range, so changing the number of entries also touches the
// constants 15, 16 and 0.0625 below.
const std::array<DelayDivision, 16> delayDivisions = { {
    { 0.125f, "1/32" }, { 1.0f / 6.0f, "1/16T" }, { 0.25f, "1/16" }, { 1.0f / 3.0f, "1/8T" },
    { 0.375f, "1/16." }, { 0.5f, "1/8" }, { 2.0f / 3.0f, "1/4T" }, { 0.75f, "1/8." },
    { 1.0f, "1/4" }, { 4.0f / 3.0f, "1/2T" }, { 1.5f, "1/4." }, { 2.0f, "1/2" },
    { 8.0f / 3.0f, "1/1T" }, { 3.0f, "1/2." }, { 4.0f, "1/1" }, { 8.0f, "2/1" },
} };

// Writes each template at the position its suffix has in the parameter list and skips suffixes the
// list lacks. A parameter without a template keeps a default record, so positions still line up
// with the ids added later.
std::vector<ControlSpec> fxTypeControlTemplates (int type)
{
    std::vector<ControlSpec> specs ((size_t) (type > 0 && type < numFxTypes ? fxParamCount (type) : 0));
    for (const auto& t : templatesInEditorOrder (type))
    {
        const int k = positionOfSuffix (type, t.suffix);
        if (k >= 0)
            specs[(size_t) k] = specOf (t);
    }

    // The fixed positions are those of sync, ping-pong and mode in the parameter list; the size
    // test covers the highest index used, 7.
    if (type == fxDelay && specs.size() > 7)
    {
        specs[3].longCaption = "Sync";
        specs[3].buttonText = "SYNC";
        specs[4].longCaption = "Ping Pong";
        specs[4].buttonText = "PING PONG";
        specs[7].longCaption = "Mode"; // shown without its caption
    }
    if (type == fxFilter && ! specs.empty())
        specs[0].choiceFilter = filterModelLacksCharacter;
    return specs;
}

// Returns positions that can index the records of fxSlotControlSpecs. Types other than DELAY
// follow the template table, whose order may differ from parameter order, and leave extra empty.
FxEditorLayout fxEditorLayout (int type, int delayMode)
{
    FxEditorLayout layout;
    if (type == fxDelay)
    {
        // The three positions that change with the mode. Mode 2 gives 0, 1, 2, 5, 6, 7, then 14,
        // 12, 15, then 16 to 19; position 12 is shared by modes 1 and 2. Modes outside 0..2 are
        // clamped.
        static const int byMode[3][3] = { { 8, 9, 10 }, { 11, 12, 13 }, { 14, 12, 15 } };
        layout.main = { 0, 1, 2, 5, 6, 7 };
        for (int k : byMode[juce::jlimit (0, 2, delayMode)])
            layout.main.push_back (k);
        for (int k : { 16, 17, 18, 19 })
            layout.main.push_back (k);
        layout.extra = { 3, 4 };
        return layout;
    }

    for (const auto& t : templatesInEditorOrder (type))
    {
        const int k = positionOfSuffix (type, t.suffix);
        if (k >= 0)
            layout.main.push_back (k);
    }
    return layout;
}

// A record's index is also its parameter position, so one loop can set the ids; reordering the
// records before it would bind them to the wrong parameters.
std::vector<ControlSpec> fxSlotControlSpecs (int slot, int type)
{
    auto specs = fxTypeControlTemplates (type);
    specs.resize ((size_t) (type > 0 && type < numFxTypes ? fxParamCount (type) : 0));
    for (int k = 0; k < (int) specs.size(); ++k)
        specs[(size_t) k].parameterId = fxSlotParamId (slot, type, k);

    // Clamped because it indexes the hook tables: slot -1 takes the hooks of slot 0.
    const int s = juce::jlimit (0, numFxSlots - 1, slot);
    if (type == fxDelay && ! specs.empty())
    {
        // Readout, typed text and stepping of the time control go with the sync parameter at
        // position 3: delayTimeText gives text only while sync is on. The step count must equal
        // the size of delayDivisions.
        auto& time = specs[0];
        const char* sync = fxSlotParamId (slot, type, 3);
        time.valueTextHook = delayTexts[s];
        time.valueTextParameterId = sync;
        time.textToValueHook = parseDelayDivision;
        time.steppingParameterId = sync;
        time.stepCount = 16;
    }
    if (type == fxShift && ! specs.empty())
    {
        // These are parameter positions: 0 for the frequency, 1 for the range, though the editor
        // table shows the range third. The text depends on both.
        specs[0].valueTextHook = shiftTexts[s];
        specs[0].valueTextParameterId = fxSlotParamId (slot, type, 1);
    }
    return specs;
}

int fxControlCellHeight (int sizeClass)
{
    return sizeClass == 2 ? 32 : sizeClass == 1 ? 48 : 64;
}

juce::String shiftFrequencyText (int slot, const juce::AudioProcessorValueTreeState& state)
{
    bool hasRange = false, hasFreq = false;
    const float range = normalisedValue (state, fxSlotParamId (slot, fxShift, 1), hasRange);
    const float freq = normalisedValue (state, fxSlotParamId (slot, fxShift, 0), hasFreq);
    if (! hasRange || ! hasFreq)
        return {};

    // Two choices share 0..1: below 0.5 is 0, from 0.5 up is 1. The jmin catches a value of 1,
    // which would give 2.
    const int choice = range < 0.0f ? 0 : juce::jmin (1, (int) std::floor (range * 2.0f));
    const float span = choice == 0 ? 40.0f : 1000.0f;
    // Linear from -span to +span with zero at 0.5: a value of 0.75 gives +20 with span 40 and +500
    // with span 1000.
    const float f = -span + 2.0f * span * juce::jlimit (0.0f, 1.0f, freq);
    // Amounts that would round to 0.0 are shown without a sign.
    if (std::abs (f) < 0.05f)
        return "0.0 Hz";
    return juce::String (f > 0.0f ? "+" : "-") + juce::String (std::abs (f), 1) + " Hz";
}

juce::String delayTimeText (int slot, const juce::AudioProcessorValueTreeState& state)
{
    bool hasSync = false, hasTime = false;
    const float sync = normalisedValue (state, fxSlotParamId (slot, fxDelay, 3), hasSync);
    const float time = normalisedValue (state, fxSlotParamId (slot, fxDelay, 0), hasTime);
    if (! hasSync || ! hasTime || sync < 0.5f)
        return {};

    // Sixteen equal steps: 0.5 gives index 8, the quarter note. A value of 1 gives 16 and is
    // pulled back to 15.
    const int i = time < 0.0f ? 0 : juce::jmin (15, (int) std::floor (juce::jmin (1.0f, time) * 16.0f));
    // The state refers to the processor by its base class, so reading the tempo needs a cast;
    // another processor type gets 120.
    const auto* vantorelProcessor = dynamic_cast<const VantorelProcessor*> (&state.processor);
    const double tempo = vantorelProcessor != nullptr ? vantorelProcessor->getPublishedTempo() : 120.0;
    // A quarter note lasts 60000 / tempo ms, so 1/8. at 100 is 0.75 * 600 = 450 ms. The lower
    // bound of 1 prevents a division by zero.
    const auto ms = (long long) std::round ((double) delayDivisions[(size_t) i].quarters * 60000.0 / juce::jmax (tempo, 1.0));
    return juce::String (delayDivisions[(size_t) i].name) + "  " + juce::String (ms) + " ms";
}

// Uses the first word, so a whole readout such as "1/8.  375 ms" can be typed back. Case is
// ignored, and a final d stands for the dot.
float parseDelayDivision (const juce::String& text)
{
    auto word = text.trim().upToFirstOccurrenceOf (" ", false, false).toUpperCase();
    if (word.endsWithChar ('D'))
        word = word.dropLastCharacters (1) + ".";

    // The result is the middle of the step, so rounding cannot push it into a neighbour: 1/8. has
    // index 7 and gives 7.5 * 0.0625 = 0.46875, which delayTimeText turns back into 7.
    for (size_t i = 0; i < delayDivisions.size(); ++i)
        if (word == juce::String (delayDivisions[i].name).toUpperCase())
            return ((float) i + 0.5f) * 0.0625f;
    return -1.0f;
}
} // namespace vantorel
