/*
 * Renders notes through a VoiceRig and measures the result: pitch from a spectrum, levels from
 * peaks and RMS, and modulation from the state of the voice itself. A test sets parameters first,
 * then starts notes, renders, and compares with a value derived from the parameters or with a
 * second rig that differs in one respect. Where two renders are compared sample by sample, both
 * rigs get the same seed before their first note. Tests with modulation routes build a
 * OneRoutePerList and hand its inputs to the rig by pointer, so it must outlive the rig, and
 * changes to it between blocks take effect.
 */
#include "AllocationGuard.h"
#include "engine/core/EnvelopeTimes.h"
#include "engine/modulation/ModIds.h"
#include "engine/modulation/ModulationRouter.h"
#include "VoiceTestRig.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vantorel;
using vantorel::test::VoiceRig;

namespace
{
constexpr double sampleRate = 48000.0;

// Expected results are computed from the value the rig reports and not from the literal that was
// set, so they follow whatever the parameter actually holds.
float valueOf (VoiceRig& rig, const char* id)
{
    return rig.value (id);
}

// Semitones of an oscillator pitch value.
double oscillatorSemitones (float p)
{
    // Value 0.5 is no shift and the full travel is 20198 cents. 0.534657 gives 700 cents, or 7
    // semitones; 0.498020 gives -40 cents.
    return (20198.0 * p - 10099.0) / 100.0;
}

// Renders a note in one render call (so every sample comes from the note's own start) and
// returns the frequency of the strongest component of the left channel after the attack.
double measuredPitch (VoiceRig& rig, int note, int wheel = 8192, int channel = 0)
{
    // Events at the same sample keep the order in which they were added, so the wheel reaches the
    // synthesiser before the note-on.
    juce::MidiBuffer midi;
    if (wheel != 8192)
        midi.addEvent (juce::MidiMessage::pitchWheel (1, wheel), 0);
    midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8)100), 0);
    const int length = 40000;
    auto out = rig.render (length, midi, length);
    // Skips the first 4800 samples (0.1 s) to leave the attack out. The window then ends at sample
    // 37568, inside the 40000 rendered.
    vantorel::test::Spectrum spectrum (out, channel, 4800, 32768, sampleRate);
    return spectrum.peakFrequency (20.0, 20000.0);
}
} // namespace

//==============================================================================
struct PitchCase
{
    const char* name;
    int note;
    // May be empty, for a case that runs on the default settings.
    std::function<void (VoiceRig&)> setUp;
    // Takes the rig because some expectations depend on parameters, which have to be read after
    // setUp has run.
    std::function<double (VoiceRig&)> expectedHz;
    // 14-bit wheel position from 0 to 16383, with 8192 as the centre. At the centre measuredPitch
    // sends no wheel event at all.
    int wheel = 8192;
};

void PrintTo (const PitchCase& c, std::ostream* os)
{
    *os << c.name;
}

class VoicePitch : public ::testing::TestWithParam<PitchCase>
{
};

TEST_P (VoicePitch, FollowsNoteAndPitchControls)
{
    const auto& c = GetParam();
    VoiceRig rig (4, sampleRate);
    // Calling an empty std::function throws, so cases that pass nullptr skip this step.
    if (c.setUp)
        c.setUp (rig);

    const double expected = c.expectedHz (rig);
    const double measured = measuredPitch (rig, c.note, c.wheel);
    // Compared in cents so that one tolerance fits every pitch: 1 cent is about 0.25 Hz at 440 Hz
    // but only 0.06 Hz at 110 Hz.
    EXPECT_NEAR (vantorel::test::cents (measured, expected), 0.0, 1.0) << c.name << ": " << measured << " Hz";
}

// The semitone values sit 12 steps of 1/129 either side of 64.5/129: 76.5 gives an octave up and
// 52.5 an octave down. The half aims at the middle of a step, away from its edges. For the wheel,
// 16383 is one short of a full 8192 above the centre, hence the factor 8191/8192, while 0 reaches
// the full range down.
INSTANTIATE_TEST_SUITE_P (
    Cases, VoicePitch,
    ::testing::Values (
        PitchCase{"note69", 69, nullptr, [] (VoiceRig&) { return 440.0; }},
        PitchCase{"note57", 57, nullptr, [] (VoiceRig&) { return 220.0; }},
        PitchCase{"semitonesUpAnOctave", 69, [] (VoiceRig& r) { r.set ("semitones", 76.5f / 129.0f); },
                  [] (VoiceRig&) { return 880.0; }},
        PitchCase{"semitonesDownAnOctave", 69, [] (VoiceRig& r) { r.set ("semitones", 52.5f / 129.0f); },
                  [] (VoiceRig&) { return 220.0; }},
        PitchCase{"finePitchUpAFifth", 69, [] (VoiceRig& r) { r.set ("osc1-pitch", 0.534657f); },
                  [] (VoiceRig& r)
                  { return 440.0 * std::pow (2.0, oscillatorSemitones (valueOf (r, "osc1-pitch")) / 12.0); }},
        PitchCase{"finePitchDownFortyCents", 69, [] (VoiceRig& r) { r.set ("osc1-pitch", 0.498020f); },
                  [] (VoiceRig& r)
                  { return 440.0 * std::pow (2.0, oscillatorSemitones (valueOf (r, "osc1-pitch")) / 12.0); }},
        PitchCase{"fixedPitchIgnoresTheKey", 57, [] (VoiceRig& r) { r.set ("osc1-fixed", 1.0f); },
                  [] (VoiceRig&) { return 440.0; }},
        PitchCase{"fixedPitchWithPitch", 30,
                  [] (VoiceRig& r)
                  {
                      // With the key ignored, note 30 plays from 440 Hz as note 69 would, and the
                      // pitch control still applies on top: 0.559412 is 12 semitones, so 880 Hz.
                      r.set ("osc1-fixed", 1.0f);
                      r.set ("osc1-pitch", 0.559412f);
                  },
                  [] (VoiceRig& r)
                  { return 440.0 * std::pow (2.0, oscillatorSemitones (valueOf (r, "osc1-pitch")) / 12.0); }},
        // The wheel is sent before the note-on: the note must start at the bent pitch.
        PitchCase{"wheelUpDefaultRange", 69, nullptr,
                  [] (VoiceRig&) { return 440.0 * std::pow (2.0, 2.0 * (8191.0 / 8192.0) / 12.0); }, 16383},
        PitchCase{"wheelDownFullRange", 69, [] (VoiceRig& r) { r.set ("pitch-bend-range", 1.0f); },
                  [] (VoiceRig&) { return 110.0; }, 0},
        PitchCase{"wheelHalfUpHalfRange", 69, [] (VoiceRig& r) { r.set ("pitch-bend-range", 0.5f); },
                  [] (VoiceRig& r)
                  {
                      // Half the parameter gives a range of 13 semitones. Wheel 12288 is half way
                      // up from the centre, so the note rises by 6.5 semitones to about 640 Hz.
                      const double range = 2.0 + 22.0 * valueOf (r, "pitch-bend-range");
                      return 440.0 * std::pow (2.0, range * 0.5 / 12.0);
                  },
                  12288},
        PitchCase{"subOctaveDown", 69,
                  [] (VoiceRig& r)
                  {
                      // The oscillator is switched off because the measurement takes the strongest
                      // component, which must come from the sub.
                      r.set ("osc1-on", 0.0f);
                      r.set ("sub-level", 1.0f);
                      r.set ("sub-wave", VoiceRig::choice (2, 6));
                  },
                  [] (VoiceRig&) { return 220.0; }},
        PitchCase{"subTwoOctavesDown", 69,
                  [] (VoiceRig& r)
                  {
                      r.set ("osc1-on", 0.0f);
                      r.set ("sub-level", 1.0f);
                      r.set ("sub-wave", VoiceRig::choice (2, 6));
                      r.set ("sub-octave", VoiceRig::choice (1, 5));
                  },
                  [] (VoiceRig&) { return 110.0; }}),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

//==============================================================================
struct VelocityCase
{
    const char* name;
    float curve;
    bool fixed;
    float floorValue;
    // The two velocities whose levels are compared; the expected decibels are those of soft
    // relative to loud.
    float soft, loud;
    std::function<double (float curve, float floorValue)> expectedDb;
};

void PrintTo (const VelocityCase& c, std::ostream* os)
{
    *os << c.name;
}

class VoiceVelocity : public ::testing::TestWithParam<VelocityCase>
{
};

TEST_P (VoiceVelocity, LevelFollowsTheVelocityLaw)
{
    const auto& c = GetParam();
    VoiceRig rig (4, sampleRate);
    rig.set ("osc1-wave", 0.0f);
    rig.set ("osc1-position", 0.0f);
    rig.set ("velocity-curve", c.curve);
    rig.set ("vel-fixed", c.fixed ? 1.0f : 0.0f);
    rig.set ("vel-floor", c.floorValue);

    // Plays one note at the given velocity and returns its RMS between 0.2 and 0.4 s, past the
    // attack. The note is then stopped without a tail and 0.1 s rendered, so that the next call
    // does not measure what is left of this one.
    auto levelAt = [&] (float velocity)
    {
        // Goes straight to noteOn, since one case plays velocity 0, which a MIDI message would
        // turn into a note-off.
        rig.synth.noteOn (1, 81, velocity);
        auto out = rig.render (24000);
        rig.synth.allNotesOff (0, false);
        rig.render (4800);
        return vantorel::test::rmsOf (out, 0, 9600, 9600);
    };

    // Taking the ratio cancels every gain the two notes share and leaves the velocity law alone.
    const double measured = vantorel::test::decibels (levelAt (c.soft) / levelAt (c.loud));
    EXPECT_NEAR (measured, c.expectedDb (valueOf (rig, "velocity-curve"), valueOf (rig, "vel-floor")), 0.05)
        << c.name;
}

// The velocity is raised to the power 9^curve / 3. Curve 0.5 gives power 1, which is linear, so
// half velocity is -6.02 dB. Curve 1 gives power 3 and -18.06 dB; curve 0 gives power 1/3 and
// -2.01 dB. With a fixed velocity both notes are equally loud, hence 0 dB.
INSTANTIATE_TEST_SUITE_P (
    Cases, VoiceVelocity,
    ::testing::Values (
        VelocityCase{"linearHalf", 0.5f, false, 0.0f, 0.5f, 1.0f,
                     [] (float, float) { return 20.0 * std::log10 (0.5); }},
        VelocityCase{"steepCurve", 1.0f, false, 0.0f, 0.5f, 1.0f,
                     [] (float c, float)
                     { return 20.0 * std::log10 (std::pow (0.5, std::pow (9.0, (double)c) / 3.0)); }},
        VelocityCase{"flatCurve", 0.0f, false, 0.0f, 0.5f, 1.0f,
                     [] (float c, float)
                     { return 20.0 * std::log10 (std::pow (0.5, std::pow (9.0, (double)c) / 3.0)); }},
        VelocityCase{"fixedVelocity", 0.5f, true, 0.0f, 0.25f, 1.0f, [] (float, float) { return 0.0; }},
        VelocityCase{"floorLiftsSilence", 0.5f, false, 0.3f, 0.0f, 1.0f,
                     [] (float, float f) { return 20.0 * std::log10 ((double)f); }}),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

//==============================================================================
struct VoiceAmpEnvelope : public ::testing::Test
{
    VoiceRig rig{4, sampleRate};

    void SetUp() override
    {
        rig.set ("osc1-wave", 0.0f); // a sine at position 0
        rig.set ("osc1-position", 0.0f);
        // No decay and full sustain: after the attack the level stays on a plateau, which the
        // other levels are measured against.
        rig.set ("osc1-amp-decay", 0.0f);
        rig.set ("osc1-amp-sustain", 1.0f);
        // The sub would add to the peaks, which must show the oscillator's envelope alone.
        rig.set ("sub-on", 0.0f);
    }

    // The sine's amplitude around time t, relative to the plateau: the peak over one period.
    static float levelAt (const juce::AudioBuffer<float>& out, double seconds, float plateau)
    {
        // Note 81 is 880 Hz, so one period is 54.5 samples, rounded up to 55. A window that long,
        // centred on the time asked for, takes in a crest of the sine whatever its phase.
        const int period = (int)std::ceil (sampleRate / 880.0);
        return vantorel::test::peakOf (out, 0, (int)(seconds * sampleRate) - period / 2, period) / plateau;
    }
};

TEST_F (VoiceAmpEnvelope, AttackAndReleaseTakeTheirTimes)
{
    rig.set ("osc1-amp-attack", 0.434f);
    rig.set ("osc1-amp-release", 0.4908f);
    const double attack = freeRateFromValue (valueOf (rig, "osc1-amp-attack"));
    const double release = freeRateFromValue (valueOf (rig, "osc1-amp-release"));
    // The fixed times below rest on these two lengths: the attack must be over before 0.3 s, and a
    // release begun at 0.4 s must be over before 0.65 s.
    ASSERT_NEAR (attack, 0.1, 0.002);
    ASSERT_NEAR (release, 0.2, 0.004);

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 81, 1.0f), 0);
    const int offAt = (int)(0.4 * sampleRate);
    midi.addEvent (juce::MidiMessage::noteOff (1, 81), offAt);
    auto out = rig.render ((int)(0.8 * sampleRate), midi);

    // This window runs from 0.3 to 0.4 s and so ends right at the note-off.
    const float plateau = vantorel::test::peakOf (out, 0, (int)(0.3 * sampleRate), 4800);
    ASSERT_GT (plateau, 0.1f);

    // Linear segments (curve 0.5): the level is the elapsed fraction of the attack, then of the release.
    for (double f : {0.25, 0.5, 0.75})
    {
        // At f = 0.25 the attack is 25 ms old and has reached 0.25 of the plateau; a quarter into
        // the release, at 0.45 s, 0.75 is left.
        EXPECT_NEAR (levelAt (out, f * attack, plateau), f, 0.02) << "attack at " << f;
        EXPECT_NEAR (levelAt (out, 0.4 + f * release, plateau), 1.0 - f, 0.02) << "release at " << f;
    }

    // After the release the voice is silent; it ends once its filter node's level follower
    // (50 ms per e-fold) has fallen below its threshold.
    EXPECT_LT (vantorel::test::peakOf (out, 0, (int)(0.65 * sampleRate), 4800), 1.0e-6f);
    rig.render ((int)(0.6 * sampleRate));
    EXPECT_EQ (rig.synth.getNumActiveVoices(), 0);
}

TEST_F (VoiceAmpEnvelope, KeyReleasedDuringTheAttackReleasesFromTheCurrentLevel)
{
    rig.set ("osc1-amp-attack", 0.434f);   // 0.1 s
    rig.set ("osc1-amp-release", 0.4908f); // 0.2 s

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 81, 1.0f), 0);
    // 0.05 s is the middle of the 0.1 s attack, so the envelope is still rising when the key comes
    // up.
    midi.addEvent (juce::MidiMessage::noteOff (1, 81), (int)(0.05 * sampleRate));
    auto out = rig.render ((int)(0.4 * sampleRate), midi);

    // Half way up at the note-off; the release starts there with no step.
    const float reference = vantorel::test::peakOf (out, 0, (int)(0.048 * sampleRate), 96);
    // The reference window covers the last 2 ms before the note-off and this one starts 0.5 ms
    // after it. A jump to full level or to zero at the release would separate them by far more
    // than 5 percent.
    const float after = vantorel::test::peakOf (out, 0, (int)(0.0505 * sampleRate), 96);
    EXPECT_NEAR (after / reference, 1.0, 0.05);
    // At 0.1 s the attack would have reached its top had it gone on; a level below the one at the
    // note-off shows that it was broken off.
    EXPECT_LT (vantorel::test::peakOf (out, 0, (int)(0.1 * sampleRate), 96), reference);
}

//==============================================================================
struct UnisonCase
{
    const char* name;
    float curve;
    // Given for a spread of 50 cents; the test scales it by the actual spread.
    double centsApart; // each side of the note
};

void PrintTo (const UnisonCase& c, std::ostream* os)
{
    *os << c.name;
}

class VoiceUnison : public ::testing::TestWithParam<UnisonCase>
{
};

// Two unison voices at full width: the left channel carries only the lower one, the right
// only the upper one, each detuned by the spread through the unison curve.
TEST_P (VoiceUnison, TwoVoicesSpreadAcrossTheStereoField)
{
    const auto& c = GetParam();
    VoiceRig rig (4, sampleRate);
    rig.set ("osc1-wave", 0.0f);
    rig.set ("osc1-position", 0.0f);
    rig.set ("osc1-unison", 0.1875f);
    rig.set ("osc1-spread", 0.5f);
    rig.set ("osc1-curve", c.curve);
    rig.set ("osc1-width", 1.0f);

    // A spread of 0.5 stands for 50 cents. The even case then expects 427.5 Hz and 452.9 Hz, 50
    // cents either side of 440, and focus moves each voice out to 50 x 1.35 = 67.5 cents.
    const double spread = 100.0 * valueOf (rig, "osc1-spread");
    const double lower = 440.0 * std::pow (2.0, -c.centsApart * spread / 50.0 / 1200.0);
    const double upper = 440.0 * std::pow (2.0, c.centsApart * spread / 50.0 / 1200.0);

    EXPECT_NEAR (vantorel::test::cents (measuredPitch (rig, 69, 8192, 0), lower), 0.0, 1.0) << c.name;
    // Cuts the first note off without a tail, so that the second measurement hears its own note
    // and no remains of the earlier one.
    rig.synth.allNotesOff (0, false);
    EXPECT_NEAR (vantorel::test::cents (measuredPitch (rig, 69, 8192, 1), upper), 0.0, 1.0) << c.name;
}

INSTANTIATE_TEST_SUITE_P (Cases, VoiceUnison,
                          ::testing::Values (UnisonCase{"even", 0.0f, 50.0},
                                             // "Focus" bends the positions by 1.35 x |x|.
                                             UnisonCase{"focus", 0.5f, 67.5}),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

//==============================================================================
namespace
{
// Renders two overlapping notes in a fresh rig, with a patch whose sound depends on the seed. Two
// calls share no voice state, so the seed is the one thing that can make their results differ.
juce::AudioBuffer<float> richRender (std::int64_t seed)
{
    VoiceRig rig (8, sampleRate);
    rig.set ("osc1-unison", 0.45f); // 4 voices
    rig.set ("osc1-unison-random", 0.5f);
    rig.set ("osc1-jitter", 0.2f);
    rig.set ("osc1-morph-type", VoiceRig::choice (17, 19)); // "Noise"
    rig.set ("osc1-morph-amount", 0.5f);
    rig.set ("noise-on", 1.0f);
    rig.set ("noise-level", 0.5f);
    rig.set ("noise-width", 0.7f);
    rig.set ("unison-voices", 0.3f); // 3 layers
    // Seeded before the render, as the notes start inside it and must find the seed in place.
    rig.seedVoices (seed);

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
    midi.addEvent (juce::MidiMessage::noteOn (1, 67, 0.6f), 300);
    midi.addEvent (juce::MidiMessage::noteOff (1, 60), 9000);
    return rig.render (12000, midi);
}
} // namespace

TEST (VoiceDeterminism, FixedSeedsRepeatExactly)
{
    const auto a = richRender (1234);
    const auto b = richRender (1234);
    const auto c = richRender (4321);

    // Two conditions are needed: equal seeds must match in every sample, and another seed must
    // change at least one. The first alone would also hold for voices that ignore their seed.
    bool same = true, differs = false;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
        {
            same = same && a.getSample (ch, i) == b.getSample (ch, i);
            differs = differs || a.getSample (ch, i) != c.getSample (ch, i);
        }
    EXPECT_TRUE (same);
    EXPECT_TRUE (differs);
    // Rules out that the renders agree because they are close to silent.
    EXPECT_GT (vantorel::test::peakOf (a, 0, 0, a.getNumSamples()), 0.01f);
}

//==============================================================================
class VoiceBandLimit : public ::testing::TestWithParam<int>
{
};

// A saw at high notes: every partial the level keeps lies below 0.45 of the rate, and nothing
// folds back between the harmonics.
TEST_P (VoiceBandLimit, HighNotesDoNotAlias)
{
    const int note = GetParam();
    VoiceRig rig (4, sampleRate);
    rig.set ("osc1-wave", 1.5f / 73.0f); // "Saw Rolloff"
    rig.set ("osc1-position", 0.0f);     // a plain saw
    rig.set ("osc1-amp-sustain", 1.0f);

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, note, 1.0f), 0);
    auto out = rig.render (48000, midi);

    const double f0 = 440.0 * std::pow (2.0, (note - 69) / 12.0);
    vantorel::test::Spectrum s (out, 0, 9600, 32768, sampleRate);
    const float fundamental = s.maxBetween (f0 - 20.0, f0 + 20.0);
    ASSERT_GT (fundamental, 0.0f);

    // Between the harmonics.
    float worst = 0.0f;
    // Searches the gaps between harmonics, staying 60 Hz clear of each, and leaves out what lies
    // below 40 Hz. For note 120 (8372 Hz) the gaps are 40 to 8312, 8432 to 16684 and 16804 to
    // 21600 Hz, where the last one is cut at 0.45 of the rate.
    for (int k = 1; (k - 1) * f0 < 0.45 * sampleRate; ++k)
    {
        const double from = std::max (40.0, (k - 1) * f0 + 60.0);
        const double to = std::min (k * f0 - 60.0, 0.45 * sampleRate);
        // The last gap is empty when a harmonic lies less than 60 Hz below the limit.
        if (to > from)
            worst = std::max (worst, s.maxBetween (from, to));
    }
    EXPECT_LT (vantorel::test::decibels (worst / fundamental), -55.0) << "note " << note;

    // Above the limit of the level.
    EXPECT_LT (vantorel::test::decibels (s.maxBetween (0.45 * sampleRate + 100.0, 0.5 * sampleRate - 10.0) /
                                         fundamental),
               -55.0)
        << "note " << note;
}

// The fundamentals are about 2093, 4186, 6272 and 8372 Hz. Below 21600 Hz they leave room for 10,
// 5, 3 and 2 partials, so the cases go from a fairly full saw to one that is nearly a sine.
INSTANTIATE_TEST_SUITE_P (Notes, VoiceBandLimit, ::testing::Values (96, 108, 115, 120));

//==============================================================================
TEST (VoiceRendering, RenderingAllocatesNothing)
{
    VoiceRig rig (16, sampleRate);
    rig.set ("osc1-unison", 0.45f);
    rig.set ("osc2-on", 1.0f);
    rig.set ("osc2-split", 0.5f);
    rig.set ("noise-on", 1.0f);
    rig.set ("noise-level", 0.3f);
    rig.set ("sub-level", 0.5f);
    rig.set ("osc1-morph-type", VoiceRig::choice (15, 19)); // "AM"
    rig.set ("osc1-morph-amount", 0.5f);

    // The block and the MIDI buffers are built before the guard exists, because their own
    // allocations would otherwise count against the rendering.
    juce::AudioBuffer<float> block (2, 256);
    juce::MidiBuffer midi;
    for (int k = 0; k < 8; ++k)
        midi.addEvent (juce::MidiMessage::noteOn (1, 48 + 3 * k, 0.8f), k * 20);
    midi.ensureSize (4096);
    juce::MidiBuffer offs, none;
    for (int k = 0; k < 8; ++k)
        offs.addEvent (juce::MidiMessage::noteOff (1, 48 + 3 * k), k * 10);

    vantorel::test::AllocationGuard::resetViolations();
    {
        // Watches until the end of this scope; the count is read after it, outside the guarded
        // stretch.
        vantorel::test::AllocationGuard guard;
        for (int b = 0; b < 40; ++b)
        {
            block.clear();
            // Block 0 starts eight notes, the last at sample 140, and block 20 releases them.
            // Starts, steady sound and releases are thus all rendered under the guard.
            const juce::MidiBuffer& events = b == 0 ? midi : (b == 20 ? offs : none);
            rig.synth.renderNextBlock (block, events, 0, 256);
        }
    }
    EXPECT_EQ (vantorel::test::AllocationGuard::violations(), 0);
}

TEST (VoiceRendering, ReportsSourcePeaksAndSplitBuffersReturnToThePool)
{
    VoiceRig rig (4, sampleRate);
    rig.set ("osc1-split", 0.6f);
    rig.set ("sub-level", 0.5f);

    const auto* sums = rig.engine.sourcePeakSums;
    ASSERT_NE (sums, nullptr);
    // Zeroed first, so that a peak found below comes from this render. The noise source is off and
    // must still read 0 afterwards.
    for (int s = 0; s < numSignalSources; ++s)
        rig.engine.sourcePeakSums[s].store (0.0f);

    rig.synth.noteOn (1, 60, 1.0f);
    rig.render (2048);
    EXPECT_GT (sums[sourceOsc1].load(), 0.0f);
    EXPECT_GT (sums[sourceSub].load(), 0.0f);
    EXPECT_EQ (sums[sourceNoise1].load(), 0.0f);
    EXPECT_EQ (rig.voices[0]->getSplitBuffersHeld(), 1);

    // Looks at the engine's own pool memory and flags instead of a copy, so the same view shows
    // the block claimed now and handed back after the voice has ended.
    VoicePoolView pool{rig.engine.largeVoicePool, rig.engine.largeVoicePoolFlags, numLargeVoiceBlocks,
                       largeVoiceBlockBytes};
    EXPECT_EQ (pool.countClaimed(), 1);

    rig.synth.noteOff (1, 60, 0.5f, true);
    // One second is enough for the release to run out, and with the end of the voice its split
    // buffer goes back to the pool.
    rig.render (48000);
    EXPECT_EQ (rig.synth.getNumActiveVoices(), 0);
    EXPECT_EQ (pool.countClaimed(), 0);
}

TEST (VoiceRendering, MonoHostBufferGetsTheMid)
{
    VoiceRig rig (4, sampleRate);
    // Panned off centre so that left and right differ; otherwise either channel alone would pass
    // for the mid.
    rig.set ("osc1-pan", 0.2f);
    rig.seedVoices (7);
    rig.synth.noteOn (1, 60, 1.0f);
    auto stereo = rig.render (4096, {}, 4096);

    VoiceRig monoRig (4, sampleRate);
    monoRig.set ("osc1-pan", 0.2f);
    // The same seed as the stereo rig, so both render the same voice and differ only in the number
    // of output channels.
    monoRig.seedVoices (7);
    monoRig.synth.noteOn (1, 60, 1.0f);
    juce::AudioBuffer<float> mono (1, 4096);
    mono.clear();
    monoRig.synth.renderNextBlock (mono, juce::MidiBuffer(), 0, 4096);

    // With left 0.2 and right 0.4 the mono sample must be 0.3, the mean and not the sum. Every
    // 37th sample is compared.
    for (int i = 0; i < 4096; i += 37)
        EXPECT_NEAR (mono.getSample (0, i), 0.5f * (stereo.getSample (0, i) + stereo.getSample (1, i)),
                     1.0e-6f);
}

//==============================================================================
namespace
{
// One route per list, each to a destination no voice stage reads, with the index the note
// engine builds.
struct OneRoutePerList
{
    CompiledModRoute tracker, lfo, envelope;
    // Index per list: the routes to destination d are the entries of order from start[d] up to,
    // but not including, start[d + 1]. That is why start needs one element more than there are
    // destinations.
    std::vector<std::int32_t> start[3], order[3];
    // Every destination is flagged, though just three have a route. This makes a voice read each
    // value itself instead of taking the ones shared for the render call.
    std::vector<std::uint8_t> active = std::vector<std::uint8_t> (numModDestinations, 1);
    VoiceModulationInputs modulation;
    VoiceLfoSettings lfos[numVoiceLfos]{};
    VoiceEngineInputs inputs;

    OneRoutePerList()
    {
        tracker.source = 0; // track1
        tracker.destination = modDestinationIndex ("fx-duck");
        tracker.amount = 1.0f;
        tracker.bipolar = 1;
        // Sources count within their own list: 1 here is the LFO set up in lfos[1], while an
        // envelope route names an envelope slot.
        lfo.source = 1; // lfo2
        lfo.destination = modDestinationIndex ("fx-feedback");
        lfo.amount = 0.5f;
        lfo.bipolar = 1;
        envelope.source = firstOscEnvelopeSlot; // env-osc1
        envelope.destination = modDestinationIndex ("eq-mid-freq");
        envelope.amount = 1.0f;

        // The lists and inputs point into this object's own members. It must stay in place while a
        // rig uses it, and a copy would still point at the original.
        const CompiledModRoute* routes[3] = {&tracker, &lfo, &envelope};
        VoiceRouteList* lists[3] = {&modulation.trackerRoutes, &modulation.lfoRoutes,
                                    &modulation.envelopeRoutes};
        for (int l = 0; l < 3; ++l)
        {
            start[l].assign (numModDestinations + 1, 0);
            // Entries up to the destination stay 0 and those above it become 1. For destination 5,
            // start[5] = 0 and start[6] = 1 give one route, while every other pair is equal and so
            // empty.
            for (int d = routes[l]->destination + 1; d <= numModDestinations; ++d)
                start[l][(size_t)d] = 1;
            order[l] = {0};
            *lists[l] = {routes[l], 1, start[l].data(), order[l].data()};
        }
        modulation.anyRoute = active.data();
        inputs.modulation = &modulation;
        inputs.voiceLfos = lfos;
    }
};
} // namespace

TEST (VoiceModulationSources, TrackersLfosAndEnvelopesReachTheirDestinations)
{
    OneRoutePerList routes;
    // Gives settings to the LFO the route reads; the others keep their zeroed ones, with which no
    // generator runs.
    routes.lfos[1] = {1, 480.0f, 1.0f, 1};

    VoiceRig rig (4, sampleRate, &routes.inputs);
    rig.set ("track1-source", VoiceRig::choice (1, 5)); // velocity
    rig.set ("track1-level", 1.0f);
    rig.synth.noteOn (1, 60, 0.25f);
    // 0.1 s, long enough for the oscillator envelope to reach the sustain that the last check of
    // this voice relies on.
    rig.render (4800);

    std::vector<float> values (1367, 0.0f);
    rig.synth.snapshotNewestVoice (values.data());

    // Velocity 0..1 maps to -1..1 through a bipolar tracker with no curve.
    EXPECT_FLOAT_EQ (values[(size_t)routes.tracker.destination], 2.0f * 0.25f - 1.0f);
    // The per-voice LFO runs with the settings handed to the voices: a held random value.
    auto* voice = rig.activeVoices().front();
    // The route amount of 0.5 scales an LFO between -1 and 1, hence the bound of 0.5 on the value
    // below.
    const auto lfoDestination = (size_t)routes.lfo.destination;
    EXPECT_NE (values[lfoDestination], 0.0f);
    EXPECT_FLOAT_EQ (values[lfoDestination], voice->sumVoiceLfoRoutes (routes.lfo.destination));
    EXPECT_LE (std::abs (values[lfoDestination]), 0.5f);
    // The oscillator envelope, in its sustain.
    EXPECT_NEAR (values[(size_t)routes.envelope.destination],
                 voice->getEnvelope (firstOscEnvelopeSlot).output, 1.0e-6f);
    EXPECT_GT (values[(size_t)routes.envelope.destination], 0.5f);

    // With the default settings no generator runs: the LFO route reads 0.
    OneRoutePerList idle;
    VoiceRig other (4, sampleRate, &idle.inputs);
    other.synth.noteOn (1, 60, 0.25f);
    other.render (4800);
    std::vector<float> quiet (1367, 0.0f);
    other.synth.snapshotNewestVoice (quiet.data());
    EXPECT_EQ (quiet[(size_t)idle.lfo.destination], 0.0f);
}

TEST (VoiceModulationSources, AnEnvelopeRouteModulatesTheLevelSampleBySample)
{
    // env-osc1 -> osc1-level, amount -1: level + (-envelope) with level 0.8 falls with the envelope.
    OneRoutePerList routes;
    // Amount 0 leaves both routes in their lists but takes away their effect, so the envelope
    // route alone separates the two rigs.
    routes.tracker.amount = routes.lfo.amount = 0.0f;
    routes.envelope.destination = modDestinationIndex ("osc1-level");
    routes.envelope.amount = -1.0f;
    // The destination was changed after the constructor had built the index, so the index must be
    // redone. It is rewritten in place because the route list holds a pointer to this storage.
    for (int d = 0; d <= numModDestinations; ++d)
        routes.start[2][(size_t)d] = d > routes.envelope.destination ? 1 : 0;

    VoiceRig plain (4, sampleRate), modulated (4, sampleRate, &routes.inputs);
    for (auto* rig : {&plain, &modulated})
    {
        rig->set ("osc1-wave", 0.0f);
        rig->set ("osc1-position", 0.0f);
        rig->seedVoices (3);
        rig->synth.noteOn (1, 81, 1.0f);
    }
    const auto a = plain.render (9600);
    const auto b = modulated.render (9600);

    // In the sustain (0.7): the level parameter 0.8 becomes 0.1.
    const float ratio = vantorel::test::peakOf (b, 0, 4800, 2400) / vantorel::test::peakOf (a, 0, 4800, 2400);
    // (0.8 - 0.7) / 0.8 = 0.125: the modulated note keeps an eighth of the plain one's level.
    EXPECT_NEAR (ratio, (0.8f - 0.7f) / 0.8f, 0.01f);
}

TEST (VoiceModulationSources, AModEnvelopeRunsWhileUsedAndHoldsWhileNot)
{
    // Mod envelope 1 in its attack, its use and its route switched between blocks: while used it
    // runs on, while not it stays where it stood, and a route sum reads the level it has got to.
    OneRoutePerList routes;
    routes.tracker.amount = routes.lfo.amount = 0.0f;
    // Source 0 of the envelope list is the first mod envelope, the same one that used[0] switches.
    routes.envelope.source = 0; // modenv1
    std::uint8_t used[8]{};
    routes.modulation.modEnvelopeUsed = used;
    used[0] = 1;

    VoiceRig rig (1, sampleRate, &routes.inputs);
    rig.set ("modenv1-attack", 0.434f); // 0.1 s: it moves in every block below
    rig.synth.noteOn (1, 60, 0.8f);
    // A reference to the live envelope, so it shows the new state after each render. The rig has a
    // single voice, which makes front() the one playing.
    const auto& envelope = rig.voices.front()->getEnvelope (0);
    std::vector<float> values (1367, 0.0f);

    struct Phase
    {
        const char* name;
        bool used, routed;
        int blocks;
    };
    // Use and route are switched separately, since an envelope can be in use without a route in
    // the list. Nine of the 14 blocks run it, 2304 samples or 48 ms, so it stays inside its 0.1 s
    // attack and must rise in each of them.
    const Phase phases[] = {
        {"used and routed", true, true, 3}, {"neither", false, false, 3}, {"used, no route", true, false, 3},
        {"neither again", false, false, 2}, {"used and routed again", true, true, 3},
    };
    for (const auto& phase : phases)
    {
        used[0] = phase.used ? 1 : 0;
        // A count of 0 turns the list off while its index stays as it is, ready for the phase that
        // turns it on again.
        routes.modulation.envelopeRoutes.count = phase.routed ? 1 : 0;
        for (int b = 0; b < phase.blocks; ++b)
        {
            // Taken just before the render, so that a held envelope can be required to keep
            // exactly the same output and segment.
            const float before = envelope.output;
            const int segment = envelope.segment;
            rig.render (256);
            if (phase.used)
                EXPECT_GT (envelope.output, before) << phase.name << ", block " << b;
            else
            {
                EXPECT_EQ (envelope.output, before) << phase.name << ", block " << b;
                EXPECT_EQ (envelope.segment, segment) << phase.name << ", block " << b;
            }
            if (phase.routed)
            {
                rig.synth.snapshotNewestVoice (values.data());
                EXPECT_FLOAT_EQ (values[(size_t)routes.envelope.destination], envelope.output)
                    << phase.name << ", block " << b;
            }
        }
    }
    EXPECT_LT (envelope.output, 1.0f); // still in the attack
}

TEST (VoiceFreezing, AFrozenFilterEnvelopeKeepsTheTimeOfOneThatTicks)
{
    // Filter 1 off freezes its envelope: it is only advanced, and skipped once it parks. It must
    // still release, start again and take settings read while it thawed, as the ticking one does.
    VoiceRig ticking (1, sampleRate), frozen (1, sampleRate);
    for (auto* rig : {&ticking, &frozen})
    {
        rig->set ("filter-attack", 0.434f); // 0.1 s
        rig->set ("filter-decay", 0.434f);
        rig->set ("filter-sustain", 0.5f);
        rig->set ("filter-release", 0.434f);
        rig->set ("osc1-amp-release", 0.4908f); // 0.2 s: the voice outlasts its filter envelope
    }
    frozen.set ("filter-on", 0.0f);

    const auto filterEnvelope = [] (VoiceRig& rig) -> const Envelope& {
        return rig.voices.front()->getEnvelope (firstFilterEnvelopeSlot);
    };
    // The segment must match exactly. The output gets a small tolerance, as one envelope is worked
    // out at every tick and the other is advanced over the stretch.
    const auto expectSame = [&] (const char* when) {
        const auto& a = filterEnvelope (ticking);
        const auto& b = filterEnvelope (frozen);
        EXPECT_EQ (a.segment, b.segment) << when;
        EXPECT_NEAR (a.output, b.output, 1.0e-5f) << when;
    };

    struct Step
    {
        const char* when;
        // A key of 0 means no such event in this step.
        int noteOn, noteOff, samples;
        bool idle;             // where the ticking envelope is after the step
        float sustain = -1.0f; // set before the step when >= 0: the frozen side thaws for its first block
    };
    // The lengths put each check inside the stage it names. 2048 samples are 43 ms of a 0.1 s
    // stage, and 19200 are 0.4 s, past both attack and decay. After the release, 2048 + 7200
    // samples make 193 ms: beyond the filter envelope's 0.1 s but just short of the 0.2 s that the
    // voice itself takes.
    const Step steps[] = {
        {"attack", 60, 0, 2048, false},
        {"parked in the sustain", 0, 0, 19200, false},
        {"releasing", 0, 60, 2048, false},
        {"idle after the release, the voice still sounding", 0, 0, 7200, true},
        {"the voice ended", 0, 0, 48000, true},
        {"the next note's attack", 62, 0, 2048, false},
        {"the next note's sustain", 0, 0, 19200, false},
        {"a new sustain read while thawed", 0, 0, 4800, false, 0.2f},
    };
    for (const auto& step : steps)
    {
        for (auto* rig : {&ticking, &frozen})
        {
            if (step.noteOn > 0)
                rig->synth.noteOn (1, step.noteOn, 0.8f);
            if (step.noteOff > 0)
                rig->synth.noteOff (1, step.noteOff, 0.5f, true);
            if (step.sustain >= 0.0f)
                rig->set ("filter-sustain", step.sustain);
        }
        int samples = step.samples;
        // Switches the frozen filter on for 256 samples so that it reads the new sustain, then off
        // again. Both rigs render that piece and it is taken off the step, which keeps their
        // clocks level.
        if (step.sustain >= 0.0f)
        {
            frozen.set ("filter-on", 1.0f);
            ticking.render (256);
            frozen.render (256);
            frozen.set ("filter-on", 0.0f);
            samples -= 256;
        }
        ticking.render (samples);
        frozen.render (samples);
        expectSame (step.when);
        // A negative segment marks an idle envelope. Checking the ticking side against the table
        // shows that the step really reached the stage it was written for.
        EXPECT_EQ (filterEnvelope (ticking).segment < 0, step.idle) << step.when;
    }
}

TEST (VoiceFreezing, AFilterSwitchedOffMidNoteLetsTheVoiceEnd)
{
    // The switched-off filter's node keeps the peak it had: it must not hold the voice forever.
    VoiceRig rig (1, sampleRate);
    rig.set ("osc1-amp-release", 0.4908f); // 0.2 s
    rig.synth.noteOn (1, 60, 0.8f);
    rig.render (4800);
    rig.set ("filter-on", 0.0f);
    // Renders with the filter already off but the key still down, so the switch takes effect
    // before the release begins.
    rig.render (512);
    rig.synth.noteOff (1, 60, 0.5f, true);
    // Three seconds leave ample time beyond the 0.2 s release, so a voice still active afterwards
    // is being held by something other than its tail.
    rig.render (3 * 48000);
    EXPECT_FALSE (rig.voices.front()->isVoiceActive());
}

//==============================================================================
// The oscillators' sub-sample limit and hard sync are read once per render call: a change
// between calls must reach the next call, whether the voices share their block values or a
// voice with routes of its own reads them.
TEST (VoiceOscillatorSettings, AChangeBetweenRenderCallsReachesTheNextCall)
{
    struct Case
    {
        const char* name;
        const char* id;
        float before, after;
        // Settings that make the tested one audible, applied before the first render call and the
        // same in both runs.
        std::vector<std::pair<const char*, float>> patch;
    };
    const Case cases[] = {
        {"morph quality", "morph-quality", 0.0f, 1.0f,
         {{"osc1-morph-type", VoiceRig::choice (15, 19)}, {"osc1-morph-amount", 0.9f}}}, // "AM"
        {"hard sync on", "osc2-hard-sync", 0.0f, 1.0f, {{"osc2-on", 1.0f}, {"osc2-pitch", 0.56f}}},
        {"hard sync off", "osc2-hard-sync", 1.0f, 0.0f, {{"osc2-on", 1.0f}, {"osc2-pitch", 0.56f}}},
    };

    const OneRoutePerList routes; // none of them on an oscillator

    for (const auto& c : cases)
        for (const bool ownRoutes : {false, true})
        {
            // Names the case and the kind of voice in a failure message, as the assertion sits in
            // a nested loop.
            SCOPED_TRACE (std::string (c.name) + (ownRoutes ? ", own routes" : ", shared values"));
            // The second render call of a note whose setting is second from that call on.
            const auto secondCall = [&] (float second)
            {
                VoiceRig rig (4, sampleRate, ownRoutes ? &routes.inputs : nullptr);
                for (const auto& [id, value] : c.patch)
                    rig.set (id, value);
                rig.set (c.id, c.before);
                // Both runs take the same seed and play the same first call, so a difference in
                // the second can come only from the changed setting.
                rig.seedVoices (5);
                rig.synth.noteOn (1, 96, 1.0f);
                rig.render (256);
                rig.set (c.id, second);
                return rig.render (256);
            };
            // The setting written again with its old value, as the reference for the run that
            // changes it.
            const auto kept = secondCall (c.before);
            const auto changed = secondCall (c.after);

            bool differs = false;
            for (int i = 0; i < 256; ++i)
                differs = differs || kept.getSample (0, i) != changed.getSample (0, i);
            EXPECT_TRUE (differs);
        }
}

//==============================================================================
// The oscillators' pre-filter, pan, position and morph values are read once per render call for
// the voices without routes of their own: several such voices must sound as a voice with routes
// of its own sounds, which reads each value itself, also after a change between calls.
TEST (VoiceOscillatorSettings, SharedStageValuesSoundAsAVoiceReadingItsOwn)
{
    struct Case
    {
        const char* name;
        // first is set before the notes start; second is set between the two render calls and must
        // take effect in the later one.
        std::vector<std::pair<const char*, float>> first, second;
    };
    const Case cases[] = {
        {"pre-filter", {{"osc1-filter-mix", 0.8f}, {"osc1-filter-cutoff", 0.3f}}, {{"osc1-filter-cutoff", 0.5f}}},
        {"pan", {{"osc1-pan", 0.1f}}, {{"osc1-pan", 0.9f}}},
        {"position", {{"osc1-wave", 0.6f}, {"osc1-position", 0.2f}}, {{"osc1-position", 0.7f}}},
        {"morph rate and width",
         {{"osc1-morph-type", VoiceRig::choice (15, 19)}, {"osc1-morph-amount", 0.9f}, {"osc1-morph-rate", 0.3f},
          {"osc1-morph-width", 0.6f}}, // "AM"
         {{"osc1-morph-rate", 0.5f}, {"osc1-morph-width", 0.2f}}},
    };

    const OneRoutePerList routes; // none of them on an oscillator
    // No route anywhere: every voice takes the values read for the call.
    struct NoRoutes
    {
        std::vector<std::uint8_t> active = std::vector<std::uint8_t> (numModDestinations, 0);
        VoiceModulationInputs modulation;
        VoiceLfoSettings lfos[numVoiceLfos]{};
        VoiceEngineInputs inputs;
        NoRoutes()
        {
            // With every flag at 0 no destination counts as routed, which is the condition for
            // using the shared values.
            modulation.anyRoute = active.data();
            inputs.modulation = &modulation;
            inputs.voiceLfos = lfos;
        }
    } const none;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto render = [&] (bool ownRoutes, bool withCase)
        {
            VoiceRig rig (4, sampleRate, ownRoutes ? &routes.inputs : &none.inputs);
            if (withCase)
                for (const auto& [id, value] : c.first)
                    rig.set (id, value);
            rig.seedVoices (5);
            // Three notes at once, since sharing matters when several voices take the same values
            // in one call.
            for (const int note : {48, 55, 64})
                rig.synth.noteOn (1, note, 0.8f);
            auto out = rig.render (512);
            if (withCase)
                for (const auto& [id, value] : c.second)
                    rig.set (id, value);
            // Replaces the samples of the first call, so what is returned and compared is the
            // sound after the change.
            out.makeCopyOf (rig.render (512));
            return out;
        };
        const auto shared = render (false, true);
        const auto own = render (true, true);
        const auto plain = render (false, false);

        // The shared and own renders must agree bit for bit, without a tolerance. The plain
        // render, made without the case's settings, shows that these alter the sound; settings
        // with no effect would agree trivially.
        bool same = true, matters = false;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < shared.getNumSamples(); ++i)
            {
                same = same && shared.getSample (ch, i) == own.getSample (ch, i);
                matters = matters || shared.getSample (ch, i) != plain.getSample (ch, i);
            }
        EXPECT_TRUE (same);
        EXPECT_TRUE (matters); // the settings are heard at all
    }
}
