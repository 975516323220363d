#pragma once

#include <cstdint>

// The framework's 48-bit linear congruential generator, inline and owned by one object, so a
// voice draws its random values without a call, a lock or any state shared with another voice
// or another plug-in instance. The sequence and the float distribution are juce::Random's.

namespace vantorel
{
class VoiceRandom
{
public:
    explicit VoiceRandom (std::int64_t initialSeed = 1) noexcept : seed (initialSeed) {}

    void setSeed (std::int64_t newSeed) noexcept { seed = newSeed; }
    std::int64_t getSeed() const noexcept { return seed; }

    int nextInt() noexcept
    {
        seed = (std::int64_t) ((((std::uint64_t)seed) * 0x5deece66dULL + 11) & 0xffffffffffffULL);
        return (int)(seed >> 16);
    }

    // Uniform in [0, 1): 32 bits scaled by 2^-32, the top value held below 1.
    float nextFloat() noexcept
    {
        const float result = (float)(std::uint32_t)nextInt() * (1.0f / 4294967296.0f);
        return result == 1.0f ? 0.99999988f : result;
    }

    // 2 x nextFloat - 1.
    float nextBipolar() noexcept { return 2.0f * nextFloat() - 1.0f; }

    // `count` successive nextBipolar values, the generator left where as many calls leave it.
    void fillBipolar (float* out, int count) noexcept;

    // A seed drawn from the framework's seeding (time and address mixed); not for the audio thread.
    static std::int64_t randomSeed();

private:
    std::int64_t seed;
};
} // namespace vantorel
