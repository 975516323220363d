/*
 * Ties each parameter's id suffix to pointers to members and to fixed destination numbers, in four
 * constant tables for the oscillators, the noise layers, the sub-oscillator and the voice filters.
 * A row holds no instance: the reader brings the layer's binding or destination struct, and the
 * row's member pointer picks the field in it, while the layer index picks the entry of the number
 * array. Null pointers and the no-destination number mark what a row leaves out, so they have to
 * be tested before use. The filters also need two functions to build their ids, because the
 * parameter id and the destination id of the first filter can differ. Nothing here changes at run
 * time.
 */
#pragma once

#include "engine/core/ParameterRows.h"
#include "engine/core/VoiceDestinationFields.h"

// One row per parameter of an oscillator, a noise layer, the sub-oscillator or a voice filter:
// the suffix of its id after the layer's prefix ("osc2", "noise3"), the binding it fills and, for
// a modulation destination, its id suffix, the voice's field for it (null where the voice reads
// it another way, as the envelope stages) and its number per layer. The processor's binding, the
// voice's destination lookup and the destination id list all come from these rows.

namespace vantorel
{
using LayerDestinations = std::array<int, 3>;
// Shared filler for rows that are not modulation destinations, so all three layers get the
// no-destination mark at once. A plain { 0, 0, 0 } would not do, since the voice's fields use -1
// for reading without modulation.
constexpr LayerDestinations unmodulated = noDestinations<3>();

// The oscillator rows are filled by position, so a field that is moved or inserted here has to be
// moved in every row as well. Example: the "-morph-amount" row for the second oscillator (index 1)
// gives the parameter id "osc2-morph-amount", the destination id "osc2-morph" and the number 228.
struct OscillatorParameterRow
{
    // Starts with the hyphen, so the id is the layer prefix and this text joined with nothing
    // between them.
    const char* suffix;
    // A pointer to member, applied to one layer's OscillatorBinding to reach the parameter pointer
    // to fill; the same row therefore serves all three oscillators. Every oscillator row sets it.
    ParamPtr OscillatorBinding::*binding;
    // Kept apart from the parameter suffix because the two can differ: "-morph-amount" is "-morph"
    // as a destination. In the rows where this is null, the field pointer is null too and the
    // numbers are unmodulated.
    const char* destinationSuffix; // null: not a modulation destination
    // Applied to one entry of VoiceDestinations::oscillators. Null does not by itself mean
    // unmodulated: the four "-amp-" rows have a destination suffix and numbers but no field here,
    // so test the suffix or the numbers to find out whether a destination exists.
    int VoiceOscillatorDestinations::*destination;
    // Indexed by layer from 0. The step between layers varies by row: "-level" has 1, 4, 7 because
    // level, pitch and position are numbered together per oscillator, while "-pan" has 123, 124,
    // 125. Look the number up; don't compute it from the first layer's.
    LayerDestinations destinations;
};

// Same layout as the oscillator row, but its pointers are into the noise structs, so the compiler
// rejects a row that names an oscillator field by mistake.
struct NoiseParameterRow
{
    // Joined to an entry of noiseLayerPrefixes, whose first one has no digit: "-rate" gives
    // "noise-rate", "noise2-rate" and "noise3-rate".
    const char* suffix;
    // Set in every noise row; applied to the binding of the layer being filled.
    ParamPtr NoiseLayerBinding::*binding;
    // In the noise rows this equals the parameter suffix wherever it is not null.
    const char* destinationSuffix; // null: not a modulation destination
    // Applied to one entry of VoiceDestinations::noise. The "-amp-" rows leave it null although
    // they have a destination suffix and numbers.
    int VoiceNoiseDestinations::*destination;
    // Indexed by layer from 0, so "-level" for the second noise layer is entry 1, which is 43.
    LayerDestinations destinations;
};

// There is one sub-oscillator, so a row carries a single number instead of three, and its field
// pointer goes straight into VoiceDestinations, not into a nested per-layer struct.
struct SubParameterRow
{
    const char* suffix; // after "sub"
    // May be null, unlike in the other tables: the "-vel" row has a destination but no field in
    // this binding. Code that walks the rows to bind parameters has to skip a null here, since
    // applying a null member pointer is undefined behaviour.
    ParamPtr SubOscillatorBinding::*binding;
    // Null with a real number occurs in the "-amp-" rows: "-amp-attack" is destination 284, yet
    // has no field in VoiceDestinations.
    int VoiceDestinations::*destination; // null: not read by the voice as a destination
    // Because the ids match, no destination suffix is stored: "-tune" is "sub-tune" both as
    // parameter and as destination 221.
    int destinationNumber;                // noDestination: not a modulation destination; the id is the same
};

// Where a filter parameter's id comes from: the filter's own prefix ("filter", "filter2",
// "filter3"), its number ("filter1" .. "filter3"), or the own prefix except for filter 1, whose id
// is the bare suffix ("cutoff", "res"). Its destination id is always the numbered form.
enum class FilterIdScheme
{
    // The scheme matters only for the first filter. For the second and third, all three give the
    // same id, such as "filter2-mix", because their own prefixes already contain the number.
    own, numbered, bareForFirst
};

// Has no destination suffix, since filterDestinationId builds that id from the parameter suffix;
// whether the row is a destination at all shows only in its numbers.
struct FilterParameterRow
{
    // Has to start with exactly one separator character, because filterParameterId drops the first
    // character to make the bare form.
    const char* suffix;
    // Affects the parameter id only; the destination id ignores it. Changing it for a row renames
    // the first filter's parameter and leaves its destination id as it was.
    FilterIdScheme scheme;
    ParamPtr FilterBinding::*binding;
    // Applied to one entry of VoiceDestinations::filters. The attack, decay, sustain and release
    // rows leave it null but still carry numbers.
    int VoiceFilterDestinations::*destination; // null: not read by the voice as a destination
    // Indexed by filter from 0: "-cutoff" for the third filter is entry 2, which is 37.
    LayerDestinations destinations;            // noDestination: not a modulation destination
};

// clang-format off
inline constexpr OscillatorParameterRow oscillatorParameterRows[] = {
    { "-level",            &OscillatorBinding::level,          "-level",         &VoiceOscillatorDestinations::level,        {   1,   4,   7 } },
    { "-key-low",          &OscillatorBinding::keyLow,         nullptr,          nullptr,                                    unmodulated },
    { "-key-high",         &OscillatorBinding::keyHigh,        nullptr,          nullptr,                                    unmodulated },
    { "-vel-low",          &OscillatorBinding::velLow,         nullptr,          nullptr,                                    unmodulated },
    { "-vel-high",         &OscillatorBinding::velHigh,        nullptr,          nullptr,                                    unmodulated },
    { "-on",               &OscillatorBinding::on,             nullptr,          nullptr,                                    unmodulated },
    { "-pitch",            &OscillatorBinding::pitch,          "-pitch",         &VoiceOscillatorDestinations::pitch,        {   2,   5,   8 } },
    { "-position",         &OscillatorBinding::position,       "-position",      &VoiceOscillatorDestinations::position,     {   3,   6,   9 } },
    { "-jitter",           &OscillatorBinding::jitter,         "-jitter",        &VoiceOscillatorDestinations::jitter,       { 117, 118, 119 } },
    { "-unison",           &OscillatorBinding::unison,         "-unison",        &VoiceOscillatorDestinations::unison,       { 102, 103, 104 } },
    { "-unison-random",    &OscillatorBinding::unisonRandom,   "-unison-random", &VoiceOscillatorDestinations::unisonRandom, { 105, 106, 107 } },
    { "-spread",           &OscillatorBinding::spread,         "-spread",        &VoiceOscillatorDestinations::spread,       { 108, 109, 110 } },
    { "-curve",            &OscillatorBinding::curve,          "-curve",         &VoiceOscillatorDestinations::curve,        { 114, 115, 116 } },
    { "-xmod-source",      &OscillatorBinding::xmodSource,     nullptr,          nullptr,                                    unmodulated },
    { "-xmod-depth",       &OscillatorBinding::xmodDepth,      "-xmod-depth",    &VoiceOscillatorDestinations::xmodDepth,    { 126, 127, 128 } },
    { "-xmod-dest",        &OscillatorBinding::xmodDest,       nullptr,          nullptr,                                    unmodulated },
    { "-phase",            &OscillatorBinding::phase,          "-phase",         &VoiceOscillatorDestinations::phase,        { 120, 121, 122 } },
    { "-filter-cutoff",    &OscillatorBinding::filterCutoff,   "-filter-cutoff", &VoiceOscillatorDestinations::filterCutoff, { 136, 137, 138 } },
    { "-filter-mix",       &OscillatorBinding::filterMix,      "-filter-mix",    &VoiceOscillatorDestinations::filterMix,    { 139, 140, 141 } },
    { "-pan",              &OscillatorBinding::pan,            "-pan",           &VoiceOscillatorDestinations::pan,          { 123, 124, 125 } },
    { "-morph-type",       &OscillatorBinding::morphType,      nullptr,          nullptr,                                    unmodulated },
    { "-morph-amount",     &OscillatorBinding::morphAmount,    "-morph",         &VoiceOscillatorDestinations::morph,        { 227, 228, 229 } },
    { "-morph-rate",       &OscillatorBinding::morphRate,      "-morph-rate",    &VoiceOscillatorDestinations::morphRate,    { 230, 232, 234 } },
    { "-morph-width",      &OscillatorBinding::morphWidth,     "-morph-width",   &VoiceOscillatorDestinations::morphWidth,   { 231, 233, 235 } },
    { "-pitch-env",        &OscillatorBinding::pitchEnv,       nullptr,          nullptr,                                    unmodulated },
    { "-pitch-env-attack", &OscillatorBinding::pitchEnvAttack, nullptr,          nullptr,                                    unmodulated },
    { "-pitch-env-decay",  &OscillatorBinding::pitchEnvDecay,  nullptr,          nullptr,                                    unmodulated },
    { "-pitch-env-curve",  &OscillatorBinding::pitchEnvCurve,  nullptr,          nullptr,                                    unmodulated },
    { "-start",            &OscillatorBinding::start,          nullptr,          nullptr,                                    unmodulated },
    { "-width",            &OscillatorBinding::width,          "-width",         &VoiceOscillatorDestinations::width,        { 111, 112, 113 } },
    { "-polarity",         &OscillatorBinding::polarity,       nullptr,          nullptr,                                    unmodulated },
    { "-split",            &OscillatorBinding::split,          nullptr,          nullptr,                                    unmodulated },
    { "-fixed",            &OscillatorBinding::fixed,          nullptr,          nullptr,                                    unmodulated },
    { "-amp-attack",       &OscillatorBinding::ampAttack,      "-amp-attack",    nullptr,                                    { 275, 278, 281 } },
    { "-amp-decay",        &OscillatorBinding::ampDecay,       "-amp-decay",     nullptr,                                    { 276, 279, 282 } },
    { "-amp-sustain",      &OscillatorBinding::ampSustain,     "-amp-sustain",   nullptr,                                    { 265, 266, 267 } },
    { "-amp-release",      &OscillatorBinding::ampRelease,     "-amp-release",   nullptr,                                    { 277, 280, 283 } },
    { "-vel",              &OscillatorBinding::vel,            "-vel",           &VoiceOscillatorDestinations::vel,          {  48,  49,  50 } },
};

// The numbers follow two patterns. Width, freq and rate run across the layers (142, 143, 144),
// while the four envelope stages run within a layer: attack to release is 151 to 154 for the
// first, 155 to 158 for the second and 159 to 162 for the third. A new row can't take its numbers
// from its neighbour's.
inline constexpr NoiseParameterRow noiseParameterRows[] = {
    { "-on",          &NoiseLayerBinding::on,         nullptr,        nullptr,                        unmodulated },
    { "-level",       &NoiseLayerBinding::level,      "-level",       &VoiceNoiseDestinations::level, {  25,  43,  44 } },
    { "-type",        &NoiseLayerBinding::type,       nullptr,        nullptr,                        unmodulated },
    { "-width",       &NoiseLayerBinding::width,      "-width",       &VoiceNoiseDestinations::width, { 142, 143, 144 } },
    { "-freq",        &NoiseLayerBinding::freq,       "-freq",        &VoiceNoiseDestinations::freq,  { 145, 146, 147 } },
    { "-amp-attack",  &NoiseLayerBinding::ampAttack,  "-amp-attack",  nullptr,                        { 151, 155, 159 } },
    { "-amp-decay",   &NoiseLayerBinding::ampDecay,   "-amp-decay",   nullptr,                        { 152, 156, 160 } },
    { "-amp-sustain", &NoiseLayerBinding::ampSustain, "-amp-sustain", nullptr,                        { 153, 157, 161 } },
    { "-amp-release", &NoiseLayerBinding::ampRelease, "-amp-release", nullptr,                        { 154, 158, 162 } },
    { "-vel",         &NoiseLayerBinding::vel,        "-vel",         &VoiceNoiseDestinations::vel,   {  52,  53,  54 } },
    { "-oneshot",     &NoiseLayerBinding::oneshot,    nullptr,        nullptr,                        unmodulated },
    { "-rate",        &NoiseLayerBinding::rate,       "-rate",        &VoiceNoiseDestinations::rate,  { 148, 149, 150 } },
    { "-sync",        &NoiseLayerBinding::sync,       nullptr,        nullptr,                        unmodulated },
    { "-key-low",     &NoiseLayerBinding::keyLow,     nullptr,        nullptr,                        unmodulated },
    { "-key-high",    &NoiseLayerBinding::keyHigh,    nullptr,        nullptr,                        unmodulated },
    { "-vel-low",     &NoiseLayerBinding::velLow,     nullptr,        nullptr,                        unmodulated },
    { "-vel-high",    &NoiseLayerBinding::velHigh,    nullptr,        nullptr,                        unmodulated },
};

// Row order is not number order: "-unison" (224) stands before "-spread" (222). The number has to
// come from the row and not from its position in the table.
inline constexpr SubParameterRow subParameterRows[] = {
    { "-on",          &SubOscillatorBinding::on,         nullptr,                       noDestination },
    { "-level",       &SubOscillatorBinding::level,      &VoiceDestinations::subLevel,  220 },
    { "-key-low",     &SubOscillatorBinding::keyLow,     nullptr,                       noDestination },
    { "-key-high",    &SubOscillatorBinding::keyHigh,    nullptr,                       noDestination },
    { "-vel-low",     &SubOscillatorBinding::velLow,     nullptr,                       noDestination },
    { "-vel-high",    &SubOscillatorBinding::velHigh,    nullptr,                       noDestination },
    { "-octave",      &SubOscillatorBinding::octave,     nullptr,                       noDestination },
    { "-wave",        &SubOscillatorBinding::wave,       nullptr,                       noDestination },
    { "-tune",        &SubOscillatorBinding::tune,       &VoiceDestinations::subTune,   221 },
    { "-unison",      &SubOscillatorBinding::unison,     &VoiceDestinations::subUnison, 224 },
    { "-spread",      &SubOscillatorBinding::spread,     &VoiceDestinations::subSpread, 222 },
    { "-width",       &SubOscillatorBinding::width,      &VoiceDestinations::subWidth,  226 },
    { "-start",       &SubOscillatorBinding::start,      nullptr,                       noDestination },
    { "-phase",       &SubOscillatorBinding::phase,      &VoiceDestinations::subPhase,  225 },
    { "-drift",       &SubOscillatorBinding::drift,      &VoiceDestinations::subDrift,  223 },
    { "-keytrack",    &SubOscillatorBinding::keytrack,   nullptr,                       noDestination },
    { "-amp-attack",  &SubOscillatorBinding::ampAttack,  nullptr,                       284 },
    { "-amp-decay",   &SubOscillatorBinding::ampDecay,   nullptr,                       285 },
    { "-amp-sustain", &SubOscillatorBinding::ampSustain, nullptr,                       268 },
    { "-amp-release", &SubOscillatorBinding::ampRelease, nullptr,                       286 },
    { "-vel",         nullptr,                           &VoiceDestinations::subVel,    51 }, // bound as the engine's subVel
};

// Cutoff, res and env are numbered together per filter: 10 to 12, 34 to 36 and 37 to 39. The
// envelope stages are less regular: the second filter has 269, 270 and 271 for attack, decay and
// release, but 263 for sustain.
inline constexpr FilterParameterRow filterParameterRows[] = {
    { "-on",        FilterIdScheme::own,          &FilterBinding::on,        nullptr,                             unmodulated },
    { "-cutoff",    FilterIdScheme::bareForFirst, &FilterBinding::cutoff,    &VoiceFilterDestinations::cutoff,    {  10,  34,  37 } },
    { "-res",       FilterIdScheme::bareForFirst, &FilterBinding::resonance, &VoiceFilterDestinations::resonance, {  11,  35,  38 } },
    { "-type",      FilterIdScheme::own,          &FilterBinding::type,      nullptr,                             unmodulated },
    { "-slope",     FilterIdScheme::own,          &FilterBinding::slope,     nullptr,                             unmodulated },
    { "-character", FilterIdScheme::own,          &FilterBinding::character, &VoiceFilterDestinations::character, { 132, 133, 134 } },
    { "-amount",    FilterIdScheme::own,          &FilterBinding::amount,    &VoiceFilterDestinations::amount,    { 323, 324, 325 } },
    { "-drive",     FilterIdScheme::own,          &FilterBinding::drive,     &VoiceFilterDestinations::drive,     { 129, 130, 131 } },
    { "-key",       FilterIdScheme::own,          &FilterBinding::key,       nullptr,                             unmodulated },
    { "-env",       FilterIdScheme::own,          &FilterBinding::env,       &VoiceFilterDestinations::env,       {  12,  36,  39 } },
    { "-attack",    FilterIdScheme::own,          &FilterBinding::attack,    nullptr,                             {  21, 269, 272 } },
    { "-decay",     FilterIdScheme::own,          &FilterBinding::decay,     nullptr,                             {  22, 270, 273 } },
    { "-sustain",   FilterIdScheme::own,          &FilterBinding::sustain,   nullptr,                             {  23, 263, 264 } },
    { "-release",   FilterIdScheme::own,          &FilterBinding::release,   nullptr,                             {  24, 271, 274 } },
    { "-mix",       FilterIdScheme::numbered,     &FilterBinding::mix,       &VoiceFilterDestinations::mix,       { 244, 245, 246 } },
    { "-feedback",  FilterIdScheme::numbered,     &FilterBinding::feedback,  &VoiceFilterDestinations::feedback,  { 308, 309, 310 } },
    { "-fx-send-a", FilterIdScheme::numbered,     &FilterBinding::fxSendA,   &VoiceFilterDestinations::sendA,     { 238, 239, 240 } },
    { "-fx-send-b", FilterIdScheme::numbered,     &FilterBinding::fxSendB,   &VoiceFilterDestinations::sendB,     { 241, 242, 243 } },
};
// clang-format on

// The own prefixes of the three voice filters, also their envelopes' parameter prefixes.
inline constexpr const char* filterPrefixes[3] = { "filter", "filter2", "filter3" };

// The parameter id of `row` for filter 0..2.
inline juce::String filterParameterId (int filter, const FilterParameterRow& row)
{
    // Skips the leading hyphen by moving the pointer one character on, so "-cutoff" becomes
    // "cutoff". The other two filters fall through to their own prefix and give "filter2-cutoff"
    // and "filter3-cutoff".
    if (row.scheme == FilterIdScheme::bareForFirst && filter == 0)
        return juce::String (row.suffix + 1);
    // Changes the result only for filter 0, where it gives "filter1-mix" instead of "filter-mix".
    // The + 1 turns the index from 0 into the number shown in the id.
    if (row.scheme == FilterIdScheme::numbered)
        return "filter" + juce::String (filter + 1) + row.suffix;
    // One operand has to be a juce::String first, as two plain character pointers can't be added.
    return juce::String (filterPrefixes[filter]) + row.suffix;
}

// The destination id of `row` for filter 0..2.
inline juce::String filterDestinationId (int filter, const FilterParameterRow& row)
{
    // For filter 0 this differs from the parameter id in the own and bare schemes: the parameters
    // "filter-drive" and "cutoff" have the destinations "filter1-drive" and "filter1-cutoff". Code
    // that matches a destination to its parameter therefore has to go through the row and not
    // compare the two ids. It returns an id even for a row without a destination, so check the
    // row's numbers before using it.
    return "filter" + juce::String (filter + 1) + row.suffix;
}

// The layer prefixes, in layer order.
inline constexpr const char* noiseLayerPrefixes[3] = { "noise", "noise2", "noise3" };
} // namespace vantorel
