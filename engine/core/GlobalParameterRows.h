/*
 * Compile-time tables that tie parameter id text to a pointer-to-member and, in many rows, to a
 * modulation destination number. Single rows spell out the whole id; the other kinds hold a suffix
 * that follows a family prefix or source name, so one row covers every member: "lfo" with member 2
 * and "-rate" is "lfo3-rate". Destination 0 belongs to "pitch", so zero cannot stand for no
 * destination. "unison-voices" and "oversampling" appear in both the global and the engine table,
 * each bound to a field in both structs, so an id alone does not identify one row.
 */
#pragma once

#include "engine/core/ModDestinations.h"
#include "engine/core/ParameterIdTables.h"
#include "engine/core/ParameterRows.h"
#include "engine/core/ProcessorBindings.h"
#include "engine/core/VoiceEngineInputs.h"

// The processor-level parameter rows: the global, master, note-engine and effect-bus parameters,
// the voice-wide ones, the modulators, the envelopes' settings and the source mix, each with the
// field it binds and, for a modulation destination, its number. The processor's binding walks
// these rows and the destination id list is derived from them (with the layer rows in
// VoiceParameterRows.h); ModDestinationListsTest holds the list they must give.

namespace vantorel
{
// The signal sources' names in source-mix order ("osc1-route-pan", "route-noise2-f1").
inline constexpr const char* sourceNames[numSignalSources] = { "osc1", "noise", "osc2", "noise2", "osc3", "noise3", "sub" };

// The numbered families: member i (from 0) is named prefix + (i + 1), as "lane3" or "lfo1".
inline constexpr const char* lanePrefix = "lane";
// The first macro row has an empty suffix, so the bare member name is itself an id: "macro1" is
// the macro's value and "macro1-bipolar" its polarity.
inline constexpr const char* macroPrefix = "macro";
// Followed by a suffix from controllerParameterRows, as in "cc1-number" or "cc4-learn". The rest
// positions of the mod wheel and aftertouch are not members of this family; their ids are written
// out in controllerRestRows.
inline constexpr const char* controllerPrefix = "cc";
// The id text is "track", although the fields and destinations say tracker: the second one's level
// is "track2-level".
inline constexpr const char* trackerPrefix = "track";
// Shared by lfoCoreParameterRows and lfoOptionParameterRows, so a suffix may appear in only one of
// the two; otherwise two fields would answer to the same id.
inline constexpr const char* lfoPrefix = "lfo";
// Three tables add suffixes to this prefix: the stage rows, the trigger row and the shared
// envelope rows. Their suffixes must stay distinct, as "-decay" and "-curve-decay" are.
inline constexpr const char* modEnvelopePrefix = "modenv";
// Members stop at "filter3". "filter4" is the master filter, whose ids are written out in full in
// globalParameterRows and bound to GlobalBindings, so lengthening this family would run into its
// name.
inline constexpr const char* filterOutputPrefix = "filter";

// Gives the name of one member without any suffix; a row's suffix is joined on afterwards. The
// member counts from 0 while the text counts from 1, so "lane" with 3 gives "lane4". There is no
// range check: a member beyond the family's length still gives a well-formed name, but one that no
// row stands for.
inline juce::String familyMember (const char* prefix, int member)
{
    // The number has to become a juce::String before the join, because adding an int to a const
    // char* would move the pointer instead of appending digits.
    return prefix + juce::String (member + 1);
}

// clang-format off
inline constexpr SingleParameterRow<GlobalBindings> globalParameterRows[] = {
    { "voice-mono",           &GlobalBindings::voiceMono },
    { "voice-legato",         &GlobalBindings::voiceLegato },
    { "unison-voices",        &GlobalBindings::unisonVoices },
    { "voice-count",          &GlobalBindings::voiceCount },
    { "voice-priority",       &GlobalBindings::voicePriority },
    { "filter4-on",           &GlobalBindings::masterFilterOn },
    { "filter4-cutoff",       &GlobalBindings::masterFilterCutoff,    destMasterFilterCutoff },
    { "filter4-res",          &GlobalBindings::masterFilterRes,       destMasterFilterResonance },
    { "filter4-type",         &GlobalBindings::masterFilterType },
    { "filter4-slope",        &GlobalBindings::masterFilterSlope },
    { "filter4-character",    &GlobalBindings::masterFilterCharacter, destMasterFilterCharacter },
    { "filter4-amount",       &GlobalBindings::masterFilterAmount,    destMasterFilterAmount },
    { "filter4-mix",          &GlobalBindings::masterFilterMix,       destMasterFilterMix },
    { "level",                &GlobalBindings::level,                 destLevel },
    { "synth-tempo-on",       &GlobalBindings::synthTempoOn },
    { "synth-tempo",          &GlobalBindings::synthTempo },
    { "arp-on",               &GlobalBindings::arpOn },
    { "note-rate",            &GlobalBindings::noteRate },
    { "arp-mode",             &GlobalBindings::arpMode },
    { "arp-octaves",          &GlobalBindings::arpOctaves },
    { "arp-gate",             &GlobalBindings::arpGate,               79 },
    { "arp-latch",            &GlobalBindings::arpLatch },
    { "arp-rate-mult",        &GlobalBindings::arpRateMult },
    { "arp-repeats",          &GlobalBindings::arpRepeats },
    { "arp-shift",            &GlobalBindings::arpShift },
    { "arp-shift-cycles",     &GlobalBindings::arpShiftCycles },
    { "arp-shift-dir",        &GlobalBindings::arpShiftDir },
    { "arp-velocity",         &GlobalBindings::arpVelocity,           80 },
    { "arp-vel-target",       &GlobalBindings::arpVelTarget,          81 },
    { "arp-vel-decay",        &GlobalBindings::arpVelDecay,           82 },
    { "seq-length",           &GlobalBindings::seqLength,             70 },
    { "seq-rate",             &GlobalBindings::seqRate,               72 },
    { "seq-signature",        &GlobalBindings::seqSignature },
    { "seq-trigger",          &GlobalBindings::seqTrigger },
    { "seq-follow",           &GlobalBindings::seqFollow },
    { "seq-notes",            &GlobalBindings::seqNotes },
    { "seq-gate",             &GlobalBindings::seqGate,               69 },
    { "seq-legato",           &GlobalBindings::seqLegato },
    { "seq-swing",            &GlobalBindings::seqSwing,              71 },
    { "chord-on",             &GlobalBindings::chordOn },
    { "chord-type",           &GlobalBindings::chordType },
    { "chord-inversion",      &GlobalBindings::chordInversion },
    { "key-split-on",         &GlobalBindings::keySplitOn },
    { "key-split-note",       &GlobalBindings::keySplitNote },
    { "groove-template",      &GlobalBindings::grooveTemplate },
    { "groove-amount",        &GlobalBindings::grooveAmount,          77 },
    { "groove-jitter",        &GlobalBindings::grooveJitter,          78 },
    { "mod-global-amount",    &GlobalBindings::modGlobalAmount },
    { "mod-global-min",       &GlobalBindings::modGlobalMin },
    { "mod-global-max",       &GlobalBindings::modGlobalMax },
    { "mod-global-curve",     &GlobalBindings::modGlobalCurve },
    { "fx-bus-on",            &GlobalBindings::fxBusOn },
    { "fx-send",              &GlobalBindings::fxSend,                destFxSend },
    { "fx-duck",              &GlobalBindings::fxDuck,                destFxDuck },
    { "fx-feedback",          &GlobalBindings::fxFeedback,            destFxFeedback },
    { "fx-lane-a",            &GlobalBindings::fxLaneA },
    { "fx-lane-a-pan",        &GlobalBindings::fxLaneAPan,            destFxLaneAPan },
    { "fx-lane-a-width",      &GlobalBindings::fxLaneAWidth },
    { "fx-lane-a-mute",       &GlobalBindings::fxLaneAMute },
    { "fx-lane-b",            &GlobalBindings::fxLaneB },
    { "fx-lane-b-pan",        &GlobalBindings::fxLaneBPan,            destFxLaneBPan },
    { "fx-lane-b-width",      &GlobalBindings::fxLaneBWidth },
    { "fx-lane-b-mute",       &GlobalBindings::fxLaneBMute },
    { "fx-chain-ab",          &GlobalBindings::fxChainAB },
    { "fx-dry-level",         &GlobalBindings::fxDryLevel },
    { "limiter-ceiling",      &GlobalBindings::limiterCeiling },
    { "limiter-release",      &GlobalBindings::limiterRelease },
    { "eq-on",                &GlobalBindings::eqOn },
    { "dyn-on",               &GlobalBindings::dynOn },
    { "eq-low",               &GlobalBindings::eqLow,                 31 },
    { "eq-mid",               &GlobalBindings::eqMid,                 32 },
    { "eq-high",              &GlobalBindings::eqHigh,                33 },
    { "eq-mid-freq",          &GlobalBindings::eqMidFreq,             96 },
    { "stereo-width",         &GlobalBindings::stereoWidth,           29 },
    { "stereo-pan",           &GlobalBindings::stereoPan,             28 },
    { "multiband-low",        &GlobalBindings::multibandLow,          86 },
    { "multiband-mid",        &GlobalBindings::multibandMid,          87 },
    { "multiband-high",       &GlobalBindings::multibandHigh,         88 },
    { "ms-balance",           &GlobalBindings::msBalance,             93 },
    { "transient-attack",     &GlobalBindings::transientAttack,       84 },
    { "transient-sustain",    &GlobalBindings::transientSustain,      85 },
    { "compressor-threshold", &GlobalBindings::compressorThreshold,   89 },
    { "compressor-ratio",     &GlobalBindings::compressorRatio,       90 },
    { "compressor-release",   &GlobalBindings::compressorRelease,     91 },
    { "sidechain-mix",        &GlobalBindings::sidechainMix,          92 },
    { "noise-gate",           &GlobalBindings::noiseGate,             163 },
    { "oversampling",         &GlobalBindings::oversampling },
    { "output-mono",          &GlobalBindings::outputMono },
    { "dc-block",             &GlobalBindings::dcBlock },
    { "dither",               &GlobalBindings::dither },
    { "output-trim",          &GlobalBindings::outputTrim,            30 },
    { "voice-gain",           &GlobalBindings::voiceGain },
    { "scale-root",           &GlobalBindings::scaleRoot },
    { "scale-type",           &GlobalBindings::scaleType },
};

// Parameters every voice reads; "pitch" is only a destination (the voice's own pitch offset).
inline constexpr SingleParameterRow<EngineState> engineParameterRows[] = {
    { "pitch",                      nullptr,                                0 },
    { "voice-retrigger",            &EngineState::voiceRetrigger },
    { "morph-quality",              &EngineState::morphQuality },
    { "oversampling",               &EngineState::oversampling },
    { "porta-amount",               &EngineState::portaAmount,              45 },
    { "porta-curve",                &EngineState::portaCurve },
    { "porta-always",               &EngineState::portaAlways },
    { "semitones",                  &EngineState::semitones,                97 },
    { "pitch-bend-range",           &EngineState::pitchBendRange,           56, "bend-range" },
    { "sub-vel",                    &EngineState::subVel },
    { "vel-filter",                 &EngineState::velFilter,                55 },
    { "velocity-curve",             &EngineState::velocityCurve,            83 },
    { "vel-floor",                  &EngineState::velFloor },
    { "vel-fixed",                  &EngineState::velFixed },
    { "ring-level",                 &EngineState::ringLevel,                100 },
    { "voice-stereo-width",         &EngineState::voiceStereoWidth,         47 },
    { "voice-stereo-balance",       &EngineState::voiceStereoBalance,       46 },
    { "voice-stereo-decorrelation", &EngineState::voiceStereoDecorrelation, 101 },
    { "unison-voices",              &EngineState::unisonVoices },
    { "unison-detune",              &EngineState::unisonDetune,             98 },
    { "unison-width",               &EngineState::unisonWidth,              99 },
};

// A table of its own because a row's pointer can only reach into the struct its table is declared
// for, and these two fields live in ModulatorBindings rather than in GlobalBindings or
// EngineState. The ids are complete and take no prefix.
inline constexpr SingleParameterRow<ModulatorBindings> controllerRestRows[] = {
    { "modwheel-rest",   &ModulatorBindings::modwheelRest },
    { "aftertouch-rest", &ModulatorBindings::aftertouchRest },
};

// "lane1" .. "lane4".
inline constexpr MemberParameterRow<LaneBinding, numLanes> laneParameterRows[] = {
    { "-level",   &LaneBinding::level },
    { "-bipolar", &LaneBinding::bipolar, true }, // lane polarity is read when routes are compiled
    { "-rate",    &LaneBinding::rate,    false, destinationRun<numLanes> (73) },
    { "-length",  &LaneBinding::length },
    { "-trigger", &LaneBinding::trigger },
    { "-loop",    &LaneBinding::loop },
};

// "macro1" .. "macro8".
inline constexpr ArrayParameterRow<GlobalBindings, 8> macroParameterRows[] = {
    { "",         &GlobalBindings::macros,       false, destinationRun<8> (destMacro1) },
    { "-bipolar", &GlobalBindings::macroBipolar, true },
};

// "cc1" .. "cc4".
inline constexpr ArrayParameterRow<GlobalBindings, 4> controllerParameterRows[] = {
    { "-number", &GlobalBindings::ccNumber },
    { "-learn",  &GlobalBindings::ccLearn },
};

// "track1" .. "track4".
inline constexpr ArrayParameterRow<GlobalBindings, 4> trackerParameterRows[] = {
    { "-source",   &GlobalBindings::trackerSource },
    { "-level",    &GlobalBindings::trackerLevel,    false, destinationRun<4> (destTracker1Level) },
    { "-unipolar", &GlobalBindings::trackerUnipolar, true },
};

// "lfo1" .. "lfo6" (the six LFOs run globally or per voice; one count serves both).
inline constexpr MemberParameterRow<ModulatorBindings::LfoCore, numVoiceLfos> lfoCoreParameterRows[] = {
    { "-rate", &ModulatorBindings::LfoCore::rate, false, destinationRun<numVoiceLfos> (destLfo1Rate) },
    { "-wave", &ModulatorBindings::LfoCore::wave },
    { "-sync", &ModulatorBindings::LfoCore::sync },
};

// The core rows point at a field of one LFO's own struct; these point at fields of the single
// LfoOptions struct that hold one entry per LFO, so the LFO number is applied after the field is
// chosen. Five settings can be modulated: phase, delay, rise, smooth and amount. Each of them has
// its own run of destinations, starting at its first LFO's number. "-unipolar" carries the same
// true flag as the polarity rows of the lanes, macros and trackers.
inline constexpr ArrayParameterRow<ModulatorBindings::LfoOptions, numVoiceLfos> lfoOptionParameterRows[] = {
    { "-phase",     &ModulatorBindings::LfoOptions::phase,     false, destinationRun<numVoiceLfos> (destLfo1Phase) },
    { "-trigger",   &ModulatorBindings::LfoOptions::trigger },
    { "-delay",     &ModulatorBindings::LfoOptions::delay,     false, destinationRun<numVoiceLfos> (destLfo1Delay) },
    { "-rise",      &ModulatorBindings::LfoOptions::rise,      false, destinationRun<numVoiceLfos> (destLfo1Rise) },
    { "-rise-sync", &ModulatorBindings::LfoOptions::riseSync },
    { "-smooth",    &ModulatorBindings::LfoOptions::smooth,    false, destinationRun<numVoiceLfos> (destLfo1Smooth) },
    { "-amount",    &ModulatorBindings::LfoOptions::amount,    false, destinationRun<numVoiceLfos> (destLfo1Amount) },
    { "-unipolar",  &ModulatorBindings::LfoOptions::unipolar,  true },
    { "-direction", &ModulatorBindings::LfoOptions::direction },
    { "-levels",    &ModulatorBindings::LfoOptions::levels },
    { "-voice",     &ModulatorBindings::LfoOptions::voice },
};

// "modenv1" .. "modenv8": the four stages (their destinations follow each envelope's attack) and
// the trigger; the remaining settings are envelope rows. The stage rows are also the stage order
// of every envelope's destinations (a layer's stages are its "-amp-attack" .. rows).
struct ModEnvelopeStageRow
{
    // Starts with the hyphen because it is joined directly to the envelope's name: "modenv2" and
    // "-decay" give "modenv2-decay".
    const char* suffix;
    // An offset from the envelope's attack destination, not a destination itself: were attack at
    // 110, sustain would be at 112 and release at 113.
    int stage;
};

// Each stage number equals its row's position, and both must change together. The rows carry no
// field pointer, so they supply only the id and the destination order; a walk over them has to get
// the field to bind from somewhere else. Reordering them would swap the destinations of every
// envelope that follows this order, the layers' included.
inline constexpr ModEnvelopeStageRow modEnvelopeStageRows[] = {
    { "-attack", 0 }, { "-decay", 1 }, { "-sustain", 2 }, { "-release", 3 },
};

// One field, modEnvelopeTriggers, holds the triggers of all eight envelopes, which is why this is
// an array row and not part of envelopeParameterRows, whose pointers reach into a single
// EnvelopeBinding. The row names no destination.
inline constexpr ArrayParameterRow<ModulatorBindings, 8> modEnvelopeParameterRows[] = {
    { "-trigger", &ModulatorBindings::modEnvelopeTriggers },
};

// The settings every envelope shares, after its prefix ("modenv3", "filter2", "osc1-amp"); the
// master stages have one id for all. `curve` numbers an envelope's three curve destinations.
struct EnvelopeParameterRow
{
    // Either a tail that begins with a hyphen or, in the shared rows, the complete id without one.
    const char* suffix;
    // Names a field of EnvelopeBinding without naming an envelope, so the same row serves each of
    // them: it is applied to a particular binding with .* to reach that envelope's ParamPtr.
    ParamPtr EnvelopeBinding::*binding;
    // Must be tested before an id is built. With the prefix added, "master-env-attack" would turn
    // into "modenv3master-env-attack", which names nothing. Where it is true, every envelope's own
    // field is bound to the one common parameter.
    bool shared; // the id is the suffix alone
    // Counts within one envelope's group of curve destinations, so it needs that group's first
    // number added before it means anything. Check for noDestination first, as that value is a
    // marker and not an offset.
    int curve;   // 0..2, or noDestination
};

// The full set is walked once per envelope. For "osc1-amp" the "-hold" row gives "osc1-amp-hold",
// while the first four rows give the same ids whichever envelope is being bound. Only the three
// curve rows lead to destinations. The envelope's own attack, decay, sustain and release are not
// here: for the modulation envelopes they come from modEnvelopeStageRows. A suffix added here
// becomes an id for every kind of envelope, so it must not clash with the suffixes that any of
// those families already use.
inline constexpr EnvelopeParameterRow envelopeParameterRows[] = {
    { "master-env-attack",  &EnvelopeBinding::masterAttack,  true,  noDestination },
    { "master-env-decay",   &EnvelopeBinding::masterDecay,   true,  noDestination },
    { "master-env-sustain", &EnvelopeBinding::masterSustain, true,  noDestination },
    { "master-env-release", &EnvelopeBinding::masterRelease, true,  noDestination },
    { "-delay",             &EnvelopeBinding::delay,         false, noDestination },
    { "-hold",              &EnvelopeBinding::hold,          false, noDestination },
    { "-curve-attack",      &EnvelopeBinding::curveAttack,   false, 0 },
    { "-curve-decay",       &EnvelopeBinding::curveDecay,    false, 1 },
    { "-curve-release",     &EnvelopeBinding::curveRelease,  false, 2 },
    { "-keytrack",          &EnvelopeBinding::keytrack,      false, noDestination },
    { "-mode",              &EnvelopeBinding::mode,          false, noDestination },
    { "-sync",              &EnvelopeBinding::sync,          false, noDestination },
};
// The size of an envelope's group of curve destinations. It has to stay one more than the highest
// curve number in envelopeParameterRows, now 2, so that attack, decay and release all fall inside
// the group.
constexpr int curvesPerEnvelope = 3;

// Per source in source-mix order ("osc1", "noise", ..), see sourceNames.
inline constexpr MemberParameterRow<SourceMixBinding, numSignalSources> sourceMixParameterRows[] = {
    { "-route-trim",   &SourceMixBinding::trim },
    { "-route-pan",    &SourceMixBinding::pan,    false, { destSourcePans[0], destSourcePans[1], destSourcePans[2], destSourcePans[3],
                                                           destSourcePans[4], destSourcePans[5], destSourcePans[6] } },
    { "-route-invert", &SourceMixBinding::invert },
    { "-route-mute",   &SourceMixBinding::mute },
    { "-route-solo",   &SourceMixBinding::solo },
};

// The numbers are listed one by one because the last source breaks the run: "osc1" to "noise3"
// take 57 to 62 for send A and 63 to 68 for send B, but "sub" has 236 and 237. List order must
// match sourceNames: index 3, "noise2", has 60 for A and 66 for B. Adding 6 to get from A to B
// therefore works for the first six sources and fails for "sub".
inline constexpr ArrayParameterRow<EngineState, numSignalSources> sourceSendParameterRows[] = {
    { "-fx-send-a", &EngineState::fxSendA, false, { 57, 58, 59, 60, 61, 62, 236 } },
    { "-fx-send-b", &EngineState::fxSendB, false, { 63, 64, 65, 66, 67, 68, 237 } },
};

// "filter1" .. "filter3": the filter outputs.
inline constexpr MemberParameterRow<FilterOutputBinding, 3> filterOutputParameterRows[] = {
    { "-out",        &FilterOutputBinding::out },
    { "-out-pan",    &FilterOutputBinding::pan,    false, { destFilterOutputPans[0], destFilterOutputPans[1], destFilterOutputPans[2] } },
    { "-out-invert", &FilterOutputBinding::invert },
};
// clang-format on

// "route-<source>-f1" .. "-f3": a source's level into each voice filter, sources in source-mix
// order; their destinations run source by source, filter by filter.
constexpr int firstSourceRouteDestination = 287;

// Both indices count from 0, and only the filter is shown as a number: source 2 with filter 0
// gives "route-osc2-f1". The source indexes sourceNames without a check, so it must be below
// numSignalSources and not negative. sourceRouteDestination takes the same pair and gives the
// matching number.
inline juce::String sourceRouteId (int source, int filter)
{
    // The source name is wrapped in a juce::String because + cannot join two plain character
    // pointers.
    return "route-" + juce::String (sourceNames[source]) + "-f" + juce::String (filter + 1);
}

// The seven named sources with three filters each fill 287 to 307 without gaps: source 2 with
// filter 1 gives 287 + 6 + 1 = 294. Nothing is range-checked, so a filter of 3 would silently give
// the next source's first number.
constexpr int sourceRouteDestination (int source, int filter) noexcept
{
    // The 3 is the number of voice filters. Changing it, or the order of sourceNames, would give
    // existing routes different destination numbers.
    return firstSourceRouteDestination + source * 3 + filter;
}
} // namespace vantorel
