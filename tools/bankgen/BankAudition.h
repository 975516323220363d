#pragma once

#include "processor/VantorelProcessor.h"

#include <vector>

// How a factory sound is auditioned, shared by the bank generator and the bank's tests: the
// category's phrase and a held chord rendered through a real processor, and the measurements
// taken from them (loudness, release tail, a mel-band profile, render speed).

namespace vantorel::bankaudition
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// The loudness every sound's phrase is set to (gated, K-weighted, in LUFS), and how far a
// sound may lie from the bank's median.
constexpr float targetLoudness = -18.0f;
constexpr float loudnessTolerance = 4.0f;
// The generator levels a sound to within a quarter dB of the target; more than half of every
// folder lying within this of it puts the bank's median there too, so a sound within
// loudnessTolerance - levelledTolerance of the target lies within loudnessTolerance of the median.
constexpr float levelledTolerance = 0.5f;

// Render speed every sound reaches with 8 held voices on one core (times real time).
constexpr double speedGoal = 20.0;

// Two sounds of one folder must lie at least this far apart (RMS of the mel-band profiles'
// differences, in dB).
constexpr float minimumMelDistance = 1.2f;

enum class Category { bass, keys, lead, pad, percussion, pluck, sequence, texture };

// From a patch's "path": "Factory/Pad/Evolving" is a pad, "Factory/Percussion/Kick" percussion.
Category categoryOf (const juce::String& path);
const char* categoryName (Category);

// Seconds after the last note-off by which the sound has died away.
float releaseLimitSeconds (Category);

// The "STATE" document of a patch file's text, as XML text (empty when there is none).
juce::String stateOfPatchText (const juce::String& patchText);

// A fresh processor at the audition rate, prepared, tables built synchronously.
std::unique_ptr<VantorelProcessor> makeProcessor();
// makeProcessor with the patch file's sound loaded (null when the load is refused).
std::unique_ptr<VantorelProcessor> loadFresh (const juce::String& patchText);

struct Take
{
    juce::AudioBuffer<float> audio;
    int releaseSample = 0; // where the last note-off falls
};

// The keys a drum kit's kick, snare and hat answer, in that order.
const std::vector<int>& kitKeys();
// How far the loudest piece of a kit, struck alone, may lie above its quietest (LUFS).
constexpr float maximumKitSpreadDb = 8.0f;
// Whether the sound at this "path" is a kit ("Factory/Percussion/Kit").
bool isKit (const juce::String& path);

// The category's phrase (a bass line, a melody, a chord, drum hits, a held key for sequences)
// followed by the category's release time, and a held four-note chord followed by a second.
// Percussion strikes key 60, or with three keys (a kit's) plays a beat on them.
Take renderPhrase (VantorelProcessor&, Category, const std::vector<int>& keys = {});
Take renderHeldChord (VantorelProcessor&, Category, const std::vector<int>& keys = {});
// The held chord (a single hit for percussion, each of the keys in turn when there are several)
// at one velocity, with the mod wheel (CC 1, 0..127) and the channel pressure (0..127) sent
// before it where they are not -1; the self-check compares such takes of one sound.
Take renderProbe (VantorelProcessor&, Category, int velocity, int wheel, const std::vector<int>& keys = {},
                  int pressure = -1);
// One drum hit on a key, followed by the percussion release time.
Take renderHit (VantorelProcessor&, int key, int velocity);

// Gated K-weighted loudness of the whole take in LUFS (-100 when silent).
float loudness (const juce::AudioBuffer<float>&);
float peak (const juce::AudioBuffer<float>&);
// The largest per-channel mean, as an absolute value.
float dcOffset (const juce::AudioBuffer<float>&);
bool allFinite (const juce::AudioBuffer<float>&);
// Seconds from the release until the level stays 60 dB below the take's loudest 50 ms.
float tailSeconds (const Take&);

// Mel-band energies (dB) over successive stretches of the take, and their distance.
std::vector<float> melProfile (const juce::AudioBuffer<float>&);
float melDistance (const std::vector<float>&, const std::vector<float>&);

// One timed take of a speed measurement: the render thread's CPU time, and how many voices were
// sounding when the take began.
struct SpeedTake
{
    double seconds = 0.0;
    int voicesAtStart = 0;
};

// `takes` takes of `seconds` each with `voices` held notes. Every take strikes the chord afresh
// and starts 20 blocks after its note-ons, so all of them render the same stretch of the sound: a
// pluck whose voices end on their own is timed while they sound, not in a later take after they
// died.
std::vector<SpeedTake> speedTakes (VantorelProcessor&, int voices, double seconds, int takes);

// How many times faster than real time the loaded sound renders with `voices` held notes, on the
// render thread's CPU time; the best of `takes` speedTakes of `seconds` each.
double realtimeFactor (VantorelProcessor&, int voices, double seconds = 2.0, int takes = 1);
} // namespace vantorel::bankaudition
