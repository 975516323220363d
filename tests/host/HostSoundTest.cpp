/*
 * Loads the built VST3 bundle, renders single notes offline and turns them into numbers: frequency
 * from zero crossings and loudness from RMS. A test makes a Hosted, sets parameters, calls note
 * and measures windows of the samples it returns. note places its events on a time line that
 * starts with the render, and render cuts that line into blocks. Measuring windows count from the
 * start of the render too, which is 0.05 s before the note.
 */
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <functional>
#include <vector>

// What a host hears of the built bundle: pitch, velocity, level and the amplitude envelope of
// the init sound at the plug-in's main output.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int ownParameterCount = 1767;

// Owns one prepared plug-in. If loading fails the constructor leaves instance null, and set,
// setText, render and note all use it unchecked, so ask isLoaded first.
class Hosted
{
public:
    Hosted()
    {
        format.findAllTypesForFile (types, juce::File (VANTOREL_VST3_BUNDLE).getFullPathName());
        if (types.size() != 1)
            return;
        juce::String error;
        instance = format.createInstanceFromDescription (*types[0], sampleRate, blockSize, error);
        if (instance == nullptr)
            return;
        instance->setNonRealtime (true); // wavetables are built in the block
        instance->prepareToPlay (sampleRate, blockSize);
    }

    ~Hosted()
    {
        if (instance != nullptr)
            instance->releaseResources();
    }

    bool isLoaded() const { return instance != nullptr; }

    // Searches the plug-in's own parameters by name, and the first match wins. An unknown id marks
    // the test as failed but lets it run on, with the parameter unchanged.
    void set (const juce::String& id, float normalised)
    {
        for (int i = 0; i < ownParameterCount; ++i)
            if (auto* p = instance->getParameters()[i]; p->getName (1024) == id)
            {
                p->setValueNotifyingHost (normalised);
                return;
            }
        ADD_FAILURE() << "no parameter " << id;
    }

    // The normalised value the parameter gives for a typed text.
    void setText (const juce::String& id, const juce::String& text)
    {
        for (int i = 0; i < ownParameterCount; ++i)
            if (auto* p = instance->getParameters()[i]; p->getName (1024) == id)
            {
                // The plug-in's own text reader does the conversion, so a case can say "+12 st"
                // without knowing the parameter's range.
                p->setValueNotifyingHost (p->getValueForText (text));
                return;
            }
        ADD_FAILURE() << "no parameter " << id;
    }

    // Renders the main output's left channel; MIDI events are given in samples from the start.
    std::vector<float> render (double seconds, const juce::MidiBuffer& events)
    {
        const int total = (int)(seconds * sampleRate);
        std::vector<float> out;
        juce::AudioBuffer<float> buffer (2, blockSize);
        // Whole blocks are rendered and the surplus is cut off at the end: 31200 samples take 61
        // blocks, or 31232 samples.
        for (int start = 0; start < total; start += blockSize)
        {
            buffer.clear();
            juce::MidiBuffer block;
            // Each event goes into the one block that contains it, with its position counted from
            // that block's start: sample 2400 lands in the block at 2048, at offset 352.
            for (const auto m : events)
                if (m.samplePosition >= start && m.samplePosition < start + blockSize)
                    block.addEvent (m.getMessage(), m.samplePosition - start);
            instance->processBlock (buffer, block);
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
        }
        out.resize ((size_t)total);
        return out;
    }

    // One note from 0.05 s on (after a block that takes the parameter changes).
    std::vector<float> note (int key, int velocity, double seconds, double releaseAt = -1.0,
                             int wheel = 8192)
    {
        juce::MidiBuffer midi;
        const int at = (int)(0.05 * sampleRate);
        // The wheel moves one sample before the note, so the note starts at its bent pitch. 8192
        // is the centre.
        midi.addEvent (juce::MidiMessage::pitchWheel (1, wheel), at - 1);
        midi.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8)velocity), at);
        // releaseAt counts from the note-on, not from the start of the render. The default of -1
        // sends no note-off, and the note is held to the end.
        if (releaseAt > 0.0)
            midi.addEvent (juce::MidiMessage::noteOff (1, key), at + (int)(releaseAt * sampleRate));
        return render (seconds + 0.05, midi);
    }

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};

// Frequency from rising zero crossings, interpolated between samples.
double pitchOf (const std::vector<float>& x, double fromSeconds, double toSeconds)
{
    // The end is held to the length of the signal. The signal must rise through zero once per
    // cycle, or the result is a multiple of the pitch.
    const auto from = (size_t)(fromSeconds * sampleRate), to = std::min (x.size(), (size_t)(toSeconds * sampleRate));
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t i = from + 1; i < to; ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            // A straight line between the two samples gives the crossing: from -0.25 to 0.75 it
            // lies 0.25 of a sample after the first.
            const double t = (double)(i - 1) + x[i - 1] / (double)(x[i - 1] - x[i]);
            first = first < 0.0 ? t : first;
            last = t;
            ++crossings;
        }
    // Fewer than three crossings count as no pitch, which also avoids dividing by a zero span.
    // Below, n crossings enclose n - 1 cycles.
    if (crossings < 3)
        return 0.0;
    return (crossings - 1) * sampleRate / (last - first);
}

double rmsOf (const std::vector<float>& x, double fromSeconds, double lengthSeconds)
{
    const auto from = (size_t)(fromSeconds * sampleRate);
    const auto to = std::min (x.size(), from + (size_t)(lengthSeconds * sampleRate));
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += (double)x[i] * x[i];
    // The lower bound of 1 makes an empty window give 0 instead of 0 / 0.
    return std::sqrt (sum / (double)std::max<size_t> (1, to - from));
}

double decibels (double ratio)
{
    return 20.0 * std::log10 (ratio);
}

struct PitchCase
{
    const char* name;
    int key;
    // May be empty, in which case the note plays with the default parameters.
    std::function<void (Hosted&)> setUp;
    int wheel;
    double hertz;
};

class HostedPitch : public ::testing::TestWithParam<PitchCase>
{
};

TEST_P (HostedPitch, NotesSoundAtTheirPitch)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    Hosted host;
    ASSERT_TRUE (host.isLoaded());
    const auto& c = GetParam();
    if (c.setUp)
        c.setUp (host);
    // The window starts 0.25 s after the note-on, clear of the onset. The tolerance of 0.2 % is
    // about 3.5 cents.
    const auto out = host.note (c.key, 127, 0.6, -1.0, c.wheel);
    EXPECT_NEAR (pitchOf (out, 0.3, 0.65), c.hertz, c.hertz * 0.002);
}

INSTANTIATE_TEST_SUITE_P (
    Cases, HostedPitch,
    ::testing::Values (
        PitchCase{"note69", 69, nullptr, 8192, 440.0}, PitchCase{"note57", 57, nullptr, 8192, 220.0},
        PitchCase{"semitonesUpAnOctave", 69, [] (Hosted& h) { h.setText ("semitones", "+12 st"); }, 8192, 880.0},
        PitchCase{"fixedPitchAnyKey", 50, [] (Hosted& h) { h.set ("osc1-fixed", 1.0f); }, 8192, 440.0},
        PitchCase{"wheelAtTheTop", 69, nullptr, 16383, 493.9}),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST (HostedLevels, VelocityAndMasterLevelFollowTheirLaws)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    double full = 0.0, soft = 0.0, half = 0.0;
    {
        // Each measurement loads a fresh plug-in, so no voice or parameter of one reaches the
        // next.
        Hosted host;
        ASSERT_TRUE (host.isLoaded());
        host.set ("level", 1.0f);
        full = rmsOf (host.note (69, 127, 0.6), 0.3, 0.3);
    }
    {
        Hosted host;
        host.set ("level", 1.0f);
        soft = rmsOf (host.note (69, 64, 0.6), 0.3, 0.3);
    }
    {
        Hosted host;
        host.set ("level", 0.5f);
        half = rmsOf (host.note (69, 127, 0.6), 0.3, 0.3);
    }
    // Rules out silence first, because the ratios below divide by this value.
    ASSERT_GT (full, 1.0e-3);
    // Velocity acts linearly: 64 / 127 = 0.504, or -5.95 dB. The level acts as a square: 0.5 gives
    // 0.25, or -12.04 dB.
    EXPECT_NEAR (decibels (soft / full), -5.95, 0.1);
    EXPECT_NEAR (decibels (half / full), -12.04, 0.1);
}

TEST (HostedEnvelope, RisesSettlesAtItsSustainAndReleases)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    Hosted host;
    ASSERT_TRUE (host.isLoaded());
    // 100 ms linear attack, 200 ms release, no decay: the sustain level is held.
    host.set ("osc1-amp-attack", 0.434f);
    host.set ("osc1-amp-decay", 0.0f);
    host.set ("osc1-amp-sustain", 0.5f);
    host.set ("osc1-amp-release", 0.4908f);
    const auto out = host.note (69, 127, 1.2, 0.6);

    // Four cycles of the 440 Hz note, about 9.1 ms. Windows of whole cycles keep the RMS
    // independent of the phase at which they start.
    const double period = 4.0 / 440.0;
    // Taken 0.4 to 0.5 s after the note-on, between the end of the attack at 0.1 s and the release
    // at 0.6 s.
    const double plateau = rmsOf (out, 0.05 + 0.4, 0.1);
    ASSERT_GT (plateau, 1.0e-3);
    // The attack rises linearly to the peak (twice the sustain) before the sustain holds.
    EXPECT_NEAR (rmsOf (out, 0.05 + 0.025 - period / 2, period) / plateau, 0.5, 0.06) << "a quarter into the attack";
    // After 75 ms the attack stands at 0.75 of the peak, which is 0.75 / 0.5 = 1.5 times the
    // plateau.
    EXPECT_NEAR (rmsOf (out, 0.05 + 0.075 - period / 2, period) / plateau, 1.5, 0.08) << "three quarters in";
    EXPECT_NEAR (rmsOf (out, 0.05 + 0.6 + 0.1 - period / 2, period) / plateau, 0.5, 0.06)
        << "half way through the release";
    // Starts 50 ms after the 200 ms release has ended, where at most a thousandth of the plateau
    // (-60 dB) may remain.
    EXPECT_LT (rmsOf (out, 0.05 + 0.6 + 0.25, 0.2), plateau * 1.0e-3);

    // The sustain level sets the plateau.
    Hosted full;
    full.set ("osc1-amp-attack", 0.434f);
    full.set ("osc1-amp-decay", 0.0f);
    full.set ("osc1-amp-sustain", 1.0f);
    const auto loud = full.note (69, 127, 0.6);
    // Sustain 0.5 against 1.0 is half the amplitude: 20 * log10 (0.5) = -6.02 dB.
    EXPECT_NEAR (decibels (plateau / rmsOf (loud, 0.05 + 0.4, 0.1)), -6.02, 0.2);
}
} // namespace
