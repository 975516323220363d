#include "engine/voice/NoiseGates.h"
#include "engine/voice/VoiceStageHelpers.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <cstring>
#include <limits>
#include <vector>

namespace vantorel
{
namespace
{
// The gates, their peak and count as the separate passes give them: the product sample by
// sample, peakMagnitude over the gates, the count of those above the gate.
struct Reference
{
    std::vector<float> gate;
    float peak = 0.0f;
    int count = 0;
};

Reference separatePasses (const std::vector<float>& env, const std::vector<float>& level, bool levelMoves,
                          const std::vector<float>& amount, bool amountMoves, float zoneGain, float vel, float start)
{
    Reference r;
    const int length = (int)env.size();
    r.gate.resize (env.size());
    for (int n = 0; n < length; ++n)
    {
        const float l = levelMoves ? level[(size_t)n] : level[0];
        const float q = amountMoves ? amount[(size_t)n] : amount[0];
        r.gate[(size_t)n] = env[(size_t)n] * l * zoneGain * (1.0f - q + vel * q);
    }
    r.peak = voicestages::peakMagnitude (r.gate.data(), length, start);
    for (const float g : r.gate)
        r.count += g > 1.0e-4f ? 1 : 0;
    return r;
}
} // namespace

// Every length around the four-sample steps, levels and amounts that hold or move, gates on
// both sides of the threshold, a negative envelope (the peak takes magnitudes) and a NaN (passed
// over as the peak pass passes it): the same bits, peak and count as the separate passes.
TEST (NoiseGates, OnePassGivesWhatTheSeparatePassesGive)
{
    juce::Random random (45);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const int length : {0, 1, 3, 4, 5, 8, 63, 64, 256})
        for (int moves = 0; moves < 4; ++moves)
            for (const bool withNan : {false, true})
            {
                const bool levelMoves = (moves & 1) != 0, amountMoves = (moves & 2) != 0;
                std::vector<float> env ((size_t)length + 1), level ((size_t)length + 1), amount ((size_t)length + 1);
                for (int n = 0; n <= length; ++n)
                {
                    // Quiet stretches below the gate, loud ones above, a few negative.
                    const float scale = (n / 7) % 2 == 0 ? 1.0e-4f : 1.0f;
                    env[(size_t)n] = scale * (random.nextFloat() * 1.2f - 0.1f);
                    level[(size_t)n] = random.nextFloat();
                    amount[(size_t)n] = random.nextFloat();
                }
                env.resize ((size_t)length);
                if (withNan && length > 2)
                    env[(size_t)length / 2] = nan;
                const float zoneGain = 0.8f, vel = 0.35f, start = 0.02f;
                const auto expected = separatePasses (env, level, levelMoves, amount, amountMoves, zoneGain, vel, start);

                std::vector<float> gate ((size_t)length + 1, -7.0f);
                float peak = start;
                const auto run = levelMoves ? (amountMoves ? noiseGates<true, true> : noiseGates<true, false>)
                                            : (amountMoves ? noiseGates<false, true> : noiseGates<false, false>);
                const int count = run (env.data(), level.data(), amount.data(), zoneGain, vel, length, gate.data(), peak);

                const auto where = ::testing::Message() << "length " << length << ", moves " << moves
                                                        << (withNan ? ", NaN" : "");
                EXPECT_EQ (0, std::memcmp (gate.data(), expected.gate.data(), sizeof (float) * (size_t)length)) << where;
                EXPECT_EQ (gate[(size_t)length], -7.0f) << where; // nothing written past the stretch
                EXPECT_EQ (0, std::memcmp (&peak, &expected.peak, sizeof peak)) << where << ": " << peak << " vs "
                                                                               << expected.peak;
                EXPECT_EQ (count, expected.count) << where;
            }
}
} // namespace vantorel
