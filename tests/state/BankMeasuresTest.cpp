#include "bankgen/BankAudition.h"
#include "bankgen/BankMeasures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

// The bank's self-check reads these figures from rendered takes; each is tried on signals whose
// answer is known, so that a sign, a channel or a normalisation mistake shows.

namespace
{
namespace audition = vantorel::bankaudition;

constexpr int seconds = 2;
const int length = (int)audition::sampleRate * seconds;

// Two channels, each sample from left (i) and right (i).
juce::AudioBuffer<float> make (const std::function<float (int)>& left, const std::function<float (int)>& right)
{
    juce::AudioBuffer<float> b (2, length);
    for (int i = 0; i < length; ++i)
    {
        b.setSample (0, i, left (i));
        b.setSample (1, i, right (i));
    }
    return b;
}

double audioRate() { return audition::sampleRate; }

float sine (float hz, int i, float gain = 0.25f)
{
    return gain * std::sin (2.0f * juce::MathConstants<float>::pi * hz * (float)i / (float)audition::sampleRate);
}

float noise (int i, unsigned salt)
{
    auto h = (unsigned)i * 2654435761u ^ salt * 40503u;
    h ^= h >> 15, h *= 2246822519u, h ^= h >> 13;
    return 0.25f * ((float)(h % 20001u) / 10000.0f - 1.0f);
}

TEST (BankMeasures, StereoFiguresReadTheImage)
{
    const auto mono = make ([] (int i) { return sine (60, i) + sine (1000, i); }, [] (int i) { return sine (60, i) + sine (1000, i); });
    const auto inverted = make ([] (int i) { return sine (60, i); }, [] (int i) { return -sine (60, i); });
    const auto independent = make ([] (int i) { return noise (i, 1); }, [] (int i) { return noise (i, 2); });
    const auto highOnly = make ([] (int i) { return sine (5000, i); }, [] (int i) { return -sine (5000, i) * 0.5f; });
    const auto leftOnly = make ([] (int i) { return sine (440, i); }, [] (int) { return 0.0f; });

    struct Case
    {
        const char* what;
        const juce::AudioBuffer<float>* take;
        float monoLoss, correlation, sideToMid, tolerance;
    };
    const Case cases[] = {
        {"mono", &mono, 0.0f, 1.0f, -100.0f, 0.1f},
        {"inverted low band", &inverted, 100.0f, -1.0f, 100.0f, -1.0f},
        {"independent noise", &independent, 3.0f, 0.0f, 0.0f, 0.5f},
        // Nothing below 150 Hz: nothing there for a mono sum to lose.
        {"no low band", &highOnly, 100.0f, 1.0f, 100.0f, -1.0f},
        // Half its power lands in the sum; nothing on the other side to correlate with.
        {"one side", &leftOnly, 3.0f, 0.0f, 0.0f, 0.5f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const float loss = audition::monoLoss (*c.take), corr = audition::lowCorrelation (*c.take);
        const float side = audition::sideToMid (*c.take);
        if (c.tolerance > 0.0f)
        {
            EXPECT_NEAR (loss, c.monoLoss, c.tolerance);
            EXPECT_NEAR (corr, c.correlation, 0.1f);
            EXPECT_NEAR (side, c.sideToMid, c.sideToMid < -99.0f ? 0.1f : 1.0f);
        }
        else
            EXPECT_NEAR (corr, c.correlation, 0.05f);
    }
    EXPECT_GT (audition::monoLoss (inverted), 20.0f);
}

TEST (BankMeasures, SpectrumSharesPlaceTheEnergy)
{
    struct Case
    {
        float hz;
        float below200, above1k, above5k, above10k;
    };
    const Case cases[] = {{100, 1, 0, 0, 0}, {2000, 0, 1, 0, 0}, {7000, 0, 1, 1, 0}, {12000, 0, 1, 1, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.hz);
        const auto take = make ([&] (int i) { return sine (c.hz, i); }, [&] (int i) { return sine (c.hz, i); });
        const auto s = audition::spectrumShares (take);
        EXPECT_NEAR (s.centroidHz, c.hz, 0.03f * c.hz);
        EXPECT_NEAR (s.below200, c.below200, 0.02f);
        EXPECT_NEAR (s.above1k, c.above1k, 0.02f);
        EXPECT_NEAR (s.above5k, c.above5k, 0.02f);
        EXPECT_NEAR (s.above10k, c.above10k, 0.02f);
        EXPECT_NEAR (std::log2 (s.loudestBandHz / c.hz), 0.0f, 0.2f);
    }
}

TEST (BankMeasures, DistancesTellLevelColourAndPlaceApart)
{
    const auto base = make ([] (int i) { return sine (220, i) + sine (440, i, 0.1f); }, [] (int i) { return sine (220, i) + sine (440, i, 0.1f); });
    const auto louder = make ([] (int i) { return 1.4125f * (sine (220, i) + sine (440, i, 0.1f)); },
                              [] (int i) { return 1.4125f * (sine (220, i) + sine (440, i, 0.1f)); });
    const auto brighter = make ([] (int i) { return sine (220, i) + sine (440, i, 0.1f) + sine (3000, i, 0.1f); },
                                [] (int i) { return sine (220, i) + sine (440, i, 0.1f) + sine (3000, i, 0.1f); });
    const auto left = make ([] (int i) { return sine (220, i); }, [] (int) { return 0.0f; });
    const auto right = make ([] (int) { return 0.0f; }, [] (int i) { return sine (220, i); });

    EXPECT_FLOAT_EQ (audition::frameDistance (base, base), 0.0f);
    EXPECT_FLOAT_EQ (audition::colourDistance (base, base), 0.0f);
    // +3 dB everywhere: a change of level, not of colour.
    EXPECT_NEAR (audition::frameDistance (base, louder), 3.0f, 0.3f);
    EXPECT_LT (audition::colourDistance (base, louder), 0.2f);
    EXPECT_GT (audition::colourDistance (base, brighter), 1.0f);
    EXPECT_GT (audition::frameDistance (base, brighter), 1.0f);
    // The same sound moved from one side to the other is a change even though the sum is equal.
    EXPECT_GT (audition::frameDistance (left, right), 10.0f);

    // A vibrato of a semitone either way at 5.5 Hz, on a tone with harmonics: the frames follow it.
    const auto tone = [] (bool vibrato) {
        std::vector<float> x ((size_t)length);
        double phase = 0.0;
        for (int i = 0; i < length; ++i)
        {
            const double t = (double)i / audioRate();
            const double hz = 330.0 * (vibrato ? std::pow (2.0, std::sin (2.0 * juce::MathConstants<double>::pi * 5.5 * t) / 12.0) : 1.0);
            phase += hz / audioRate();
            float v = 0.0f;
            for (int h = 1; h <= 8; ++h)
                v += 0.1f / (float)h * (float)std::sin (2.0 * juce::MathConstants<double>::pi * h * phase);
            x[(size_t)i] = v;
        }
        return make ([x] (int i) { return x[(size_t)i]; }, [x] (int i) { return x[(size_t)i]; });
    };
    EXPECT_GT (audition::frameDistance (tone (false), tone (true)), 1.5f);
}

TEST (BankMeasures, HeldDriftAndCeilingShare)
{
    // A tone fading by 12 dB over the take, and one steady near full scale.
    const auto fading = make ([] (int i) { return sine (300, i) * std::pow (10.0f, -0.6f * (float)i / (float)length); },
                              [] (int i) { return sine (300, i) * std::pow (10.0f, -0.6f * (float)i / (float)length); });
    EXPECT_NEAR (audition::heldDrift (fading, 0.0, seconds), -12.0f * (seconds - 0.4f) / seconds, 1.0f);
    const auto steady = make ([] (int i) { return sine (300, i, 0.5f); }, [] (int i) { return sine (300, i, 0.5f); });
    EXPECT_NEAR (audition::heldDrift (steady, 0.0, seconds), 0.0f, 0.1f);

    EXPECT_FLOAT_EQ (audition::shareNearCeiling (steady, 1.0f, 0.5f), 0.0f);
    // A sine spends about a fifth of its time within 0.5 dB of its peak.
    const float share = audition::shareNearCeiling (steady, 0.5f, 0.5f);
    EXPECT_GT (share, 0.15f);
    EXPECT_LT (share, 0.3f);
}
} // namespace
