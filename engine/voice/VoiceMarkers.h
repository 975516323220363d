#pragma once

#include <cstdint>

// The editor's view of the sounding voices: one marker per distinct key, velocity and gate.

namespace vantorel
{
struct VoiceMarker
{
    float keyPosition = 0.0f; // key / 127
    float velocity = 0.0f;
    float releaseVelocity = 0.0f;
    std::uint8_t sounding = 0;
};

struct VoiceMarkers
{
    static constexpr int capacity = 16;

    VoiceMarker markers[capacity];

    void clear() noexcept
    {
        for (auto& m : markers)
            m = VoiceMarker{};
    }
};
} // namespace vantorel
