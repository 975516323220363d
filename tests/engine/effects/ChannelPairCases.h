#pragma once

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

// Two-channel blocks for checking a kernel's both-channels-at-once path against one channel at
// a time: twins, twins but one bit or one sign of zero apart, NaNs with different payloads,
// and twin blocks after different histories, at lengths around the vector widths.

namespace vantorel::test
{
struct ChannelPairCase
{
    std::string name;
    std::vector<float> history[2]; // run first, so the channels' states differ or not
    std::vector<float> left, right;
};

inline float withBits (std::uint32_t bits)
{
    float x;
    std::memcpy (&x, &bits, sizeof x);
    return x;
}

inline float nextBitUp (float x)
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    return withBits (bits + 1);
}

inline std::vector<ChannelPairCase> channelPairCases (float amplitude)
{
    std::mt19937 rng (11);
    std::uniform_real_distribution<float> dist (-amplitude, amplitude);
    auto noise = [&] (int n)
    {
        std::vector<float> x ((size_t) n);
        for (auto& v : x)
            v = dist (rng);
        return x;
    };

    std::vector<ChannelPairCase> cases;
    for (const int n : { 1, 3, 4, 5, 64, 257 })
    {
        const auto tag = " n=" + std::to_string (n);
        const auto shared = noise (n);
        const auto history = noise (48);
        cases.push_back ({ "twins" + tag, { history, history }, shared, shared });

        for (const int at : { 0, n / 2, n - 1 })
        {
            auto bitApart = shared;
            bitApart[(size_t) at] = nextBitUp (bitApart[(size_t) at]);
            cases.push_back ({ "one bit apart at " + std::to_string (at) + tag, { history, history }, shared, bitApart });

            auto zeros = shared, negativeZeros = shared;
            zeros[(size_t) at] = 0.0f;
            negativeZeros[(size_t) at] = -0.0f;
            cases.push_back ({ "+0 and -0 at " + std::to_string (at) + tag, { history, history }, zeros, negativeZeros });

            auto nan1 = shared, nan2 = shared;
            nan1[(size_t) at] = withBits (0x7fc00001u);
            nan2[(size_t) at] = withBits (0x7fc00002u);
            cases.push_back ({ "NaN payloads at " + std::to_string (at) + tag, { history, history }, nan1, nan2 });
        }

        auto quieter = history;
        for (auto& v : quieter)
            v *= 0.25f;
        cases.push_back ({ "twins after different histories" + tag, { history, quieter }, shared, shared });

        const std::vector<float> silence ((size_t) n, 0.0f);
        cases.push_back ({ "silent twins after different histories" + tag, { history, quieter }, silence, silence });
    }
    return cases;
}

inline bool sameBits (const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), sizeof (float) * a.size()) == 0;
}
} // namespace vantorel::test
