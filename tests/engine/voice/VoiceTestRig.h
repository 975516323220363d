#pragma once

#include "engine/voice/ParameterValueCache.h"
#include "engine/voice/VantorelSound.h"
#include "engine/voice/VantorelSynthesiser.h"
#include "engine/voice/VantorelVoice.h"
#include "engine/voice/VoiceMemoryPools.h"
#include "engine/wavetables/WavetableBank.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <memory>
#include <vector>

// A real synthesiser with real voices on an engine state bound to a real parameter state: the
// processor's own binding supplies every parameter pointer; the rig adds the value cache and
// the voice pools the voices draw from.

namespace vantorel::test
{
// The processor's parameter state and its binding of the engine state, kept apart from the
// voice headers (see VoiceTestRig.cpp).
class BoundEngine
{
public:
    static std::unique_ptr<BoundEngine> create();
    virtual ~BoundEngine() = default;

    virtual const EngineState& engineState() const = 0;
    virtual juce::AudioProcessorValueTreeState& parameters() = 0;
    virtual int waveIndex (int oscillator) const = 0;
    // Compiles the graph into the route plans and makes it the one the voices render along.
    virtual void useGraph (const Graph& graph) = 0;
};

class VoiceRig
{
public:
    explicit VoiceRig (int numVoices = 16, double sampleRate = 48000.0,
                       const VoiceEngineInputs* inputs = nullptr)
        : rate (sampleRate)
    {
        engine = processor->engineState();
        engine.valueCache = &cache;
        engine.largeVoicePool = pools.largeMemory();
        engine.largeVoicePoolFlags = pools.largeFlags();
        engine.smallVoicePool = pools.smallMemory();
        engine.smallVoicePoolFlags = pools.smallFlags();
        engine.pathCounts = &counts;

        for (int w = 0; w < 3; ++w)
            WavetableBank::instance().getOrBuild (processor->waveIndex (w));

        synth.addSound (new VantorelSound());
        for (int i = 0; i < numVoices; ++i)
            voices.push_back (
                static_cast<VantorelVoice*> (synth.addVoice (new VantorelVoice (&engine, inputs))));
        synth.setCurrentPlaybackSampleRate (sampleRate);
        synth.setVoiceCap (std::min (numVoices, 128));
    }

    void set (const juce::String& id, float normalised)
    {
        auto* p = processor->parameters().getParameter (id);
        jassert (p != nullptr);
        p->setValueNotifyingHost (normalised);
        if (id.endsWith ("-wave"))
            for (int w = 0; w < 3; ++w)
                WavetableBank::instance().getOrBuild (processor->waveIndex (w));
    }

    // The normalised value that selects entry index of a choice of count entries.
    static float choice (int index, int count) { return ((float)index + 0.5f) / (float)count; }

    float value (const char* id) { return processor->parameters().getRawParameterValue (id)->load(); }

    void seedVoices (std::int64_t seed)
    {
        for (size_t i = 0; i < voices.size(); ++i)
            voices[i]->setRandomSeeds (seed + (std::int64_t)i * 7919);
    }

    // Renders numSamples in host blocks, playing the MIDI at its sample positions.
    juce::AudioBuffer<float> render (int numSamples, const juce::MidiBuffer& midi = {}, int blockSize = 256)
    {
        juce::AudioBuffer<float> out (2, numSamples);
        out.clear();
        for (int start = 0; start < numSamples; start += blockSize)
        {
            const int n = std::min (blockSize, numSamples - start);
            juce::AudioBuffer<float> block (out.getArrayOfWritePointers(), 2, start, n);
            juce::MidiBuffer blockMidi;
            for (const auto m : midi)
                if (m.samplePosition >= start && m.samplePosition < start + n)
                    blockMidi.addEvent (m.getMessage(), m.samplePosition - start);
            synth.renderNextBlock (block, blockMidi, 0, n);
        }
        return out;
    }

    std::vector<VantorelVoice*> activeVoices() const
    {
        std::vector<VantorelVoice*> result;
        for (auto* v : voices)
            if (v->isVoiceActive())
                result.push_back (v);
        return result;
    }

    // Keys of the active voices that are not fading, ascending.
    std::vector<int> soundingKeys() const
    {
        std::vector<int> keys;
        for (auto* v : voices)
            if (v->isVoiceActive() && !v->isFading())
                keys.push_back (v->getCurrentlyPlayingNote());
        std::sort (keys.begin(), keys.end());
        return keys;
    }

    std::vector<int> fadingKeys() const
    {
        std::vector<int> keys;
        for (auto* v : voices)
            if (v->isVoiceActive() && v->isFading())
                keys.push_back (v->getCurrentlyPlayingNote());
        std::sort (keys.begin(), keys.end());
        return keys;
    }

    double rate;
    juce::ScopedJuceInitialiser_GUI juceInit;
    std::unique_ptr<BoundEngine> processor = BoundEngine::create();
    EngineState engine; // engine.paths: the render paths the voices take (all on)
    VoicePathCounts counts;
    ParameterValueCache cache;
    VoiceMemoryPools pools;
    VantorelSynthesiser synth;
    std::vector<VantorelVoice*> voices;
};

//==============================================================================
// Signal measurements.

inline float peakOf (const juce::AudioBuffer<float>& b, int channel, int start, int length)
{
    float p = 0.0f;
    for (int i = start; i < start + length; ++i)
        p = std::max (p, std::abs (b.getSample (channel, i)));
    return p;
}

inline float rmsOf (const juce::AudioBuffer<float>& b, int channel, int start, int length)
{
    double sum = 0.0;
    for (int i = start; i < start + length; ++i)
        sum += (double)b.getSample (channel, i) * b.getSample (channel, i);
    return (float)std::sqrt (sum / std::max (1, length));
}

inline double decibels (double ratio)
{
    return 20.0 * std::log10 (ratio);
}

// Magnitude spectrum (Blackman-Harris window, zero-padded to 2^order) of one channel's stretch.
struct Spectrum
{
    std::vector<float> magnitude;
    double binHz = 0.0;

    Spectrum (const juce::AudioBuffer<float>& b, int channel, int start, int length, double sampleRate,
              int order = 16)
    {
        const int size = 1 << order;
        std::vector<float> data ((size_t)size * 2, 0.0f);
        const int n = std::min (length, size);
        for (int i = 0; i < n; ++i)
        {
            const double x = (double)i / (double)(n - 1);
            const double w = 0.35875 - 0.48829 * std::cos (2.0 * juce::MathConstants<double>::pi * x) +
                             0.14128 * std::cos (4.0 * juce::MathConstants<double>::pi * x) -
                             0.01168 * std::cos (6.0 * juce::MathConstants<double>::pi * x);
            data[(size_t)i] = b.getSample (channel, start + i) * (float)w;
        }
        juce::dsp::FFT fft (order);
        fft.performFrequencyOnlyForwardTransform (data.data());
        magnitude.assign (data.begin(), data.begin() + size / 2);
        binHz = sampleRate / size;
    }

    // The frequency of the strongest component between lo and hi Hz, refined by a parabola
    // through the log magnitudes around the peak bin.
    double peakFrequency (double lo, double hi) const
    {
        const int a = std::max (1, (int)(lo / binHz));
        const int b = std::min ((int)magnitude.size() - 2, (int)(hi / binHz));
        int best = a;
        for (int i = a; i <= b; ++i)
            if (magnitude[(size_t)i] > magnitude[(size_t)best])
                best = i;
        const double l = std::log (magnitude[(size_t)best - 1] + 1e-30);
        const double c = std::log (magnitude[(size_t)best] + 1e-30);
        const double r = std::log (magnitude[(size_t)best + 1] + 1e-30);
        const double denominator = l - 2.0 * c + r;
        const double shift = denominator != 0.0 ? 0.5 * (l - r) / denominator : 0.0;
        return ((double)best + shift) * binHz;
    }

    float maxBetween (double lo, double hi) const
    {
        float m = 0.0f;
        for (int i = std::max (0, (int)(lo / binHz));
             i <= std::min ((int)magnitude.size() - 1, (int)(hi / binHz)); ++i)
            m = std::max (m, magnitude[(size_t)i]);
        return m;
    }
};

inline double cents (double measured, double expected)
{
    return 1200.0 * std::log2 (measured / expected);
}
} // namespace vantorel::test
