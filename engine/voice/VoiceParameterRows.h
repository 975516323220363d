/*
 * Ties the id suffix of each voice parameter to a member of a binding struct and, where the row
 * names one, to an integer member of a destination struct. Putting a layer's prefix before the
 * suffix gives the full id, and applying the member pointer to that layer's own object reaches the
 * field, so one table serves several layers of the same kind. Filter ids are less regular, so two
 * functions build them from a row and a zero-based filter index. The tables are compile-time
 * constants with no state and no required order of calls.
 */
#pragma once

#include "engine/core/EngineState.h"
#include "engine/voice/VoiceDestinations.h"

// One row per parameter of an oscillator, a noise layer, the sub-oscillator or a voice filter: the suffix of its id after the
// layer's prefix ("osc2", "noise3"), the binding it fills, and, for a parameter the voice reads
// with modulation, the destination it resolves to (its id suffix and its field). The processor's
// binding and the voice's destination lookup both walk these rows, so the two cannot drift apart.

namespace vantorel
{
// The two destination members go together: in each oscillator row both are set or both are null. A
// new row has to keep that pairing, because an id without a field, or a field without an id,
// cannot be resolved.
struct OscillatorParameterRow
{
    // Starts with its own hyphen because nothing is put between prefix and suffix: "osc2" and
    // "-level" give "osc2-level".
    const char* suffix;
    // A pointer to member holds no address by itself. It is applied to a particular
    // OscillatorBinding object, as in object.*row.binding, which is how the same row can fill the
    // binding of any oscillator.
    ParamPtr OscillatorBinding::*binding;
    // Kept apart from suffix because the two can differ: the parameter "-morph-amount" has the
    // destination "-morph". In the other oscillator rows with a destination the two strings are
    // equal.
    const char* destinationSuffix; // null: not a modulation destination
    // Null wherever destinationSuffix is null. Test for that before applying it, since using a
    // null member pointer is undefined behaviour.
    int VoiceOscillatorDestinations::*destination;
};

// Has the same shape as the oscillator row but points into the noise structs, so the compiler
// rejects a row that names a field of the wrong kind of layer.
struct NoiseParameterRow
{
    // Follows one of noiseLayerPrefixes, so "-freq" is "noise-freq" on the first layer and
    // "noise2-freq" on the second.
    const char* suffix;
    ParamPtr NoiseLayerBinding::*binding;
    // Equal to suffix in every noise row that has a destination, yet still written out, since null
    // here is what marks a parameter as unmodulated.
    const char* destinationSuffix; // null: not a modulation destination
    int VoiceNoiseDestinations::*destination;
};

// The sub-oscillator's destination fields sit directly in VoiceDestinations rather than in a
// struct per layer, so the last member points into that outer struct.
struct SubParameterRow
{
    const char* suffix; // after "sub"
    // Null in the "-vel" row, which supplies only a destination. Code that fills bindings from
    // this table has to skip a null here before applying the pointer.
    ParamPtr SubOscillatorBinding::*binding;
    int VoiceDestinations::*destination; // null: not a modulation destination; the id is the same
};

// Where a filter parameter's id comes from: the filter's own prefix ("filter", "filter2",
// "filter3"), its number ("filter1" .. "filter3"), or the own prefix except for filter 1, whose id
// is the bare suffix ("cutoff", "res"). Its destination id is always the numbered form.
enum class FilterIdScheme
{
    // The schemes differ only for the first filter. There "-drive" (own) gives "filter-drive",
    // "-mix" (numbered) gives "filter1-mix" and "-cutoff" (bareForFirst) gives "cutoff". For the
    // second filter all three put "filter2" in front.
    own, numbered, bareForFirst
};

// Needs no destination suffix, because filterDestinationId derives that id from the same suffix as
// the parameter id.
struct FilterParameterRow
{
    const char* suffix;
    // Affects the parameter id alone. Changing it for a row renames the first filter's parameter
    // and leaves the ids of filters 2 and 3, and all destination ids, as they were.
    FilterIdScheme scheme;
    ParamPtr FilterBinding::*binding;
    // The field need not share the binding's name: "-fx-send-a" binds fxSendA but resolves to
    // sendA.
    int VoiceFilterDestinations::*destination; // null: not a modulation destination
};

// clang-format off
inline constexpr OscillatorParameterRow oscillatorParameterRows[] = {
    { "-level",            &OscillatorBinding::level,          "-level",         &VoiceOscillatorDestinations::level },
    { "-key-low",          &OscillatorBinding::keyLow,         nullptr,          nullptr },
    { "-key-high",         &OscillatorBinding::keyHigh,        nullptr,          nullptr },
    { "-vel-low",          &OscillatorBinding::velLow,         nullptr,          nullptr },
    { "-vel-high",         &OscillatorBinding::velHigh,        nullptr,          nullptr },
    { "-on",               &OscillatorBinding::on,             nullptr,          nullptr },
    { "-pitch",            &OscillatorBinding::pitch,          "-pitch",         &VoiceOscillatorDestinations::pitch },
    { "-position",         &OscillatorBinding::position,       "-position",      &VoiceOscillatorDestinations::position },
    { "-jitter",           &OscillatorBinding::jitter,         "-jitter",        &VoiceOscillatorDestinations::jitter },
    { "-unison",           &OscillatorBinding::unison,         "-unison",        &VoiceOscillatorDestinations::unison },
    { "-unison-random",    &OscillatorBinding::unisonRandom,   "-unison-random", &VoiceOscillatorDestinations::unisonRandom },
    { "-spread",           &OscillatorBinding::spread,         "-spread",        &VoiceOscillatorDestinations::spread },
    { "-curve",            &OscillatorBinding::curve,          "-curve",         &VoiceOscillatorDestinations::curve },
    { "-xmod-source",      &OscillatorBinding::xmodSource,     nullptr,          nullptr },
    { "-xmod-depth",       &OscillatorBinding::xmodDepth,      "-xmod-depth",    &VoiceOscillatorDestinations::xmodDepth },
    { "-xmod-dest",        &OscillatorBinding::xmodDest,       nullptr,          nullptr },
    { "-phase",            &OscillatorBinding::phase,          "-phase",         &VoiceOscillatorDestinations::phase },
    { "-filter-cutoff",    &OscillatorBinding::filterCutoff,   "-filter-cutoff", &VoiceOscillatorDestinations::filterCutoff },
    { "-filter-mix",       &OscillatorBinding::filterMix,      "-filter-mix",    &VoiceOscillatorDestinations::filterMix },
    { "-pan",              &OscillatorBinding::pan,            "-pan",           &VoiceOscillatorDestinations::pan },
    { "-morph-type",       &OscillatorBinding::morphType,      nullptr,          nullptr },
    { "-morph-amount",     &OscillatorBinding::morphAmount,    "-morph",         &VoiceOscillatorDestinations::morph },
    { "-morph-rate",       &OscillatorBinding::morphRate,      "-morph-rate",    &VoiceOscillatorDestinations::morphRate },
    { "-morph-width",      &OscillatorBinding::morphWidth,     "-morph-width",   &VoiceOscillatorDestinations::morphWidth },
    { "-pitch-env",        &OscillatorBinding::pitchEnv,       nullptr,          nullptr },
    { "-pitch-env-attack", &OscillatorBinding::pitchEnvAttack, nullptr,          nullptr },
    { "-pitch-env-decay",  &OscillatorBinding::pitchEnvDecay,  nullptr,          nullptr },
    { "-pitch-env-curve",  &OscillatorBinding::pitchEnvCurve,  nullptr,          nullptr },
    { "-start",            &OscillatorBinding::start,          nullptr,          nullptr },
    { "-width",            &OscillatorBinding::width,          "-width",         &VoiceOscillatorDestinations::width },
    { "-polarity",         &OscillatorBinding::polarity,       nullptr,          nullptr },
    { "-split",            &OscillatorBinding::split,          nullptr,          nullptr },
    { "-fixed",            &OscillatorBinding::fixed,          nullptr,          nullptr },
    { "-amp-attack",       &OscillatorBinding::ampAttack,      nullptr,          nullptr },
    { "-amp-decay",        &OscillatorBinding::ampDecay,       nullptr,          nullptr },
    { "-amp-sustain",      &OscillatorBinding::ampSustain,     nullptr,          nullptr },
    { "-amp-release",      &OscillatorBinding::ampRelease,     nullptr,          nullptr },
    { "-vel",              &OscillatorBinding::vel,            "-vel",           &VoiceOscillatorDestinations::vel },
};

// The array takes its size from its rows, so a loop over the whole array picks up a new row by
// itself. The row needs a ParamPtr member in NoiseLayerBinding and, if it is modulated, an int
// member in VoiceNoiseDestinations.
inline constexpr NoiseParameterRow noiseParameterRows[] = {
    { "-on",          &NoiseLayerBinding::on,         nullptr,  nullptr },
    { "-level",       &NoiseLayerBinding::level,      "-level", &VoiceNoiseDestinations::level },
    { "-type",        &NoiseLayerBinding::type,       nullptr,  nullptr },
    { "-width",       &NoiseLayerBinding::width,      "-width", &VoiceNoiseDestinations::width },
    { "-freq",        &NoiseLayerBinding::freq,       "-freq",  &VoiceNoiseDestinations::freq },
    { "-amp-attack",  &NoiseLayerBinding::ampAttack,  nullptr,  nullptr },
    { "-amp-decay",   &NoiseLayerBinding::ampDecay,   nullptr,  nullptr },
    { "-amp-sustain", &NoiseLayerBinding::ampSustain, nullptr,  nullptr },
    { "-amp-release", &NoiseLayerBinding::ampRelease, nullptr,  nullptr },
    { "-vel",         &NoiseLayerBinding::vel,        "-vel",   &VoiceNoiseDestinations::vel },
    { "-oneshot",     &NoiseLayerBinding::oneshot,    nullptr,  nullptr },
    { "-rate",        &NoiseLayerBinding::rate,       "-rate",  &VoiceNoiseDestinations::rate },
    { "-sync",        &NoiseLayerBinding::sync,       nullptr,  nullptr },
    { "-key-low",     &NoiseLayerBinding::keyLow,     nullptr,  nullptr },
    { "-key-high",    &NoiseLayerBinding::keyHigh,    nullptr,  nullptr },
    { "-vel-low",     &NoiseLayerBinding::velLow,     nullptr,  nullptr },
    { "-vel-high",    &NoiseLayerBinding::velHigh,    nullptr,  nullptr },
};

// These suffixes follow "sub" for both kinds of id, so "sub-tune" names the parameter as well as
// the destination held in subTune.
inline constexpr SubParameterRow subParameterRows[] = {
    { "-on",          &SubOscillatorBinding::on,         nullptr },
    { "-level",       &SubOscillatorBinding::level,      &VoiceDestinations::subLevel },
    { "-key-low",     &SubOscillatorBinding::keyLow,     nullptr },
    { "-key-high",    &SubOscillatorBinding::keyHigh,    nullptr },
    { "-vel-low",     &SubOscillatorBinding::velLow,     nullptr },
    { "-vel-high",    &SubOscillatorBinding::velHigh,    nullptr },
    { "-octave",      &SubOscillatorBinding::octave,     nullptr },
    { "-wave",        &SubOscillatorBinding::wave,       nullptr },
    { "-tune",        &SubOscillatorBinding::tune,       &VoiceDestinations::subTune },
    { "-unison",      &SubOscillatorBinding::unison,     &VoiceDestinations::subUnison },
    { "-spread",      &SubOscillatorBinding::spread,     &VoiceDestinations::subSpread },
    { "-width",       &SubOscillatorBinding::width,      &VoiceDestinations::subWidth },
    { "-start",       &SubOscillatorBinding::start,      nullptr },
    { "-phase",       &SubOscillatorBinding::phase,      &VoiceDestinations::subPhase },
    { "-drift",       &SubOscillatorBinding::drift,      &VoiceDestinations::subDrift },
    { "-keytrack",    &SubOscillatorBinding::keytrack,   nullptr },
    { "-amp-attack",  &SubOscillatorBinding::ampAttack,  nullptr },
    { "-amp-decay",   &SubOscillatorBinding::ampDecay,   nullptr },
    { "-amp-sustain", &SubOscillatorBinding::ampSustain, nullptr },
    { "-amp-release", &SubOscillatorBinding::ampRelease, nullptr },
    { "-vel",         nullptr,                           &VoiceDestinations::subVel }, // bound as the engine's subVel
};

// The leading hyphen matters even for the bare ids, because filterParameterId makes them by
// dropping the first character. A bareForFirst suffix without it would lose a letter.
inline constexpr FilterParameterRow filterParameterRows[] = {
    { "-on",        FilterIdScheme::own,          &FilterBinding::on,        nullptr },
    { "-cutoff",    FilterIdScheme::bareForFirst, &FilterBinding::cutoff,    &VoiceFilterDestinations::cutoff },
    { "-res",       FilterIdScheme::bareForFirst, &FilterBinding::resonance, &VoiceFilterDestinations::resonance },
    { "-type",      FilterIdScheme::own,          &FilterBinding::type,      nullptr },
    { "-slope",     FilterIdScheme::own,          &FilterBinding::slope,     nullptr },
    { "-character", FilterIdScheme::own,          &FilterBinding::character, &VoiceFilterDestinations::character },
    { "-amount",    FilterIdScheme::own,          &FilterBinding::amount,    &VoiceFilterDestinations::amount },
    { "-drive",     FilterIdScheme::own,          &FilterBinding::drive,     &VoiceFilterDestinations::drive },
    { "-key",       FilterIdScheme::own,          &FilterBinding::key,       nullptr },
    { "-env",       FilterIdScheme::own,          &FilterBinding::env,       &VoiceFilterDestinations::env },
    { "-attack",    FilterIdScheme::own,          &FilterBinding::attack,    nullptr },
    { "-decay",     FilterIdScheme::own,          &FilterBinding::decay,     nullptr },
    { "-sustain",   FilterIdScheme::own,          &FilterBinding::sustain,   nullptr },
    { "-release",   FilterIdScheme::own,          &FilterBinding::release,   nullptr },
    { "-mix",       FilterIdScheme::numbered,     &FilterBinding::mix,       &VoiceFilterDestinations::mix },
    { "-feedback",  FilterIdScheme::numbered,     &FilterBinding::feedback,  &VoiceFilterDestinations::feedback },
    { "-fx-send-a", FilterIdScheme::numbered,     &FilterBinding::fxSendA,   &VoiceFilterDestinations::sendA },
    { "-fx-send-b", FilterIdScheme::numbered,     &FilterBinding::fxSendB,   &VoiceFilterDestinations::sendB },
};
// clang-format on

// The own prefixes of the three voice filters, also their envelopes' parameter prefixes.
inline constexpr const char* filterPrefixes[3] = { "filter", "filter2", "filter3" };

// The parameter id of `row` for filter 0..2.
inline juce::String filterParameterId (int filter, const FilterParameterRow& row)
{
    // Adding 1 to the pointer steps over the hyphen, so "-res" on filter 0 becomes "res". On
    // filters 1 and 2 the row falls through to the last return and becomes "filter2-res" or
    // "filter3-res".
    if (row.scheme == FilterIdScheme::bareForFirst && filter == 0)
        return juce::String (row.suffix + 1);
    // The index counts from 0 and the ids from 1, so filter 0 with "-mix" gives "filter1-mix".
    if (row.scheme == FilterIdScheme::numbered)
        return "filter" + juce::String (filter + 1) + row.suffix;
    // The index is used unchecked and must stay within 0..2, the bounds of filterPrefixes. Filter
    // 0 with "-on" gives "filter-on", without a number.
    return juce::String (filterPrefixes[filter]) + row.suffix;
}

// The destination id of `row` for filter 0..2.
inline juce::String filterDestinationId (int filter, const FilterParameterRow& row)
{
    // The scheme is ignored here, so a first filter's two ids can differ: "-cutoff" is the
    // parameter "cutoff" but the destination "filter1-cutoff".
    return "filter" + juce::String (filter + 1) + row.suffix;
}

// The layer prefixes, in layer order.
inline constexpr const char* noiseLayerPrefixes[3] = { "noise", "noise2", "noise3" };
} // namespace vantorel
