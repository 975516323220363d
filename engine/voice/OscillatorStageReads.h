#pragma once

#include <cstdint>

// The oscillator-stage values a pass over the voices reads once for every voice without routes
// of its own: each the clamped parameter a voice would read for an unrouted destination, so a
// voice that takes it gives the same bits as one that reads its own.

namespace vantorel
{
struct OscillatorStageReads
{
    enum : std::uint8_t
    {
        mixBit = 1,
        cutoffBit = 2,
        panBit = 4,
        positionBit = 8,
        morphBit = 16,
        rateBit = 32,
        widthBit = 64
    };

    struct Oscillator
    {
        std::uint8_t unrouted = 0; // a bit per value read here; the others each voice reads itself
        float mix = 0.0f, cutoff = 1.0f, pan = 0.5f;
        float position = 0.5f, morph = 0.0f;
        float rateStep = 0.0f; // the morph rate as a phase step at rate
        float widthSquared = 0.0f;
    };

    Oscillator oscillators[3];
    float rate = 0.0f;
};

// What a voice with routes of its own takes: nothing read for it.
inline constexpr OscillatorStageReads noStageReads{};
} // namespace vantorel
